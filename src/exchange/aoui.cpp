// AOUI: one record of an external table, in the shape the table reader asked for.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "exchange/exchange_state.h"
#include "exchange/tab_text.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/threads.h"
#include "runtime/units.h"

using namespace exchange;

namespace {

constexpr int kMaxColumns = 1000;  // columns of a spreadsheet row
constexpr int kColumnText = 24;    // characters of a column text
constexpr int kCharacters = 16;    // characters a request may ask for
constexpr long kMaxObservation = 10000;

std::string word_at(std::string_view fmt, int w) {
  std::size_t at = static_cast<std::size_t>(w - 1) * 4;
  std::string s = at < fmt.size() ? std::string(fmt.substr(at, 4)) : std::string();
  s.resize(4, ' ');
  return s;
}

std::string file_of(RunState& rs, int unit) {
  std::string name = rs.units.name(unit);
  return name.empty() ? std::string("$F") + two_digits(unit) : name;
}

// A missing value cannot enter an analysis that knows no missing data, and a table cut short
// there would be analysed as if whole: the program ends, as for a value that cannot be read,
// and the next step runs. `row` is the line of a text file, the observation of a library.
[[noreturn]] void missing_value(RunState& rs, int unit, long row, std::string_view variable) {
  listing(rs, {"AOUI: valeur manquante pour la variable " + trimmed(variable) + " a la ligne " +
               std::to_string(row) + " du fichier " + file_of(rs, unit)});
  listing(rs, {"les programmes n'acceptent pas de donnees manquantes: execution arretee"});
  throw rt::ProgramStop{};
}

// A spreadsheet row that cannot be read whole: the rows before it are not the table, so the
// table is refused at that line and the program ends; the next step runs.
[[noreturn]] void refused_row(RunState& rs, const std::string& why) {
  refuse_table(rs, "AOUI", why);
}

bool too_many_characters(RunState& rs, int nval, int& iend) {
  if (nval <= kCharacters) return false;
  listing(rs, {"AOUI: au plus " + std::to_string(kCharacters) +
               " caracteres par valeur, demandes: " + std::to_string(nval)});
  iend = 1;
  return true;
}

void put_characters(std::string& cv, std::string_view text, int n) {
  if (static_cast<int>(cv.size()) < n) cv.resize(static_cast<std::size_t>(n), ' ');
  for (int i = 0; i < n; ++i) cv[i] = i < static_cast<int>(text.size()) ? text[i] : ' ';
}

bool to_int(double v, int& out) {
  double t = std::trunc(v);
  if (!(t >= std::numeric_limits<int>::min() && t <= std::numeric_limits<int>::max())) return false;
  out = static_cast<int>(t);
  return true;
}

// ---- spreadsheet text ------------------------------------------------------------------

// The columns that the list words 2 to nq + ioff of fmt name, read once per table (a row
// call finds them again when the words are the same).
const std::vector<int>& list_columns(RunState& rs, int u, std::string_view fmt, int nq, int ioff) {
  ExchangeState& st = state(rs);
  const std::size_t from = 4, length = static_cast<std::size_t>(nq + ioff - 1) * 4;
  const std::string_view words = from < fmt.size()
                                     ? fmt.substr(from, std::min(length, fmt.size() - from))
                                     : std::string_view();
  std::vector<int>& columns = st.list_columns[static_cast<std::size_t>(u)];
  std::string& cached = st.list_words[static_cast<std::size_t>(u)];
  if (cached.size() == length && std::string_view(cached).substr(0, words.size()) == words)
    return columns;
  columns.clear();
  st.ahead[static_cast<std::size_t>(u)].clear();  // rows read ahead for other words
  for (int j = 2; j <= nq + ioff; ++j) {
    int c = 0;
    if (!word_number(word_at(fmt, j), c)) {
      listing(rs, {"AOUI: erreur ", 1007, " en utilisation de liste"});
      stop(rs);
    }
    columns.push_back(c);
  }
  cached.assign(words);
  cached.resize(length, ' ');
  return columns;
}

// Two different identifiers that the four bytes kept make one are said, the first ten times.
void note_identifier(RunState& rs, int u, std::string_view text, const std::string& kept, long row,
                     int unit) {
  const std::string line = state(rs).identifiers[static_cast<std::size_t>(u)].add(
      text, kept, row, "ligne", [&] {
        return "(d'autres identificateurs du fichier " + file_of(rs, unit) +
               " deviennent un seul: non dits)";
      });
  if (!line.empty()) listing(rs, {line});
}

// The columns of the list words of fmt when list_columns has read them already (the rows
// before were read), else nullptr.
const std::vector<int>* known_columns(ExchangeState& st, int u, std::string_view fmt, int nq,
                                      int ioff) {
  const std::size_t from = 4, length = static_cast<std::size_t>(nq + ioff - 1) * 4;
  const std::string_view words = from < fmt.size()
                                     ? fmt.substr(from, std::min(length, fmt.size() - from))
                                     : std::string_view();
  const std::string& cached = st.list_words[static_cast<std::size_t>(u)];
  if (cached.size() != length || std::string_view(cached).substr(0, words.size()) != words)
    return nullptr;
  return &st.list_columns[static_cast<std::size_t>(u)];
}

constexpr std::size_t kAheadBytes = 4 << 20;  // the buffer while rows are read ahead
constexpr std::size_t kAheadBlocks = 16;      // blocks of rows shared among the threads

// Reads ahead the rows of the common form that follow pos in the unit's buffer (refilled from
// pos when it holds little more), the lines cut as buffered_line cuts them and their cells read
// on every core. The rows end before the first line of any other form, which the row reader
// then reads itself: its messages, and those of the lines after it, are the ones a reading
// row by row gives. False when no row was read ahead.
bool read_ahead(RunState& rs, int u, int unit, const std::vector<int>& columns) {
  ExchangeState& st = state(rs);
  ExchangeState::AheadRows& a = st.ahead[static_cast<std::size_t>(u)];
  a.clear();
  const long pos = rs.extuni.POSOCT[u];
  const TextLines& lines = st.lines[static_cast<std::size_t>(u)];
  ByteFile* f = byte_buffer(rs, unit);
  if (f == nullptr || lines.byte_by_byte) return false;
  const auto held = [&] {
    return pos >= f->start && pos <= f->start + static_cast<long long>(f->length);
  };
  if (!held() || (f->start + static_cast<long long>(f->length) - pos <
                      static_cast<long long>(kAheadBytes / 8) &&
                  f->length == f->buffer.size())) {
    if (load_bytes(rs, unit, pos, kAheadBytes) != 0 || !held()) {
      f->forget();
      return false;
    }
  }
  const auto* bytes = reinterpret_cast<const char*>(f->buffer.data());
  const std::size_t length = f->length;
  // The lines, as buffered_line would take them one after the other.
  std::vector<std::size_t>& from_of = a.line_from;
  std::vector<std::size_t>& size_of = a.line_size;
  from_of.clear(), size_of.clear();
  a.ends.clear(), a.cr.clear();
  std::size_t from = static_cast<std::size_t>(pos - f->start);
  bool after_cr = lines.after_cr;
  while (from_of.size() < a.policy.size()) {
    if (after_cr && from < length && bytes[from] == '\n') ++from;
    const void* feed = from < length ? std::memchr(bytes + from, '\n', length - from) : nullptr;
    if (feed == nullptr) break;
    const std::size_t stop =
        static_cast<std::size_t>(static_cast<const char*>(feed) - (bytes + from));
    const bool cr = stop > 0 && bytes[from + stop - 1] == '\r';
    from_of.push_back(from);
    size_of.push_back(cr ? stop - 1 : stop);
    from += cr ? stop : stop + 1;
    a.ends.push_back(f->start + static_cast<long>(from));
    a.cr.push_back(cr ? 1 : 0);
    after_cr = cr;
  }
  const std::size_t n = from_of.size();
  if (n == 0) return false;
  const std::size_t width = columns.size() - 1;
  const std::size_t heading = static_cast<std::size_t>(rs.extdic.NVADIC[u]);
  const DecimalMark mark = st.marks[static_cast<std::size_t>(u)];
  a.values.resize(n * width);
  a.ident_at.resize(n), a.ident_size.resize(n);
  // Each block's rows up to its first of another form.
  const std::size_t blocks = std::min<std::size_t>(kAheadBlocks, n);
  std::vector<std::size_t> plain(blocks);
  rt::share(static_cast<int>(blocks), 8.0 * static_cast<double>(from - (from_of[0])), [&](int b) {
    const std::size_t first = n * static_cast<std::size_t>(b) / blocks;
    const std::size_t last = n * static_cast<std::size_t>(b + 1) / blocks;
    std::vector<std::uint32_t> bounds;
    std::vector<double> scales;
    std::size_t r = first;
    for (; r < last; ++r) {
      std::string_view ident;
      if (!plain_row(std::string_view(bytes + from_of[r], size_of[r]), heading, columns, mark,
                     a.values.data() + r * width, ident, bounds, scales))
        break;
      a.ident_at[r] = static_cast<std::uint32_t>(ident.data() - bytes);
      a.ident_size[r] = static_cast<std::uint32_t>(ident.size());
    }
    plain[static_cast<std::size_t>(b)] = r - first;
  });
  std::size_t count = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t first = n * b / blocks, last = n * (b + 1) / blocks;
    count += plain[b];
    if (first + plain[b] < last) break;
  }
  a.policy.after(n, count);
  if (count == 0) return false;
  a.count = count;
  a.begin = pos;
  a.begin_cr = lines.after_cr;
  a.data = f->buffer.data();
  a.start = f->start;
  a.length = f->length;
  return true;
}

// The next row read ahead, delivered as spreadsheet_row delivers it: true when it was. Only
// for a list of reals with an identifier, once the file's first row has decided its decimal
// mark and resolved the list.
bool ahead_row(RunState& rs, std::string& ident, std::span<double> rv, int unit,
               std::string_view fmt, int ioff, int nq) {
  ExchangeState& st = state(rs);
  const int u = unit - 11;
  const auto uu = static_cast<std::size_t>(u);
  if (st.mark_pending[uu] || !st.tabs[uu] || ioff != 2 || nq < 1) return false;
  const int heading = rs.extdic.NVADIC[u];
  if (heading < 1 || heading > kMaxColumns) return false;
  const std::vector<int>* columns = known_columns(st, u, fmt, nq, ioff);
  if (columns == nullptr || static_cast<int>(columns->size()) != nq + 1) return false;
  ExchangeState::AheadRows& a = st.ahead[uu];
  long& pos = rs.extuni.POSOCT[u];
  TextLines& lines = st.lines[uu];
  const ByteFile* f = byte_buffer(rs, unit);
  auto stands = [&] {
    if (a.next >= a.count || f->buffer.data() != a.data || f->start != a.start ||
        f->length != a.length)
      return false;
    const long begin = a.next == 0 ? a.begin : a.ends[a.next - 1];
    const bool cr = a.next == 0 ? a.begin_cr : a.cr[a.next - 1] != 0;
    return begin == pos && cr == lines.after_cr && !lines.byte_by_byte;
  };
  if (!stands()) {
    if (a.policy.waiting()) {
      a.policy.read_alone();
      return false;
    }
    for (int c : *columns)
      if (c < 1 || c > heading) return false;
    if (!read_ahead(rs, u, unit, *columns) || !stands()) return false;
  }
  const std::size_t r = a.next++;
  pos = a.ends[r];
  lines.after_cr = a.cr[r] != 0;
  lines.control = false;
  ++lines.number;
  ++st.rows[uu];
  const std::string_view text(reinterpret_cast<const char*>(a.data) + a.ident_at[r],
                              a.ident_size[r]);
  ident = rt::cut_text(text, 4);
  note_identifier(rs, u, text, ident, lines.number, unit);
  const std::size_t width = static_cast<std::size_t>(nq);
  std::copy_n(a.values.data() + r * width, std::min(width, rv.size()), rv.data());
  return true;
}

void spreadsheet_row(RunState& rs, std::string& ident, std::string& cv, std::span<double> rv,
                     std::span<int> iv, int nval, int unit, std::string_view fmt, int& iend,
                     RowKind kind, int ioff, int nq) {
  if (kind == RowKind::Reals && ahead_row(rs, ident, rv, unit, fmt, ioff, nq)) return;
  ExchangeState& st = state(rs);
  const int u = unit - 11;
  long& pos = rs.extuni.POSOCT[u];
  TextLines& lines = st.lines[static_cast<std::size_t>(u)];
  TextCells& row_cells = st.row_cells;
  std::vector<std::string_view>& cells = row_cells.cells;
  std::string& line = st.line;
  // The next line that holds anything; a last line without its line end is a line all the
  // same. A blank line, or one of empty cells (a spreadsheet's empty rows), is no row.
  bool open_quote = false;
  long line_start = 0;
  for (;;) {
    line_start = pos + 1;
    // The common line is read where the file's buffer holds it, without a copy: one with no
    // quote, once the decimal mark (which reads on through the buffer) is known. Any other line
    // goes through table_line, from the same place.
    std::string_view text;
    const long at = pos;
    const TextLines was = lines;
    if (st.mark_pending[u] || !buffered_line(rs, unit, pos, lines, text) ||
        std::memchr(text.data(), '"', text.size()) != nullptr) {
      pos = at;
      lines = was;
      const int status = table_line(rs, unit, pos, line, lines, st.tabs[u] ? 1 : 0,
                                    static_cast<std::size_t>(rs.extdic.NVADIC[u]));
      if (status != 0 && (status != rt::IOSTAT_END || line.empty())) {
        listing(rs, {"AOUI: iend mis a 1 a ncol=", 0, " a memoriser"});
        listing(rs, {"lecture terminee en ipoerr=", status});
        iend = 1;
        return;
      }
      text = line;
    }
    if (text.find_first_not_of(' ') == std::string_view::npos) continue;
    // A control character is not data: the row is refused.
    if (const std::size_t k = lines.control ? control_character(text) : std::string_view::npos;
        k != std::string_view::npos) {
      refused_row(
          rs, control_message(static_cast<unsigned char>(text[k]),
                              line_start + static_cast<long>(k), file_of(rs, unit), lines.number));
    }
    tab_text_cells(text, st.tabs[u], row_cells, &open_quote);
    if (!empty_row(cells)) break;
  }
  ++st.rows[u];
  const long row = lines.number;  // the line of the file, heading 1
  // Empty cells at the end of a row are none, before the limit as after it.
  const int heading = rs.extdic.NVADIC[u];
  while (static_cast<int>(cells.size()) > heading &&
         cells.back().find_first_not_of(' ') == std::string_view::npos)
    cells.pop_back();
  if (static_cast<int>(cells.size()) > kMaxColumns) {
    refused_row(rs, "plus de " + std::to_string(kMaxColumns) + " colonnes a la ligne " +
                        std::to_string(row) + " du fichier " + file_of(rs, unit));
  }
  if (static_cast<int>(cells.size()) != heading) {
    refused_row(rs, cell_count_message(row, cells.size(), heading, file_of(rs, unit), open_quote,
                                       st.tabs[u]));
  }
  const int ncol = static_cast<int>(cells.size());
  const std::vector<int>& columns = list_columns(rs, u, fmt, nq, ioff);
  if (st.mark_pending[u]) {
    // Decided from the rows with the list's identifier column known; the row's cells are
    // views into the reader's own line, which the decision does not touch.
    st.mark_pending[u] = false;
    const int identifier = ioff == 2 && nq + ioff >= 2 ? columns[0] - 1 : -1;
    std::vector<bool> read_as_numbers(static_cast<std::size_t>(std::max(heading, 0)), false);
    if (kind == RowKind::Reals || kind == RowKind::Integers)
      for (int j = ioff == 2 ? 3 : 2; j <= nq + ioff; ++j) {
        const int c = columns[static_cast<std::size_t>(j - 2)];
        if (c >= 1 && c <= heading) read_as_numbers[static_cast<std::size_t>(c - 1)] = true;
      }
    st.mark_witness[u] = MarkWitness{};
    st.mark_witness[u].names_base = rs.extdic.BASDIC[u];
    st.marks[u] = file_decimal_mark(rs, unit, st.mark_position[u], st.mark_lines[u], st.tabs[u],
                                    static_cast<std::size_t>(heading), identifier, read_as_numbers,
                                    &st.mark_witness[u], rs.extuni.announced_rows);
    const std::string said = mark_by_other_column_note(st.mark_witness[u], file_of(rs, unit));
    if (!said.empty()) listing(rs, {said});
  }
  constexpr std::string_view none;
  const bool reals = kind == RowKind::Reals, numbers = reals || kind == RowKind::Integers;
  for (int j = 2; j <= nq + ioff; ++j) {
    const int c = columns[static_cast<std::size_t>(j - 2)];
    if (c < 1 || c > kMaxColumns) {
      listing(rs, {"AOUI: colonne " + std::to_string(c) + " hors des colonnes lisibles (1 a " +
                   std::to_string(kMaxColumns) + ")"});
      iend = 1;
      return;
    }
    const std::string_view text = c <= ncol ? cells[static_cast<std::size_t>(c - 1)] : none;
    auto name = [&] {
      const int entry = rs.extdic.BASDIC[u] + c - 1;
      return c <= rs.extdic.NVADIC[u] && entry < DICEXT::MAXDIC
                 ? rs.dicext.NOMDIC[static_cast<std::size_t>(entry)]
                 : "colonne " + std::to_string(c);
    };
    if (ioff == 2 && j == 2) {
      ident = rt::cut_text(text, 4);
      note_identifier(rs, u, text, ident, row, unit);
      continue;
    }
    if (numbers) {
      if (text.empty()) {
        missing_value(rs, unit, row, name());
        return;
      }
      bool ok = text.size() <= static_cast<std::size_t>(kColumnText);
      double v = 0;
      if (ok) {
        if (reals) {
          if (!plain_table_number(text, st.marks[u], v)) {
            const CellRead read = table_number(text, st.marks[u], v);
            if (read == CellRead::Grouped)
              refused_row(rs, grouped_message(trimmed(name()), row, file_of(rs, unit), text,
                                              st.marks[u], &st.mark_witness[u]));
            ok = read == CellRead::Number;
          }
          if (ok && j - ioff - 1 < static_cast<int>(rv.size())) rv[j - ioff - 1] = v;
        } else {
          int k = 0;
          ok = read_integer(text, k);
          // A count with thousands separators, in a file whose cells decide them, or grouped
          // by no-break spaces, apostrophes or blanks, or signed by a minus sign (U+2212), in
          // any file.
          if (!ok && ((st.marks[u] != DecimalMark::Either &&
                       text.find_first_of(",.") != std::string_view::npos) ||
                      text.find_first_of("\xC2\xE2\xA0\x92' ") != std::string_view::npos)) {
            const CellRead read = table_number(text, st.marks[u], v);
            if (read == CellRead::Grouped)
              refused_row(rs, grouped_message(trimmed(name()), row, file_of(rs, unit), text,
                                              st.marks[u], &st.mark_witness[u]));
            ok = read == CellRead::Number && v == std::trunc(v) && to_int(v, k);
          }
          if (ok && j - ioff - 1 < static_cast<int>(iv.size())) iv[j - ioff - 1] = k;
        }
      }
      if (!ok) {
        // The cell as the file holds it, to the column's width, cut at a character and set
        // to the right.
        const std::string number(text);
        const std::string cut = number.substr(0, rt::cut_length(number, kColumnText));
        const std::string shown = std::string(kColumnText - cut.size(), ' ') + cut;
        listing(rs, {"pour la ", j - 1, " ieme variable de la liste"});
        listing(rs, {"prise en colonne ", c, " du fichier excel"});
        listing(rs, {"ERREUR DE CONVERSION DE: ", shown});
        if (number.size() > static_cast<std::size_t>(kColumnText))
          listing(rs, {"(texte de plus de " + std::to_string(kColumnText) + " caracteres)"});
        const std::string cause = unreadable_cause(text, st.marks[u], &st.mark_witness[u]);
        refused_row(rs, "valeur illisible pour la variable " + trimmed(name()) + " a la ligne " +
                            std::to_string(row) + " du fichier " + file_of(rs, unit) + ": " +
                            visible_cell(cut) + (cause.empty() ? "" : ", " + cause));
      }
      if (reals && st.marks[u] != DecimalMark::Point && st.marks[u] != DecimalMark::Both &&
          thousands_look(text)) {
        std::vector<bool>& noted = st.comma_noted[static_cast<std::size_t>(u)];
        if (noted.size() < static_cast<std::size_t>(c))
          noted.resize(static_cast<std::size_t>(c), false);
        if (!noted[static_cast<std::size_t>(c - 1)]) {
          noted[static_cast<std::size_t>(c - 1)] = true;
          listing(rs, {decimal_comma_message(trimmed(name()), row, file_of(rs, unit), text, v)});
        }
      }
    } else if (kind == RowKind::IdentAndLetter) {
      if (too_many_characters(rs, nval, iend)) return;
      put_characters(cv, text.substr(0, std::min<std::size_t>(kCharacters, text.size())), nval);
    } else if (kind != RowKind::IdentOnly) {
      listing(rs, {"Excelliste non autorisee ici!", row_kind_word(kind)});
      iend = 1;
      return;
    }
  }
}

// ---- transport observation -------------------------------------------------------------

// The member's data end where the rest of the current 80-byte record is blank padding and
// a header or the end of the file follows, or where a header record starts.
bool member_ended(RunState& rs, int unit) {
  const long pos = rs.extuni.POSOCT[unit - 11];
  const long in_record = pos % 80;
  auto header_at = [&](long first) {
    const std::string_view key = kHeaderRecord;
    for (int i = 0; i < static_cast<int>(key.size()); ++i) {
      unsigned char c = 0;
      int st = read_byte(rs, unit, first + i, c);
      if (st != 0) return i == 0;  // the end of the file counts as a header here
      if (c != static_cast<unsigned char>(key[i])) return false;
    }
    return true;
  };
  if (in_record == 0) return header_at(pos + 1) && pos > 0;
  for (long p = pos + 1; p <= pos + (80 - in_record); ++p) {
    unsigned char c = 0;
    if (read_byte(rs, unit, p, c) != 0) return true;
    if (c != ' ') return false;
  }
  return header_at(pos + (80 - in_record) + 1);
}

void transport_observation(RunState& rs, std::string& ident, std::string& cv, std::span<double> rv,
                           std::span<int> iv, int nval, int unit, std::string_view fmt, int& iend,
                           RowKind kind, int ioff, int nq) {
  const int u = unit - 11;
  const long length = rs.extuni.LONOBS[u];
  if (length > kMaxObservation) {
    listing(rs, {"AOUI: ERREUR INTERNE: ligne trop grand $$"});
    listing(rs, {"      longueur maximum: ", kMaxObservation});
    iend = 1;
    return;
  }
  if (length <= 0 || member_ended(rs, rs.extuni.EXTCOU)) {
    iend = 1;
    return;
  }
  std::vector<unsigned char> obs(static_cast<std::size_t>(length));
  int n = static_cast<int>(length);
  const long start = rs.extuni.POSOCT[rs.extuni.EXTCOU - 11];
  LIXPO(rs, n, obs.data());
  if (n < length) {
    // The member did not end here, so the missing bytes were data: the table is cut. Only
    // whole records are read; the observation named is the first one the file does not hold.
    long held = 0;
    unsigned char c = 0;
    while (held < length + 80 && read_byte(rs, rs.extuni.EXTCOU, start + held + 1, c) == 0) ++held;
    listing(rs, {"AOUI: fichier " + file_of(rs, rs.extuni.EXTCOU) + " coupe dans l'observation " +
                 std::to_string(state(rs).rows[u] + 1 + held / length)});
    listing(rs, {"le tableau est incomplet: execution arretee"});
    stop(rs);
  }
  const long row = ++state(rs).rows[u];
  const int base = rs.extdic.BASDIC[u];
  for (int j = 2; j <= nq + ioff; ++j) {
    std::string word = word_at(fmt, j);
    int e = 0;
    if (!word_number(word, e)) {
      listing(rs, {"bascul: Impossible decodage de ", word});
      stop(rs);
    }
    if (e > rs.extdic.NVADIC[u]) {
      listing(rs, {"demande var au dela du diction. sas/spss/excel"});
      listing(rs, {"dict=", rs.extdic.NVADIC[u], " ncol=", e});
      iend = 1;
      return;
    }
    if (e <= 0) {
      listing(rs, {"demande impossible diction. sas/spss/excel:", word});
      listing(rs, {" vraisemblement liste trop courte !"});
      iend = 1;
      return;
    }
    const int entry = base + e - 1;
    const int p = rs.dicext.POSDIC[entry];
    const int l = rs.dicext.LONDIC[entry];
    const int bytes = l < 0 ? -l : l;
    const std::string& name = rs.dicext.NOMDIC[entry];
    if (p < 1 || p - 1 + bytes > length) {
      listing(rs, {"AOUI: la variable " + trimmed(name) + " sort de l'observation (position " +
                   std::to_string(p) + " longueur " + std::to_string(bytes) + " observation " +
                   std::to_string(length) + ")"});
      iend = 1;
      return;
    }
    const unsigned char* at = obs.data() + (p - 1);
    const bool character_wanted = (ioff == 2 && j == 2) || kind == RowKind::Letters ||
                                  (kind == RowKind::IdentAndLetter && j == 3);
    if (character_wanted) {
      if (l >= 0) {
        listing(rs, {"la variable IDEN doit etre de type alpha"});
        iend = 1;
        return;
      }
      std::string text(reinterpret_cast<const char*>(at), std::min(bytes, kCharacters));
      text.resize(kCharacters, ' ');
      if (ioff == 2 && j == 2) {
        ident = rt::cut_text(text, 4);  // never part of a character
      } else {
        if (too_many_characters(rs, nval, iend)) return;
        put_characters(cv, text, nval);
      }
      continue;
    }
    if (kind != RowKind::Reals && kind != RowKind::Integers) continue;
    double value = 0.0;
    if (l >= 0) {
      const int used = std::min(bytes, 8);
      unsigned char first = at[0];
      bool zero_fraction = true;
      for (int k = 1; k < used; ++k) zero_fraction = zero_fraction && at[k] == 0;
      bool missing =
          zero_fraction && (first == '.' || first == '_' || (first >= 'A' && first <= 'Z'));
      if (missing || used < 2) {
        missing_value(rs, unit, row, name);
        return;
      }
      value = ibm_to_double(at, used);
    } else {
      if (bytes > 24) {
        listing(rs,
                {"AOUI: valeur texte de plus de 24 caracteres lue comme nombre: " + trimmed(name)});
        iend = 1;
        return;
      }
      std::string text(reinterpret_cast<const char*>(at), bytes);
      text.resize(24, ' ');
      // A text that is not a number ends the program: the table would be cut there.
      auto not_a_number = [&] {
        listing(rs, {"(variable " + trimmed(name) + " a la ligne " + std::to_string(row) + ")"});
        listing(rs,
                {"une variable texte lue comme nombre doit contenir un nombre: execution arretee"});
        stop(rs);
      };
      if (std::count(text.begin(), text.end(), '.') > 1) {
        listing(rs, {"ERREUR deux points decimaux"});
        not_a_number();
      }
      if (trimmed(text).empty()) {
        missing_value(rs, unit, row, name);
        return;
      }
      if (!read_real(text, value)) {
        listing(rs, {"Erreur conversion numerique: ", text});
        not_a_number();
      }
    }
    const int k = j - ioff - 1;
    if (kind == RowKind::Reals) {
      if (k < static_cast<int>(rv.size())) rv[k] = value;
    } else {
      int v = 0;
      if (!to_int(value, v)) {
        listing(rs, {"Erreur conversion numerique: ", value});
        iend = 1;
        return;
      }
      if (k < static_cast<int>(iv.size())) iv[k] = v;
    }
  }
}

}  // namespace

void AOUI(RunState& rs, std::string& ident, std::string& cv, std::span<double> rv,
          std::span<int> iv, int nval, int unit, std::string_view fmt, int& iend,
          RowKind kind) {
  std::string_view w1 = fmt.substr(0, std::min<std::size_t>(4, fmt.size()));
  EXTUNI& ext = rs.extuni;
  ext.EXTTYP =
      w1.size() == 4 && w1.substr(0, 3) == "#*#" ? base_kind_of_letter(w1[3]) : BaseKind::None;
  iend = 0;
  const int n = std::max(nval, 0);
  if (kind == RowKind::Integers)
    for (int i = 0; i < n && i < static_cast<int>(iv.size()); ++i) iv[i] = 0;
  if (kind == RowKind::Reals)
    for (int i = 0; i < n && i < static_cast<int>(rv.size()); ++i) rv[i] = 0.0;
  if (kind == RowKind::Reals || kind == RowKind::Integers || kind == RowKind::IdentAndLetter)
    ident = "    ";
  const int ioff = kind == RowKind::Letters ? 1 : 2;
  const int nq = kind == RowKind::Letters || kind == RowKind::IdentAndLetter ? 1 : n;
  if (unit < 11 || unit > 14) {
    iend = 1;
    return;
  }
  switch (ext.EXTTYP) {
    case BaseKind::Spreadsheet:
      spreadsheet_row(rs, ident, cv, rv, iv, n, unit, fmt, iend, kind, ioff, nq);
      break;
    case BaseKind::Transport:
      transport_observation(rs, ident, cv, rv, iv, n, unit, fmt, iend, kind, ioff, nq);
      break;
    case BaseKind::Portable:
      LIRSPS(rs, ioff, ident, cv, rv, iv, nq,
             kind == RowKind::Letters || kind == RowKind::IdentAndLetter ? n : 4, iend, kind, fmt);
      break;
    case BaseKind::None: break;
  }
}
