// Table readers and record writers.
#include "workfiles/tables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "cards/liste_io.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/format_impl.h"
#include "runtime/text.h"
#include "runtime/threads.h"
#include "runtime/units.h"

using namespace cards;

namespace workfiles {

namespace {

using liste_io::free;
using liste_io::iw;
using liste_io::line;

constexpr int MAX_CHARACTERS = 1000;  // characters of one TABALF / TABLAA row
// After the line number of a fixed-column row that holds a tab.
constexpr std::string_view kTabInFixedColumns =
    ": une tabulation n'a pas de colonne (un texte a tabulations se lit par EXCELLISTE)";

std::string_view as_view(std::span<const char> fmt) {
  // A string literal handed over as a span carries its terminating NUL.
  std::size_t n = fmt.size();
  if (n > 0 && fmt[n - 1] == '\0') --n;
  return std::string_view(fmt.data(), n);
}

bool starts_with(std::span<const char> fmt, std::string_view prefix) {
  return as_view(fmt).substr(0, prefix.size()) == prefix;
}

// The part of a format text that decides its parse: up to and with the parenthesis that closes
// its first "(". `closed` tells whether that parenthesis was found; otherwise the whole text
// (less trailing blanks) is the key.
std::string_view format_key(std::string_view text, bool& closed) {
  closed = false;
  std::size_t i = text.find_first_not_of(' ');
  if (i != std::string_view::npos && text[i] == '(') {
    int depth = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
      char c = text[k];
      if (c == '\'' || c == '"') {
        // A quoted literal: its parentheses do not count; a doubled quote stays inside.
        std::size_t j = k + 1;
        for (; j < text.size(); ++j) {
          if (text[j] == c) {
            if (j + 1 < text.size() && text[j + 1] == c)
              ++j;
            else
              break;
          }
        }
        k = j;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) {
        closed = true;
        return text.substr(0, k + 1);
      }
    }
  }
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// A format text that cannot be parsed: the text and the column where it goes wrong, ahead of
// the error block of the reader or writer that was given it.
void format_error(RunState& rs, std::string_view text, int offset, std::string_view why) {
  const int out = rs.unites.IIMPR;
  line(rs, out, "");
  line(rs, out, " format fortran incorrect: " + std::string(text));
  line(rs, out, " colonne" + iw(offset + 1, 5) + ": " + std::string(why));
}

// The parsed record format of a text, from the run's cache; parsed at the first use of the
// text. A key that ends at the format's closing parenthesis matches every text that begins
// with it; any other key (a text without its parentheses) matches only the same text.
// Returns nullptr when the text is not a valid format.
const rt::Format* record_format(RunState& rs, std::span<const char> fmt) {
  ListeState& ls = reader_state(rs).liste;
  std::string_view text = as_view(fmt);
  bool closed = false;
  std::string_view own_key;
  bool own_key_known = false;
  for (const auto& e : ls.formats) {
    if (e.prefix) {
      if (text.substr(0, e.key.size()) == e.key) return &e.format;
      continue;
    }
    if (!own_key_known) {
      own_key = format_key(text, closed);
      own_key_known = true;
    }
    if (own_key == e.key) return &e.format;
  }
  std::string_view key = format_key(text, closed);
  rt::Format parsed;
  rt::FormatError err;
  std::size_t lead = key.find_first_not_of(' ');
  if (lead == std::string_view::npos) lead = 0;
  if (!rt::Format::try_parse(key.substr(lead), parsed, err)) {
    format_error(rs, key, static_cast<int>(lead) + err.offset, err.message);
    return nullptr;
  }
  if (ls.formats.size() >= ListeState::max_cached_formats) ls.formats.erase(ls.formats.begin());
  ls.formats.push_back({std::string(key), closed, std::move(parsed)});
  return &ls.formats.back().format;
}

int listing(RunState& rs) { return rs.unites.IIMPR; }

// The end of a reader's error block. A tab among the columns read, or a factor file whose
// records cannot be told apart, is a fault of the table alone: that program ends and the
// next step runs. Any other read error stops the process.
[[noreturn]] void end_after_error(const std::string& detail, bool program_only = false) {
  if (program_only || detail.find(kTabInFixedColumns) != std::string::npos) throw rt::ProgramStop{};
  liste_io::stop();
}

// The error block of TABLAF, then a stop.
[[noreturn]] void tablaf_error(RunState& rs, int iostat, int unit,
                               const std::string& detail = std::string()) {
  int out = listing(rs);
  line(rs, out, "");
  free(rs, out, {"ZAVOVO89 (TABLAF):"});
  line(rs, out,
       std::string(" ") + " ERREUR fortran numero:" + iw(iostat, 6) + " en lecture du fichier $F" +
           iw(unit, 2));
  if (!detail.empty()) line(rs, out, detail);
  free(rs, out, {" execution arretee"});
  end_after_error(detail);
}

// The error block of a reader or a writer that failed on a unit, then a stop; `doing` is
// "de lecture" or "d'ecriture". TABLAI also shows the start of its format.
[[noreturn]] void file_error(RunState& rs, std::string_view routine, std::string_view doing,
                             int unit, const std::string* format_head = nullptr,
                             const std::string& detail = std::string(), bool program_only = false) {
  int out = listing(rs);
  line(rs, out, "");
  free(rs, out, {"ZAVOVO89 (" + std::string(routine) + "):"});
  free(rs, out, {" ERREUR " + std::string(doing) + " du fichier $F", unit});
  if (!detail.empty()) line(rs, out, detail);
  if (format_head) {
    free(rs, out, {"debut du format fortran de lecture:"});
    free(rs, out, {*format_head});
  }
  free(rs, out, {" execution arretee"});
  line(rs, out, "");
  end_after_error(detail, program_only);
}

[[noreturn]] void tablai_error(RunState& rs, int unit, std::span<const char> fmt,
                               const std::string& detail = std::string()) {
  std::string head(as_view(fmt).substr(0, 80));
  file_error(rs, "TABLAI", "de lecture", unit, &head, detail);
}

[[noreturn]] void reader_error(RunState& rs, std::string_view reader, int unit,
                               const std::string& detail = std::string()) {
  file_error(rs, reader, "de lecture", unit, nullptr, detail);
}

// A write that failed: the run cannot go on.
[[noreturn]] void writer_error(RunState& rs, std::string_view writer, int unit) {
  file_error(rs, writer, "d'ecriture", unit);
}

bool blank_record(std::string_view record) {
  return record.find_first_not_of(" \t") == std::string_view::npos;
}

// Whether a line read after a row's last value belongs to that row: an empty line, or a line
// of the values that follow (the fields of a row's first line begin after its 4-character
// identifier, in column 5; those of its next lines run from column 1, so that columns 1 to 5
// are the head of a number). A line that begins a row is neither: its identifier holds a
// letter, or its first value leaves column 5 blank or signed.
bool continuation_record(std::string_view record) {
  if (blank_record(record)) return true;
  if (record.size() <= 4 || record[4] < '0' || record[4] > '9') return false;
  return record.substr(0, 4).find_first_not_of(" +-.0123456789") == std::string_view::npos;
}

// Reads a unit on to the end of its file.
void skip_to_end(RunState& rs, int unit) {
  std::string rest;
  while (rs.units.read_line(unit, rest) == 0) {
  }
}

// After a read that met the end of the file once it had read `records` lines of the row:
// whether every item had been transferred before. The row's lines are read again with the
// last item swapped for one of a kind its edit refuses, so that reaching that item shows as
// a format error instead of the end of the file. The unit is left at the end of the file.
bool all_items_read(RunState& rs, int unit, const rt::Format& f, std::vector<rt::InItem> probe,
                    int records) {
  if (probe.empty()) return true;
  // Back over the end of the file, then over the row's lines.
  for (int k = 0; k <= records; ++k) {
    if (rs.units.backspace(unit) != 0) {
      if (k > 0) skip_to_end(rs, unit);
      return false;
    }
  }
  int probe_int = 0;
  std::string probe_text;
  const rt::InItem last = probe.back();
  probe.back() = last.kind == rt::InItem::Text  ? rt::InItem(probe_int)
                 : last.kind == rt::InItem::Int ? rt::InItem(probe_text, 4)
                                                : rt::InItem(probe_int);
  int left = records;
  std::string& buffer = reader_state(rs).liste.record_buffer;
  int rc = f.read(
      probe,
      [&](std::string& r) { return left-- > 0 ? rs.units.read_line(unit, r) : rt::IOSTAT_END; },
      rt::Format::Source::File, buffer);
  skip_to_end(rs, unit);
  return rc == rt::IOSTAT_FORMAT;
}

// Whether every real read is a number: "NaN", "Inf" or a value beyond the range of a real
// is a field that cannot be read, as it would otherwise flow into the sums of an analysis.
bool all_finite(std::span<const rt::InItem> items) {
  for (const rt::InItem& it : items) {
    if (it.kind == rt::InItem::Real && !std::isfinite(*it.r)) return false;
    if (it.kind == rt::InItem::Real4 && !std::isfinite(*it.f)) return false;
  }
  return true;
}

// How a dedicated reader of a work file of `kind` takes a record cut short: under the kind's
// own format (FMTSTD's) every value is written, so a missing one ends the file; under any
// other format (a card's), the record is padded with blanks as usual.
rt::Format::Short short_record_of(std::span<const char> fmt, std::string_view kind) {
  const std::string_view standard = standard_read_format(kind);
  return as_view(fmt).substr(0, standard.size()) == standard ? rt::Format::Short::Missing
                                                             : rt::Format::Short::Blanks;
}

// Marks the last item of a row before it is read, so that the reader can tell when every
// item has been transferred: its variable is set to a value no field reads as (NaN, the
// least integer, a text longer than its field) and put back if a failed read never reached
// it. (A field that reads as NaN looks unreached: its row then takes the line after it as
// before, and is refused for the value.)
class LastItemWatch {
 public:
  explicit LastItemWatch(std::optional<rt::InItem> last) {
    if (!last) return;
    item_ = *last;
    switch (item_->kind) {
      case rt::InItem::Int:
        saved_i_ = *item_->i;
        *item_->i = std::numeric_limits<int>::min();
        break;
      case rt::InItem::Real:
        saved_r_ = *item_->r;
        *item_->r = std::numeric_limits<double>::quiet_NaN();
        break;
      case rt::InItem::Real4:
        saved_f_ = *item_->f;
        *item_->f = std::numeric_limits<float>::quiet_NaN();
        break;
      case rt::InItem::Text:
        saved_t_ = *item_->t;
        *item_->t = marker();
        break;
    }
  }
  bool reached() const {
    if (!item_) return false;
    switch (item_->kind) {
      case rt::InItem::Int:
        return *item_->i != std::numeric_limits<int>::min();
      case rt::InItem::Real:
        return !std::isnan(*item_->r);
      case rt::InItem::Real4:
        return !std::isnan(*item_->f);
      case rt::InItem::Text:
        return *item_->t != marker();
    }
    return false;
  }
  void restore_unless_reached() {
    if (!item_ || reached()) return;
    switch (item_->kind) {
      case rt::InItem::Int:
        *item_->i = saved_i_;
        break;
      case rt::InItem::Real:
        *item_->r = saved_r_;
        break;
      case rt::InItem::Real4:
        *item_->f = saved_f_;
        break;
      case rt::InItem::Text:
        *item_->t = saved_t_;
        break;
    }
  }

 private:
  std::string marker() const { return std::string(static_cast<size_t>(item_->len) + 1, '\x01'); }
  std::optional<rt::InItem> item_;
  int saved_i_ = 0;
  double saved_r_ = 0.0;
  float saved_f_ = 0.0f;
  std::string saved_t_;
};

// A formatted read of one row under the text's format: 0, IOSTAT_END, or an error
// (IOSTAT_FORMAT for a text that is not a valid format). A format that goes on past the
// row's last value (a "/" after it, as a list card ending in "/" generates) may meet the end
// of the file once every value is read: the row is delivered, and the next read meets the
// end. With skip_blank, blank lines in front of the row are passed over: they are no row.
// `transfer` carries out the read from a record source; `probe_items` gives the row's items
// for the check at the end of the file, `last_item` its last item, watched to tell whether
// the row was whole before a next line was asked for. A read under rt::Format::Short::Missing whose values
// run out inside a record ends as the end of the file does: the row was never whole.
// lines_read, when given, takes the count of the row's lines read.
template <class Transfer, class ProbeItems>
int read_row(RunState& rs, int unit, const rt::Format& f, bool skip_blank, Transfer transfer,
             ProbeItems probe_items, std::optional<rt::InItem> last_item,
             int* lines_read = nullptr) {
  int records = 0;  // lines of the row read so far
  // A format whose first line ends in "/" asks for one more line once a row that fills that
  // line exactly is read: the empty line its writer puts there, or the rest of a record of
  // more values than are read. A file of one line per row has the next row there instead,
  // which is left for the next read.
  LastItemWatch last(last_item);
  rt::RecordSource source = [&](std::string& r) {
    int st = rs.units.read_line(unit, r);
    while (st == 0 && skip_blank && records == 0 && blank_record(r))
      st = rs.units.read_line(unit, r);
    if (st == 0 && records > 0 && !continuation_record(r) && last.reached()) {
      if (rs.units.backspace(unit) == 0) {
        r.clear();
        return 0;
      }
    }
    if (st == 0) ++records;
    return st;
  };
  int rc = transfer(source);
  if (rc != 0) last.restore_unless_reached();
  if (lines_read) *lines_read = records;
  if (rc == rt::IOSTAT_BAD_RECORD) return rt::IOSTAT_END;
  if (rc == rt::IOSTAT_END && records > 0) {
    if (all_items_read(rs, unit, f, probe_items(), records)) rc = 0;
  }
  return rc;
}

int read_record(RunState& rs, int unit, std::span<const char> fmt,
                std::span<const rt::InItem> items, bool skip_blank = false,
                rt::Format::Short short_record = rt::Format::Short::Blanks,
                int* lines_read = nullptr) {
  const rt::Format* f = record_format(rs, fmt);
  if (!f) return rt::IOSTAT_FORMAT;
  std::string& buffer = reader_state(rs).liste.record_buffer;
  int rc = read_row(
      rs, unit, *f, skip_blank,
      [&](const rt::RecordSource& source) {
        return f->read(items, source, rt::Format::Source::File, buffer, short_record);
      },
      [&] { return std::vector<rt::InItem>(items.begin(), items.end()); },
      items.empty() ? std::nullopt : std::optional<rt::InItem>(items.back()), lines_read);
  if (rc == 0 && !all_finite(items)) return rt::IOSTAT_FORMAT;
  return rc;
}

// An identifier of fixed columns holds no part of a character. In a row whose record is
// UTF-8, the bytes of a character that the field's columns cut (the user's last column inside
// it, or a field wider than four keeping its last four bytes) are dropped, blanks taking
// their place at the end; a record of another code keeps its bytes.
void whole_identifier(std::string& id, std::string_view record) {
  if (rt::is_utf8(id) || rt::text_code(record) != rt::TextCode::Utf8) return;
  std::string out;
  for (std::size_t k = 0; k < id.size();) {
    const std::size_t n =
        static_cast<std::size_t>(rt::utf8_sequence_length(static_cast<unsigned char>(id[k])));
    bool whole = n >= 1 && k + n <= id.size();
    for (std::size_t i = 1; whole && i < n; ++i)
      whole = (static_cast<unsigned char>(id[k + i]) & 0xC0) == 0x80;
    if (whole) {
      out.append(id, k, n);
      k += n;
    } else {
      ++k;
    }
  }
  out.resize(id.size(), ' ');
  id = std::move(out);
}

// The same for a row of reals read in place, after the items of `lead` (an identifier): no
// item per value is made.
int read_record(RunState& rs, int unit, std::span<const char> fmt, std::span<const rt::InItem> lead,
                std::span<double> values, rt::Format::Short short_record,
                int* lines_read = nullptr) {
  const rt::Format* f = record_format(rs, fmt);
  if (!f) return rt::IOSTAT_FORMAT;
  std::string& buffer = reader_state(rs).liste.record_buffer;
  std::optional<rt::InItem> last;
  if (!values.empty())
    last = rt::InItem(values.back());
  else if (!lead.empty())
    last = lead.back();
  int rc = read_row(
      rs, unit, *f, false,
      [&](const rt::RecordSource& source) {
        return f->read_reals(lead, values, source, rt::Format::Source::File, buffer, short_record);
      },
      [&] {
        std::vector<rt::InItem> items(lead.begin(), lead.end());
        items.insert(items.end(), values.begin(), values.end());
        return items;
      },
      last, lines_read);
  if (rc == 0 && (!all_finite(lead) || !std::all_of(values.begin(), values.end(),
                                                    [](double v) { return std::isfinite(v); })))
    return rt::IOSTAT_FORMAT;
  return rc;
}

int read_record(RunState& rs, int unit, std::span<const char> fmt, std::span<double> values,
                rt::Format::Short short_record) {
  return read_record(rs, unit, fmt, {}, values, short_record);
}

// "  ligne" and a line of the file in six columns, a blank kept before a longer number.
std::string line_of_file(long line) {
  const std::string n = std::to_string(line);
  return "  ligne" + (n.size() < 6 ? std::string(6 - n.size(), ' ') : std::string(" ")) + n;
}

// A reader asked for a row past a last line that the file ends without its line end: the
// table ends before the rows its program announced, and that line is likely a row whose
// writer stopped inside it (its missing values would read as blanks). It is no row: the
// program ends, naming the line; the next step runs. A whole table of as many rows as
// announced is never asked for one more, and runs.
void refuse_cut_row(RunState& rs, std::string_view reader, int unit) {
  const long long cut = rs.units.cut_line(unit);
  if (cut <= 0) return;
  const std::string file = " du fichier " + rs.units.name(unit);
  const std::string why =
      " sans fin de ligne, et le tableau s'arrete avant les lignes annoncees: ligne coupee, "
      "tableau refuse";
  if (rs.unites.IIMPR != rt::CONSOLE_UNIT)
    rs.units.write_line(rt::CONSOLE_UNIT, " ERREUR: ligne " + std::to_string(cut) + file + why);
  file_error(rs, reader, "de lecture", unit, nullptr, line_of_file(cut) + file + ":" + why, true);
}

// Where a row could not be read: the line of the file it begins on, the first item that
// cannot be read (from 0) and the text of its field.
struct BadField {
  long line = 0;
  int item = -1;
  bool located = false;  // whether the text of the field was found
  bool tab = false;      // the row holds a tab, which has no column
  std::string text;
};

// Finds the bad field of a row that failed to read after taking `lines` lines of the unit.
// The row's lines are read again and the items tried in growing prefixes; the columns of the
// field are those where a letter in a row of zeros stops the item from being read. The unit
// is left where the failed read left it. False when the row cannot be found again.
bool locate_bad_field(RunState& rs, int unit, std::span<const char> fmt,
                      std::span<const rt::InItem> items, int lines, BadField& bad) {
  if (lines <= 0) return false;  // a format that cannot be parsed has read nothing
  const rt::Format* f = record_format(rs, fmt);
  if (!f) return false;
  for (int k = 0; k < lines; ++k)
    if (rs.units.backspace(unit) != 0) return false;
  std::vector<std::string> row(static_cast<size_t>(lines));
  for (std::string& r : row)
    if (rs.units.read_line(unit, r) != 0) return false;
  // Its line number, from the lines the unit has passed: the rest of the file is not read
  // (it may be long, or a stream that never ends).
  bad.line = static_cast<long>(rs.units.records_done(unit)) - lines + 1;
  if (bad.line < 1) return false;
  // Past the row's lines, a format that goes on to its next line after the items asked for
  // (a row of two lines, its bad field on the first) finds a blank one.
  auto reads = [&](const std::vector<std::string>& text, size_t k) {
    size_t next = 0;
    const int rc = f->read(
        items.first(k),
        [&](std::string& rec) {
          if (next >= text.size()) {
            rec.clear();
            return 0;
          }
          rec = text[next++];
          return 0;
        },
        rt::Format::Source::File);
    return rc == 0 && all_finite(items.first(k));
  };
  // The first item that cannot be read: a row that gives k items gives fewer, so the count
  // is found by halving, a few reads of the row whatever its length and its items.
  size_t good = 0, fails = items.size() + 1;  // reads(row, good); !reads(row, fails)
  if (reads(row, items.size())) return false;
  fails = items.size();
  while (fails - good > 1) {
    const size_t mid = good + (fails - good) / 2;
    (reads(row, mid) ? good : fails) = mid;
  }
  const size_t k = fails;
  bad.item = static_cast<int>(k - 1);
  // A tab among the columns read has no column (the reads refuse the field it falls in or
  // after): when the row reads as far with the tabs as blanks, the tab is the fault.
  std::vector<std::string> untabbed = row;
  for (std::string& line : untabbed) std::replace(line.begin(), line.end(), '\t', ' ');
  if (untabbed != row && reads(untabbed, k)) {
    for (size_t l = 0; l < row.size(); ++l) {
      if (row[l].find('\t') == std::string::npos) continue;
      bad.tab = true;
      bad.line += static_cast<long>(l);
      break;
    }
    return true;
  }
  std::vector<std::string> zeros;
  for (const std::string& line : row) zeros.emplace_back(line.size(), '0');
  // An item that its edit cannot take whatever the text (a text under F): no field to show.
  bad.located = reads(zeros, k);
  // The columns the k items take: past them, a letter in every column of a line of zeros
  // still lets them be read (and zeros read wherever letters do). The lines are cut there,
  // so that trying each column costs the reach of the items, not the length of the line.
  for (size_t l = 0; l < row.size() && bad.located; ++l) {
    const std::string whole = zeros[l];
    size_t low = 0, high = whole.size();  // !reads with x from low (unless low is 0), reads from high
    auto reads_from = [&](size_t len) {
      zeros[l] = whole.substr(0, len) + std::string(whole.size() - len, 'x');
      return reads(zeros, k);
    };
    if (reads_from(0)) {
      high = 0;
    } else {
      while (high - low > 1) {
        const size_t mid = low + (high - low) / 2;
        (reads_from(mid) ? high : low) = mid;
      }
    }
    zeros[l] = whole.substr(0, high);
  }
  for (size_t l = 0; l < row.size() && bad.located; ++l)
    for (size_t c = 0; c < zeros[l].size(); ++c) {
      zeros[l][c] = 'x';
      if (!reads(zeros, k) && reads(zeros, k - 1)) bad.text += row[l][c];
      zeros[l][c] = '0';
    }
  reads(row, k - 1);  // the items before the bad one as the row gives them
  const size_t first = bad.text.find_first_not_of(' ');
  bad.text = first == std::string::npos
                 ? std::string()
                 : bad.text.substr(first, bad.text.find_last_not_of(' ') - first + 1);
  return true;
}

// The line that names the bad field of a row, empty when it cannot be found: the line of
// the file, the row's identifier (when it has one and it was read), the value's rank (`what`
// before it) and the text read.
std::string bad_field_line(RunState& rs, int unit, std::span<const char> fmt,
                           std::span<const rt::InItem> items, int lines, bool with_ident,
                           std::string_view what) {
  BadField bad;
  if (!locate_bad_field(rs, unit, fmt, items, lines, bad)) return std::string();
  std::string l =
      line_of_file(bad.line) + " du fichier";
  if (bad.tab) return l.append(kTabInFixedColumns);
  if (with_ident && bad.item > 0) l += ", individu " + *items[0].t;
  if (with_ident && bad.item == 0)
    l += ", identificateur";
  else
    l += ", " + std::string(what) + iw(with_ident ? bad.item : bad.item + 1, 5);
  l += " illisible";
  if (bad.located) l += ": \"" + bad.text + "\"";
  return l;
}

// The line that names a line of the file that could not be read at all (a line that never
// ends, a read error of the system) and why: the line after those the unit has passed.
std::string unreadable_line(RunState& rs, int unit, int iostat) {
  const std::string why =
      iostat == rt::IOSTAT_LONG_RECORD
          ? "ligne sans fin (plus de " + std::to_string(rt::MAX_TEXT_RECORD) + " caracteres)"
          : rt::iostat_text(iostat);
  return line_of_file(static_cast<long>(rs.units.records_done(unit)) + 1) +
         " du fichier illisible: " + why;
}

// Why a row could not be read (iostat not 0): the field it could not read, or the line that
// could not be read at all.
std::string row_error_line(RunState& rs, int unit, int iostat, std::span<const char> fmt,
                           std::span<const rt::InItem> items, int lines, bool with_ident,
                           std::string_view what) {
  return iostat == rt::IOSTAT_FORMAT ? bad_field_line(rs, unit, fmt, items, lines, with_ident, what)
                                     : unreadable_line(rs, unit, iostat);
}

int write_record(RunState& rs, int unit, std::span<const char> fmt,
                 std::span<const rt::OutItem> items) {
  const rt::Format* f = record_format(rs, fmt);
  if (!f) return rt::IOSTAT_FORMAT;
  return rt::write_unit(rs.units, unit, *f, items);
}

// ---- external bases ---------------------------------------------------------------------

// Prepares an external base for a reader ("###" becomes "#*#"). False when the end flag
// was set.
bool prepare_base(RunState& rs, int unit, std::span<char> fmt, int nval, int& iend,
                  RowKind tag) {
  if (!starts_with(fmt, "###")) return true;
  const ExternalReaders& ext = rs.external;
  if (!ext.BASCUL || !ext.AOUI) {
    free(rs, listing(rs), {" LES BASES EXTERNES NE PEUVENT PAS ENCORE ETRE LUES, $F", unit});
    iend = 1;
    return false;
  }
  std::string text(fmt.begin(), fmt.end());
  ext.BASCUL(rs, unit, text, nval, iend, tag);
  std::copy_n(text.begin(), std::min(text.size(), fmt.size()), fmt.begin());
  return iend == 0;
}

// One observation of a prepared external base.
void fetch_observation(RunState& rs, std::string& ident, std::string& chars,
                       std::span<double> reals, std::span<int> ints, int nval, int unit,
                       std::span<char> fmt, int& iend, RowKind tag) {
  const ExternalReaders& ext = rs.external;
  if (!ext.AOUI) {
    free(rs, listing(rs), {" LES BASES EXTERNES NE PEUVENT PAS ENCORE ETRE LUES, $F", unit});
    iend = 1;
    return;
  }
  ext.AOUI(rs, ident, chars, reals, ints, nval, unit, std::string_view(fmt.data(), fmt.size()),
           iend, tag);
}

// Copies n characters of an external row into 4-character words.
void spread_characters(const std::string& chars, std::span<std::string> ich, int n) {
  for (int i = 0; i < n; ++i) {
    char c = i < static_cast<int>(chars.size()) ? chars[i] : ' ';
    ich[i] = std::string(1, c) + "   ";
  }
}

int bounded(int n, std::size_t size) {
  return std::clamp(n, 0, static_cast<int>(std::min<std::size_t>(size, 1u << 30)));
}

// ---- the binary path --------------------------------------------------------------------

// Reads one row of a binary table: the identifier word and n values, each from the next
// record of the unit. The end of the table, or a row that the file holds only in part, is the
// end of the table: end flag 1, nothing delivered.
void read_binary_row(RunState& rs, std::string& ident, std::span<double> x, int n, int unit,
                     int& iend) {
  if (unit < 0 || unit >= static_cast<int>(rs.nenreg.count.size()))
    tablaf_error(rs, rt::IOSTAT_BAD_UNIT, unit);
  long& done = rs.nenreg.count[unit];
  std::byte word[4];
  auto read_word = [&](long rec) {
    int rc = rs.units.read_direct(unit, rec, word);
    if (rc == rt::IOSTAT_END || rc == rt::IOSTAT_BAD_RECORD) return false;
    if (rc != 0) tablaf_error(rs, rc, unit);
    return true;
  };
  if (!read_word(done + 1)) {
    iend = 1;
    return;
  }
  char id[4];
  std::memcpy(id, word, 4);
  for (int i = 0; i < n; ++i) {
    if (!read_word(done + 2 + i)) {
      std::fill(x.begin(), x.begin() + n, 0.0);
      iend = 1;
      return;
    }
    float v;
    std::memcpy(&v, word, 4);
    if (!std::isfinite(v)) tablaf_error(rs, rt::IOSTAT_FORMAT, unit);
    x[i] = v;
  }
  ident.assign(id, 4);
  done += n + 1;
}

}  // namespace

// TABLAF: one row of a data table, its identifier and n reals.
void TABLAF(RunState& rs, std::string& ident, std::span<double> x, int n, int unit,
            std::span<char> fmt, int& iend) {
  n = bounded(n, x.size());
  iend = 0;
  if (!prepare_base(rs, unit, fmt, n, iend, RowKind::Reals)) return;
  if (starts_with(fmt, "#*#")) {
    std::string chars(1, ' ');
    int dummy = 0;
    fetch_observation(rs, ident, chars, x.first(n), std::span<int>(&dummy, 1), n, unit, fmt, iend,
                      RowKind::Reals);
    return;
  }
  iend = 0;
  std::fill(x.begin(), x.begin() + n, 0.0);
  if (starts_with(fmt, "*")) {
    read_binary_row(rs, ident, x, n, unit, iend);
    return;
  }
  std::string id = ident;
  const rt::InItem lead[] = {rt::InItem(id, 4)};
  const std::span<double> values = x.first(static_cast<std::size_t>(n));
  int lines = 0;
  int rc = read_record(rs, unit, fmt, lead, values, rt::Format::Short::Blanks, &lines);
  if (rc == rt::IOSTAT_END) {
    refuse_cut_row(rs, "TABLAF", unit);
    std::fill(x.begin(), x.begin() + n, 0.0);
    iend = 1;
    return;
  }
  if (rc != 0) {
    std::vector<rt::InItem> items(std::begin(lead), std::end(lead));
    items.insert(items.end(), values.begin(), values.end());
    tablaf_error(rs, rc, unit, row_error_line(rs, unit, rc, fmt, items, lines, true, "valeur"));
  }
  whole_identifier(id, reader_state(rs).liste.record_buffer);
  ident = id;
}

namespace {
constexpr int kAheadBlocks = 16;  // blocks of records shared among the threads
constexpr std::size_t kAheadValues = std::size_t{1} << 20;  // values read ahead at most, at once
constexpr std::size_t kAheadBytes = std::size_t{64} << 20;   // and bytes of records
constexpr std::size_t kLongRecord = std::size_t{64} << 10;   // a record's room kept at most
}  // namespace

void TableRowsAhead::next(std::string& ident, std::span<double> x, int& iend, long long rows) {
  const int n = bounded(n_, x.size());
  if (next_ < count_) {
    const std::size_t r = next_++;
    iend = 0;
    ident.assign(&idents_[r * 4], 4);
    std::fill(x.begin(), x.begin() + n, 0.0);
    std::copy_n(&values_[r * static_cast<std::size_t>(n_)], n, x.begin());
    return;
  }
  // The first row opens the table (and says what is wrong with its format); an external base,
  // a binary table, a row of nothing or a table among the cards is read by TABLAF alone.
  const bool plain = n_ >= 1 && n == n_ && !fmt_.empty() && fmt_[0] != '#' && fmt_[0] != '*' &&
                     unit_ != rs_.unites.IENTR;
  // A block of a wide table holds fewer records.
  const auto most = [&] {
    const std::size_t most = std::max<std::size_t>(1, kAheadValues / static_cast<std::size_t>(n_));
    return static_cast<std::size_t>(std::min<long long>(rows, std::min(ahead_.size(), most)));
  };
  if (first_ || !plain || never_ || rows <= 1 || ahead_.waiting() || !read_ahead(most())) {
    if (!first_) ahead_.read_alone();
    first_ = false;
    TABLAF(rs_, ident, x, n_, unit_, fmt_, iend);
    return;
  }
  next(ident, x, iend, rows);
}

// Reads up to `rows` records and the rows they hold, each read from its record as TABLAF reads
// it, on every core. The rows end before the first one that its record alone does not give
// whole and sound: the file is put back before that record, which TABLAF then reads itself
// with its messages. False when no row was read ahead.
bool TableRowsAhead::read_ahead(std::size_t rows) {
  const rt::Format* f = record_format(rs_, fmt_);
  if (f == nullptr) return false;
  next_ = count_ = 0;
  if (records_.size() < rows) records_.resize(rows);
  places_.resize(rows + 1);
  // Only a file that can be read again: the records not taken are left to TABLAF.
  if (!rs_.units.place(unit_, places_[0])) {
    never_ = true;
    return false;
  }
  std::size_t got = 0, bytes = 0;
  int status = 0;
  while (got < rows && bytes < kAheadBytes) {
    if (got > 0) rs_.units.place(unit_, places_[got]);
    if ((status = rs_.units.read_line(unit_, records_[got])) != 0) break;
    bytes += records_[got].size();
    ++got;
  }
  // A record that could not be read (too long, a host error) is met again by TABLAF, after
  // the rows before it, from its start.
  const bool failed = status != 0 && status != rt::IOSTAT_END;
  // The records' room is kept for the next block, but not the room a long record took: the
  // bytes held stay those of one block.
  const auto release_long = [&] {
    for (std::size_t k = 0; k <= got && k < records_.size(); ++k)
      if (records_[k].capacity() > kLongRecord) std::string().swap(records_[k]);
  };
  if (got == 0) {
    release_long();
    if (failed) rs_.units.read_again(unit_, places_[0]);
    return false;
  }
  const auto n = static_cast<std::size_t>(n_);
  values_.resize(got * n);
  idents_.resize(got * 4);
  const int blocks = static_cast<int>(std::min<std::size_t>(kAheadBlocks, got));
  std::vector<std::size_t> whole(static_cast<std::size_t>(blocks), 0);
  constexpr std::string_view kUnread = "\x01\x01\x01\x01";
  std::atomic<bool> several{false};
  rt::share(blocks, 30.0 * static_cast<double>(got * n), [&](int b) {
    const std::size_t first = got * static_cast<std::size_t>(b) / static_cast<std::size_t>(blocks);
    const std::size_t last =
        got * static_cast<std::size_t>(b + 1) / static_cast<std::size_t>(blocks);
    std::string buffer, id;
    std::size_t r = first;
    for (; r < last; ++r) {
      const std::span<double> values(&values_[r * n], n);
      std::fill(values.begin(), values.end(), 0.0);
      id.assign(kUnread);
      const rt::InItem lead[] = {rt::InItem(id, 4)};
      bool given = false, more = false;
      const rt::RecordSource source = [&](std::string& record) {
        if (given) {
          more = true;
          return rt::IOSTAT_END;
        }
        given = true;
        record = records_[r];
        return 0;
      };
      const int rc = f->read_reals(lead, values, source, rt::Format::Source::File, buffer,
                                   rt::Format::Short::Blanks);
      if (more) several.store(true, std::memory_order_relaxed);
      if (rc != 0 || more || id == kUnread || id.size() != 4 || !all_finite(lead) ||
          !std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))
        break;
      whole_identifier(id, records_[r]);
      std::copy_n(id.data(), 4, &idents_[r * 4]);
    }
    whole[static_cast<std::size_t>(b)] = r - first;
  });
  std::size_t count = 0;
  for (int b = 0; b < blocks; ++b) {
    const std::size_t first = got * static_cast<std::size_t>(b) / static_cast<std::size_t>(blocks);
    const std::size_t last =
        got * static_cast<std::size_t>(b + 1) / static_cast<std::size_t>(blocks);
    count += whole[static_cast<std::size_t>(b)];
    if (first + whole[static_cast<std::size_t>(b)] < last) break;
  }
  release_long();
  // A format whose rows take more than one record takes them so on every row: TABLAF reads
  // the rest of the table.
  if (several.load()) never_ = true;
  // Back to the first record not taken.
  if (count < got || failed) rs_.units.read_again(unit_, places_[count]);
  ahead_.after(got, count, failed);
  count_ = count;
  return count > 0;
}

// TABLAI: one row of a data table, its identifier and n integers.
void TABLAI(RunState& rs, std::string& ident, std::span<int> ix, int n, int unit,
            std::span<char> fmt, int& iend) {
  n = bounded(n, ix.size());
  iend = 0;
  if (!prepare_base(rs, unit, fmt, n, iend, RowKind::Integers)) return;
  if (starts_with(fmt, "#*#")) {
    std::string chars(1, ' ');
    double dummy = 0.0;
    fetch_observation(rs, ident, chars, std::span<double>(&dummy, 1), ix.first(n), n, unit, fmt,
                      iend, RowKind::Integers);
    return;
  }
  std::string id = ident;
  std::vector<rt::InItem> items;
  items.reserve(n + 1);
  items.emplace_back(id, 4);
  for (int i = 0; i < n; ++i) items.emplace_back(ix[i]);
  int lines = 0;
  int rc = read_record(rs, unit, fmt, items, false, rt::Format::Short::Blanks, &lines);
  if (rc == rt::IOSTAT_END) {
    refuse_cut_row(rs, "TABLAI", unit);
    iend = 1;
    return;
  }
  if (rc != 0)
    tablai_error(rs, unit, fmt, row_error_line(rs, unit, rc, fmt, items, lines, true, "valeur"));
  whole_identifier(id, reader_state(rs).liste.record_buffer);
  ident = id;
}

// TABALF: one row of n single characters, no identifier.
void TABALF(RunState& rs, std::span<std::string> ich, int n, int unit, std::span<char> fmt,
            int& iend) {
  if (n > MAX_CHARACTERS) {
    free(rs, listing(rs), {"TABLALF > 1000"});
    liste_io::stop();
  }
  n = bounded(n, ich.size());
  iend = 0;
  if (!prepare_base(rs, unit, fmt, 1, iend, RowKind::Letters)) return;
  if (starts_with(fmt, "#*#")) {
    std::string scratch_ident = "    ", chars(MAX_CHARACTERS, ' ');
    double dr = 0.0;
    int di = 0;
    fetch_observation(rs, scratch_ident, chars, std::span<double>(&dr, 1), std::span<int>(&di, 1),
                      n, unit, fmt, iend, RowKind::Letters);
    if (iend == 0) spread_characters(chars, ich, n);
    return;
  }
  std::vector<rt::InItem> items;
  items.reserve(n);
  for (int i = 0; i < n; ++i) items.emplace_back(ich[i], 4);
  int lines = 0;
  int rc = read_record(rs, unit, fmt, items, false, rt::Format::Short::Blanks, &lines);
  if (rc == rt::IOSTAT_END) {
    refuse_cut_row(rs, "TABALF", unit);
    iend = 1;
    return;
  }
  if (rc != 0)
    reader_error(rs, "TABALF", unit,
                 row_error_line(rs, unit, rc, fmt, items, lines, false, "caractere"));
}

// TABLA0: one row of a data table, its identifier only.
void TABLA0(RunState& rs, std::string& ident, int unit, std::span<char> fmt, int& iend) {
  iend = 0;
  if (!prepare_base(rs, unit, fmt, 0, iend, RowKind::IdentOnly)) return;
  if (starts_with(fmt, "#*#")) {
    std::string chars(1, ' ');
    double dr = 0.0;
    int di = 0;
    fetch_observation(rs, ident, chars, std::span<double>(&dr, 1), std::span<int>(&di, 1), 0, unit,
                      fmt, iend, RowKind::IdentOnly);
    return;
  }
  std::string id = ident;
  rt::InItem item(id, 4);
  int lines = 0;
  int rc = read_record(rs, unit, fmt, std::span<const rt::InItem>(&item, 1), false,
                       rt::Format::Short::Blanks, &lines);
  if (rc == rt::IOSTAT_END) {
    refuse_cut_row(rs, "TABLA0", unit);
    iend = 1;
    return;
  }
  if (rc != 0)
    reader_error(rs, "TABLA0", unit,
                 row_error_line(rs, unit, rc, fmt, std::span<const rt::InItem>(&item, 1), lines,
                                true, "valeur"));
  whole_identifier(id, reader_state(rs).liste.record_buffer);
  ident = id;
}

int line_characters(std::string_view fmt, int lead, int want) {
  const std::size_t open = fmt.find_first_not_of(' ');
  if (open == std::string_view::npos || fmt[open] != '(' || want <= 0) return want;
  rt::Format parsed;
  rt::FormatError err;
  if (!rt::Format::try_parse(fmt.substr(open), parsed, err)) return want;
  const auto fits = [&](int n) {
    return lead + n == 0 ||
           !parsed.leading_text_fields(static_cast<std::size_t>(lead + n), 4).empty();
  };
  if (fits(want)) return want;
  if (!fits(0)) return want;  // another edit before the text: the rows' reader decides
  // Fields fit on the line or not from the first on: the most that do.
  int lo = 0, hi = want;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

std::vector<std::string> line_characters_refusal(std::string_view name, int want, int got) {
  std::string first = " VALEUR INVALIDE OU ABSENTE " + std::string(name) + "=";
  first += rt::int_field(want, 12);
  return {"", first, " LE TEXTE DE LA CARTE LISTE N'A QUE " + std::to_string(got) +
                     " CARACTERES SUR LA LIGNE D'UN ELEMENT"};
}

// TABLAA: one row of a data table, its identifier and n single characters.
void TABLAA(RunState& rs, std::string& ident, std::span<std::string> ich, int n, int unit,
            std::span<char> fmt, int& iend) {
  iend = 0;
  if (n > MAX_CHARACTERS) {
    free(rs, listing(rs), {"TABLAAA > 1000"});
    liste_io::stop();
  }
  n = bounded(n, ich.size());
  if (!prepare_base(rs, unit, fmt, 1, iend, RowKind::IdentAndLetter)) return;
  if (starts_with(fmt, "#*#")) {
    std::string chars(MAX_CHARACTERS, ' ');
    double dr = 0.0;
    int di = 0;
    fetch_observation(rs, ident, chars, std::span<double>(&dr, 1), std::span<int>(&di, 1), n, unit,
                      fmt, iend, RowKind::IdentAndLetter);
    if (iend == 0) spread_characters(chars, ich, n);
    return;
  }
  std::string id = ident;
  std::vector<rt::InItem> items;
  items.reserve(n + 1);
  items.emplace_back(id, 4);
  for (int i = 0; i < n; ++i) items.emplace_back(ich[i], 4);
  int lines = 0;
  int rc = read_record(rs, unit, fmt, items, false, rt::Format::Short::Blanks, &lines);
  if (rc == rt::IOSTAT_END) {
    refuse_cut_row(rs, "TABLAA", unit);
    iend = 1;
    return;
  }
  if (rc != 0)
    reader_error(rs, "TABLAA", unit,
                 row_error_line(rs, unit, rc, fmt, items, lines, true, "caractere"));
  whole_identifier(id, reader_state(rs).liste.record_buffer);
  ident = id;
}

// ---- factor files -----------------------------------------------------------------------
//
// A factor record is its identifier (4 columns) and its reals (inertia, weight, the stored
// factors), 5 on its first line and 5 on each line after, every value right-aligned in 15
// columns, whoever wrote it: a first line is 4 + 15k columns long, a next line 15k, without
// its trailing blanks. An identifier of digits or a value that fills its field cannot tell a
// first line from a next one; its length can. The layout (the lines of a record, its count
// of reals) is decided once for the file, from the stored count when the caller knows it and
// from the file's first record, and every record is then read by it: a read of fewer factors
// than are stored takes the whole record all the same, and the empty line a writer may put
// after a record is passed over.

namespace {

using FactorLayout = ListeState::FactorLayout;

// What the length of a line of a factor file says it is.
struct LineShape {
  bool first = false;  // an identifier and `values` values
  bool next = false;   // `values` values
  int values = 0;
};

LineShape shape_of(std::string_view line) {
  // Blanks and tabs that an editor left at the end of a line are no part of it.
  const std::size_t last = line.find_last_not_of(" \t");
  const std::size_t n = last == std::string_view::npos ? 0 : last + 1;
  LineShape shape;
  if (n >= 19 && (n - 4) % 15 == 0) {
    shape.first = true;
    shape.values = static_cast<int>((n - 4) / 15);
  } else if (n >= 15 && n % 15 == 0) {
    shape.next = true;
    shape.values = static_cast<int>(n / 15);
  }
  return shape;
}

// The lines of a record of `values` reals: 5 on the first line (after the identifier), 5 on
// each next one.
int factor_lines(int values) { return values <= 5 ? 1 : 1 + (values - 1) / 5; }

// The number of the last line read from the unit's file (from 1), without reading on.
long lines_read(RunState& rs, int unit) { return static_cast<long>(rs.units.records_done(unit)); }

// The refusal of a factor file whose records cannot be told apart, at the last line read:
// the error block of TABFAC with that line; the program ends and the next step runs.
[[noreturn]] void factor_layout_error(RunState& rs, int unit, const std::string& why) {
  const long at = lines_read(rs, unit);
  file_error(
      rs, "TABFAC", "de lecture", unit, nullptr,
      line_of_file(at) + " du fichier: " + why,
      true);
}

std::string layout_text(const FactorLayout& layout) {
  return std::to_string(layout.lines) + (layout.lines > 1 ? " lignes" : " ligne") + " de " +
         std::to_string(layout.values) + " valeurs apres l'identificateur";
}

// Decides the layout of the factor file on unit from its first record, read and then gone
// back over; `stored` is the count of factors a record holds when the caller knows it (0
// otherwise). False at the end of the file (no record).
bool decide_factor_layout(RunState& rs, int unit, int stored, FactorLayout& layout) {
  std::string r;
  int taken = 0;  // reads made, each gone back over after (the end of the file included)
  auto next_line = [&] {
    ++taken;
    return rs.units.read_line(unit, r);
  };
  int st = 0;
  while ((st = next_line()) == 0 && blank_record(r)) {
  }
  // A line that cannot be read is no end of the file: it is named.
  if (st != 0 && st != rt::IOSTAT_END) unreadable_line_error(rs, "TABFAC", unit, st);
  if (st != 0) return false;
  const int head_at = taken;
  const LineShape head = shape_of(r);
  layout.unit = unit;
  layout.file = rs.units.name(unit);
  // A count the caller was given decides a layout that the lines do not show; one implied
  // (negative) only names a record of fewer factors.
  const int known = stored > 0 ? stored + 2 : 0;
  const int least = stored != 0 ? std::abs(stored) + 2 : 0;
  if (head.first && head.values <= 5) {
    layout.lines = 1;
    layout.values = head.values;
    // A first line of five values may go on over next lines, each of five but the last.
    int last = 5;
    while (layout.values % 5 == 0 && last == 5 && next_line() == 0) {
      const LineShape more = shape_of(r);
      if (!more.next || more.values > 5) break;
      last = more.values;
      ++layout.lines;
      layout.values += more.values;
    }
  } else if (known > 0) {
    layout.lines = factor_lines(known);
    layout.values = known;
  } else {
    factor_layout_error(rs, unit,
                        "enregistrement de facteurs illisible (un identificateur de 4 colonnes, "
                        "puis des valeurs de 15 colonnes)");
  }
  if (least > 0 && layout.values < least) {
    // A record of fewer factors than the caller says are stored cannot give them; one of
    // more gives its first ones, as a file read for fewer factors than it stores does.
    // Named at the record's first line.
    for (int k = head_at; k < taken; ++k) rs.units.backspace(unit);
    factor_layout_error(rs, unit,
                        "enregistrement de " + std::to_string(layout.values - 2) + " facteurs, " +
                            std::to_string(std::abs(stored)) +
                            (stored > 0 ? " annonces" : " demandes"));
  }
  for (int k = 0; k < taken; ++k) rs.units.backspace(unit);
  return true;
}

// The first line of a factor record: empty lines before it (the one written after a record
// that fills its last line exactly) are passed over. 0, or IOSTAT_END at the end of the file;
// a line that cannot be read is no end of the file (the elements after it would be lost) and
// ends the program with its line.
int read_factor_record_start(RunState& rs, int unit, std::string& line) {
  int st = 0;
  while ((st = rs.units.read_line(unit, line)) == 0 && blank_record(line)) {
  }
  if (st != 0 && st != rt::IOSTAT_END) unreadable_line_error(rs, "TABFAC", unit, st);
  return st == 0 ? 0 : rt::IOSTAT_END;
}

}  // namespace

void to_factor_record_start(RunState& rs, int unit) {
  std::string line;
  if (read_factor_record_start(rs, unit, line) == 0) rs.units.backspace(unit);
}

namespace {

// One record of a factor file by its layout: 0, IOSTAT_END at the end of the file (or when
// more values are asked than a record holds), or the format's error. A record cut short or
// short of its values ends the program with its line.
int read_factor_record(RunState& rs, int unit, const FactorLayout& layout,
                       std::span<const char> fmt, std::span<const rt::InItem> items) {
  const rt::Format* f = record_format(rs, fmt);
  if (!f) return rt::IOSTAT_FORMAT;
  std::vector<std::string> lines(static_cast<std::size_t>(layout.lines));
  if (read_factor_record_start(rs, unit, lines[0]) != 0) return rt::IOSTAT_END;
  if (shape_of(lines[0]).next)
    factor_layout_error(
        rs, unit, "suite d'enregistrement a la place d'un debut (" + layout_text(layout) + ")");
  for (std::size_t l = 1; l < lines.size(); ++l) {
    // A record begun is whole: the end of the file inside it is a cut file, not its end.
    if (const int line_st = rs.units.read_line(unit, lines[l]);
        line_st != 0 && line_st != rt::IOSTAT_END)
      unreadable_line_error(rs, "TABFAC", unit, line_st);
    else if (line_st != 0)
      factor_layout_error(
          rs, unit,
          "dernier enregistrement coupe par la fin du fichier (" + layout_text(layout) + ")");
    if (blank_record(lines[l]) || shape_of(lines[l]).first)
      factor_layout_error(rs, unit, "enregistrement incomplet (" + layout_text(layout) + ")");
  }
  if (static_cast<int>(items.size()) - 1 > layout.values) return rt::IOSTAT_END;
  // Each line reaches the end of its last field (a value is right-justified in its 15
  // columns): a line that stops short was cut inside a value, which would read as another
  // number.
  for (std::size_t l = 0, left = static_cast<std::size_t>(layout.values); l < lines.size(); ++l) {
    const std::size_t here = std::min<std::size_t>(left, 5);
    left -= here;
    const std::size_t end = (l == 0 ? 4 : 0) + 15 * here;
    const std::size_t last = lines[l].find_last_not_of(" \t\r");
    if (last == std::string::npos || last + 1 < end) {
      std::string held = lines[l].substr(0, last == std::string::npos ? 0 : last + 1);
      if (held.size() > 60) held = "..." + held.substr(held.size() - 57);
      for (std::size_t k = l + 1; k < lines.size(); ++k) rs.units.backspace(unit);
      factor_layout_error(rs, unit,
                          "enregistrement coupe (" + layout_text(layout) + "): \"" + held + "\"");
    }
  }
  std::size_t next = 0;
  int rc = f->read(
      items,
      [&](std::string& rec) {
        // Past the record's lines (a "/" after a line filled exactly), an empty line: the
        // read ends there when no value is left to read.
        rec = next < lines.size() ? lines[next] : std::string();
        ++next;
        return 0;
      },
      rt::Format::Source::File, reader_state(rs).liste.record_buffer, rt::Format::Short::Missing);
  if (rc == rt::IOSTAT_BAD_RECORD) {
    // A record that is there but short (its identifier alone, a line cut) is a damaged
    // file: read as its end, the elements after it would be lost without a word.
    std::string held = lines[0];
    while (!held.empty() && held.back() == ' ') held.pop_back();
    if (held.size() > 40) held = held.substr(0, 40) + "...";
    factor_layout_error(rs, unit,
                        "enregistrement incomplet (" + layout_text(layout) + "): \"" + held + "\"");
  }
  if (rc == 0 && !all_finite(items)) {
    // A record that holds NaN or Infinity: named by its line, its element and the value
    // (five values a line, the first line's after the identifier).
    std::size_t k = 1;
    while (k < items.size() && std::isfinite(*items[k].r)) ++k;
    const double v = *items[k].r;
    const long line = lines_read(rs, unit) - layout.lines + 1 + static_cast<long>((k - 1) / 5);
    const std::string value = std::isnan(v) ? "NaN" : v < 0.0 ? "-Infinity" : "Infinity";
    file_error(rs, "TABFAC", "de lecture", unit, nullptr,
               line_of_file(line) + " du fichier, individu " + *items[0].t +
                   (k == 1   ? std::string(", inertie non finie: ")
                    : k == 2 ? std::string(", poids non fini: ")
                             : ", facteur" + iw(static_cast<int>(k) - 2, 4) + " non fini: ") +
                   value,
               true);
  }
  return rc;
}

}  // namespace

bool factor_records_span_lines(RunState& rs, int unit) {
  rt::UnitTable::Place at;
  if (!rs.units.place(unit, at)) return false;
  std::string r;
  int st = 0;
  while ((st = rs.units.read_line(unit, r)) == 0 && blank_record(r)) {
  }
  const LineShape head = st == 0 ? shape_of(r) : LineShape{};
  bool spans = false;
  if (head.first && head.values == 5) {
    // A full first line goes on over a line of values, or is followed by the empty line its
    // writer puts after a record that fills its line exactly.
    st = rs.units.read_line(unit, r);
    spans = st == 0 && (blank_record(r) || (shape_of(r).next && shape_of(r).values <= 5));
  }
  rs.units.read_again(unit, at);
  return spans;
}

void unreadable_line_error(RunState& rs, std::string_view reader, int unit, int iostat) {
  reader_error(rs, reader, unit, unreadable_line(rs, unit, iostat));
}

// TABFAC: one record of a factor file.
void TABFAC(RunState& rs, std::string& ident, double& INER, double& POID, std::span<double> f,
            int nf, int unit, std::span<const char> fmt, int& iend, int stored) {
  nf = bounded(nf, f.size());
  iend = 0;
  std::string id = ident;
  std::vector<rt::InItem> items;
  items.reserve(nf + 3);
  items.emplace_back(id, 4);
  items.emplace_back(INER);
  items.emplace_back(POID);
  for (int i = 0; i < nf; ++i) items.emplace_back(f[i]);
  int rc = 0, lines = 0;
  if (short_record_of(fmt, "FACT") == rt::Format::Short::Missing) {
    std::vector<FactorLayout>& layouts = reader_state(rs).liste.factor_layouts;
    const std::string file = rs.units.name(unit);
    auto known = std::find_if(layouts.begin(), layouts.end(), [&](const FactorLayout& l) {
      return l.unit == unit && l.file == file;
    });
    if (known == layouts.end()) {
      FactorLayout layout;
      if (!decide_factor_layout(rs, unit, stored, layout)) {
        iend = 1;
        return;
      }
      std::erase_if(layouts, [&](const FactorLayout& l) { return l.unit == unit; });
      layouts.push_back(layout);
      known = layouts.end() - 1;
    }
    rc = read_factor_record(rs, unit, *known, fmt, items);
    lines = known->lines;
  } else {
    // Under a format of the caller's own, records are read as any table's rows.
    rc = read_record(rs, unit, fmt, items, true, rt::Format::Short::Blanks, &lines);
  }
  if (rc == rt::IOSTAT_END) {
    iend = 1;
    return;
  }
  if (rc != 0)
    reader_error(rs, "TABFAC", unit,
                 row_error_line(rs, unit, rc, fmt, items, lines, true, "valeur"));
  ident = id;
}

// TABCAH: one record of a hierarchy file.
void TABCAH(RunState& rs, std::span<int, 4> node, double& index, int unit,
            std::span<const char> fmt, int& iend) {
  iend = 0;
  const rt::InItem items[] = {node[0], node[1], node[2], node[3], index};
  int lines = 0;
  int rc = read_record(rs, unit, fmt, items, false, short_record_of(fmt, "PCAH"), &lines);
  if (rc == rt::IOSTAT_END) {
    refuse_cut_row(rs, "TABCAH", unit);
    iend = 1;
    return;
  }
  // Named as a table's row is: the field that cannot be read, or the line.
  if (rc != 0)
    reader_error(rs, "TABCAH", unit,
                 row_error_line(rs, unit, rc, fmt, items, lines, false, "valeur"));
}

// TABDIS: one record of a distance file.
void TABDIS(RunState& rs, int n, std::span<double> x, int unit, std::span<const char> fmt,
            int& iend) {
  n = bounded(n, x.size());
  iend = 0;
  int rc = read_record(rs, unit, fmt, x.first(static_cast<std::size_t>(n)),
                       short_record_of(fmt, "DIST"));
  if (rc == rt::IOSTAT_END) {
    refuse_cut_row(rs, "TABDIS", unit);
    iend = 1;
    return;
  }
  if (rc != 0) reader_error(rs, "TABDIS", unit);
}

// ECRLAI: one record of an identifier and n integers.
void ECRLAI(RunState& rs, std::string_view ident, std::span<const int> ix, int n, int unit,
            std::span<const char> fmt) {
  n = bounded(n, ix.size());
  std::vector<rt::OutItem> items;
  items.reserve(n + 1);
  items.emplace_back(ident);
  for (int i = 0; i < n; ++i) items.emplace_back(ix[i]);
  if (write_record(rs, unit, fmt, items) != 0) writer_error(rs, "ECRLAI", unit);
}

// ECRLAF: one record of an identifier and n reals.
void ECRLAF(RunState& rs, std::string_view ident, std::span<const double> x, int n, int unit,
            std::span<const char> fmt) {
  n = bounded(n, x.size());
  std::vector<rt::OutItem> items;
  items.reserve(n + 1);
  items.emplace_back(ident);
  for (int i = 0; i < n; ++i) items.emplace_back(x[i]);
  if (write_record(rs, unit, fmt, items) != 0) writer_error(rs, "ECRLAF", unit);
}

// The items of a factor record: identifier, INER, POID and the factors f.
static void factor_items(std::vector<rt::OutItem>& items, std::string_view ident, double INER,
                         double POID, std::span<const double> f) {
  items.clear();
  items.reserve(f.size() + 3);
  items.emplace_back(ident);
  items.emplace_back(INER);
  items.emplace_back(POID);
  for (double v : f) items.emplace_back(v);
}

// The standard factor record (FMTST7's "FACT", "(A4,5E15.8/(5E15.8))") edited straight into
// text: the identifier and the first five reals on one line, the "/" then ending it even when
// no real is left, and the rest five to a line. Returns the lines, or 0 (text left as it was) when a
// value would not come out whole (not finite, too wide for its field, refused by the edit),
// which the format engine then writes and reports.
static long long standard_factor_record(std::string& text, std::string_view ident, double INER,
                                        double POID, std::span<const double> f) {
  constexpr int kWidth = 15, kDecimals = 8, kPerLine = 5;
  const std::size_t before = text.size();
  const std::size_t values = f.size() + 2;
  const std::size_t lines =
      values <= kPerLine ? (values == kPerLine ? 2 : 1) : 1 + (values - 1) / kPerLine;
  text.resize(before + 4 + values * kWidth + lines, ' ');
  char* p = text.data() + before;
  rt::fmt_detail::edit_text(p, 4, ident);
  p += 4;
  for (std::size_t k = 0; k < values; ++k) {
    if (k > 0 && k % kPerLine == 0) *p++ = '\n';
    const double v = k == 0 ? INER : k == 1 ? POID : f[k - 2];
    if (!std::isfinite(v) || !rt::fmt_detail::edit_exp(p, kWidth, kDecimals, v, 'E') || *p == '*') {
      text.resize(before);
      return 0;
    }
    p += kWidth;
  }
  *p++ = '\n';
  if (values == kPerLine) *p++ = '\n';
  return static_cast<long long>(lines);
}

static bool is_standard_factor_format(std::span<const char> fmt) {
  std::string_view t(fmt.data(), fmt.size());
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t == standard_write_format("FACT");
}

// ECRFAC: one record of a factor file.
void ECRFAC(RunState& rs, std::string_view ident, double INER, double POID,
            std::span<const double> f, int nf, int unit, std::span<const char> fmt) {
  nf = bounded(nf, f.size());
  std::vector<rt::OutItem> items;
  factor_items(items, ident, INER, POID, f.first(static_cast<std::size_t>(nf)));
  if (write_record(rs, unit, fmt, items) != 0) writer_error(rs, "ECRFAC", unit);
}

void ECRFAC_rows(RunState& rs, std::span<const std::string> idents, std::span<const double> heads,
                 std::span<const double> f, int nf, int unit, std::span<const char> fmt) {
  ECRFAC_rows(
      rs, idents.size(), [&](std::size_t k) { return std::string_view(idents[k]); }, heads, f, nf,
      unit, fmt);
}

void ECRFAC_rows(RunState& rs, std::size_t count,
                 const std::function<std::string_view(std::size_t)>& idents,
                 std::span<const double> heads, std::span<const double> f, int nf, int unit,
                 std::span<const char> fmt) {
  nf = std::max(nf, 0);
  const auto n = static_cast<std::size_t>(nf);
  auto one = [&](std::size_t k) {
    ECRFAC(rs, idents(k), heads[2 * k], heads[2 * k + 1], f.subspan(k * n, n), nf, unit, fmt);
  };
  // A listing takes its lines as they come; a batch not worth the threads (a value edited
  // costs about the time of 250 multiply-adds) is written record by record. Neither looks at
  // the format before ECRFAC does, so that a format that cannot be read is said once, and only
  // when there is a record to write.
  if (count == 0) return;
  constexpr double kEditWork = 250.0;
  const double work = kEditWork * static_cast<double>(count) * static_cast<double>(n + 3);
  if (rs.units.listing(unit) || !rt::worth_sharing(work)) {
    for (std::size_t k = 0; k < count; ++k) one(k);
    return;
  }
  const rt::Format* form = record_format(rs, fmt);
  if (form == nullptr) writer_error(rs, "ECRFAC", unit);
  // Each block's records are edited into one text; a record that cannot be written as it
  // stands (a value too wide for its field, an item that its edit refuses) ends its block's
  // text, and goes to ECRFAC alone, which says what is wrong, in its place in the file.
  struct Edited {
    std::string text;
    long long records = 0;
    std::size_t stopped = 0;  // the record that ended the text, or the block's end
  };
  constexpr std::size_t kRecordsPerBlock = 64;
  const auto blocks = static_cast<int>((count + kRecordsPerBlock - 1) / kRecordsPerBlock);
  std::vector<Edited> edited(static_cast<std::size_t>(blocks));
  const bool standard = is_standard_factor_format(fmt);
  rt::share(blocks, work, [&](int b) {
    std::vector<rt::OutItem> items;
    const std::size_t first = static_cast<std::size_t>(b) * kRecordsPerBlock;
    const std::size_t last = std::min(count, first + kRecordsPerBlock);
    Edited& e = edited[static_cast<std::size_t>(b)];
    e.stopped = last;
    for (std::size_t k = first; k < last; ++k) {
      if (standard) {
        const long long lines = standard_factor_record(e.text, idents(k), heads[2 * k],
                                                       heads[2 * k + 1], f.subspan(k * n, n));
        if (lines > 0) {
          e.records += lines;
          continue;
        }
      }
      factor_items(items, idents(k), heads[2 * k], heads[2 * k + 1], f.subspan(k * n, n));
      const std::size_t before = e.text.size();
      std::size_t records = 0;
      rt::FieldLoss loss;
      const int status = form->write_records(items, e.text, records, &loss);
      if (status != 0 || loss.lost) {
        e.text.resize(before);
        e.stopped = k;
        break;
      }
      e.records += static_cast<long long>(records);
    }
  });
  for (int b = 0; b < blocks; ++b) {
    const Edited& e = edited[static_cast<std::size_t>(b)];
    if (e.records > 0 && rs.units.write_lines(unit, e.text, e.records) != 0)
      writer_error(rs, "ECRFAC", unit);
    const std::size_t last = std::min(count, static_cast<std::size_t>(b + 1) * kRecordsPerBlock);
    for (std::size_t k = e.stopped; k < last; ++k) one(k);
  }
}

std::string node_numbers_advice(long long most) {
  return " NI DOIT ETRE AU PLUS " + std::to_string(most) +
         " : LES NUMEROS DES NOEUDS DE LA HIERARCHIE VONT JUSQU'A 2*NI-1";
}

// ECRCAH: one record of a hierarchy file.
void ECRCAH(RunState& rs, std::span<const int, 4> node, double index, int unit,
            std::span<const char> fmt, std::string_view ident) {
  const rt::OutItem items[] = {node[0], node[1], node[2], node[3], index, ident};
  const std::span<const rt::OutItem> written(items, ident.empty() ? 5 : 6);
  try {
    if (write_record(rs, unit, fmt, written) != 0) writer_error(rs, "ECRCAH", unit);
  } catch (rt::FieldOverflow& e) {
    // Node numbers run to 2 NI - 1: a field too narrow for them is a matter of NI, not of
    // the data's scale.
    if (!e.not_finite && e.value != rt::value_text(rt::OutItem(index))) {
      long long most = 1;
      for (int k = 0; k < e.width; ++k) most *= 10;
      e.advice = node_numbers_advice(most / 2);
    }
    throw;
  }
}

// ECRDIS: one record of n reals.
void ECRDIS(RunState& rs, int n, std::span<const double> x, int unit, std::span<const char> fmt) {
  n = bounded(n, x.size());
  std::vector<rt::OutItem> items(x.begin(), x.begin() + n);
  if (write_record(rs, unit, fmt, items) != 0) writer_error(rs, "ECRDIS", unit);
}

// ECRINT: one record of n integers.
void ECRINT(RunState& rs, int n, std::span<const int> ix, int unit, std::span<const char> fmt) {
  n = bounded(n, ix.size());
  std::vector<rt::OutItem> items(ix.begin(), ix.begin() + n);
  if (write_record(rs, unit, fmt, items) != 0) writer_error(rs, "ECRINT", unit);
}

int rewind_table(RunState& rs, int unit) {
  if (unit >= 0 && unit < static_cast<int>(rs.nenreg.count.size())) rs.nenreg.count[unit] = 0;
  return rs.units.rewind(unit);
}

}  // namespace workfiles
