#include "exchange/tab_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exchange/exchange_state.h"
#include "numeric/lanes.h"
#include "runtime/digits.h"
#include "runtime/text.h"
#include "runtime/unicode.h"
#include "runtime/units.h"

namespace exchange {

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

bool line_byte(unsigned char c) { return c != '\r' && c != '\n' && c != kCtrlZ; }

// Whether any of the n bytes is below the blank but the tab (a loop the compiler vectorises).
bool any_control(const unsigned char* bytes, std::size_t n) {
  unsigned found = 0;
  for (std::size_t k = 0; k < n; ++k)
    found |= static_cast<unsigned>(bytes[k] < ' ') & static_cast<unsigned>(bytes[k] != '\t');
  return found != 0;
}

}  // namespace

bool buffered_line(RunState& rs, int unit, long& pos, TextLines& lines, std::string_view& line) {
  ByteFile* buffered = byte_buffer(rs, unit);
  if (buffered == nullptr || lines.byte_by_byte || pos < buffered->start) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffered->buffer.data());
  std::size_t from = static_cast<std::size_t>(pos - buffered->start);
  if (lines.after_cr && from < buffered->length && bytes[from] == '\n') ++from;
  const void* feed =
      from < buffered->length ? std::memchr(bytes + from, '\n', buffered->length - from) : nullptr;
  if (feed == nullptr) return false;
  const std::size_t stop =
      static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - (bytes + from));
  const bool cr = stop > 0 && bytes[from + stop - 1] == '\r';
  const std::size_t length = cr ? stop - 1 : stop;
  if (any_control(bytes + from, length)) return false;
  line = std::string_view(reinterpret_cast<const char*>(bytes) + from, length);
  // A CR LF pair: the carriage return ends the line, the line feed is passed over by the next
  // call.
  const std::size_t taken = cr ? stop : stop + 1;
  pos = buffered->start + static_cast<long>(from + taken);
  lines.after_cr = cr;
  lines.control = false;
  ++lines.number;
  return true;
}

int file_line(RunState& rs, int unit, long& pos, std::string& line, TextLines& lines) {
  line.clear();
  lines.control = false;
  // The common line, taken in one piece with the same line count, position and
  // carriage-return state as the byte loop below would leave.
  if (std::string_view whole; buffered_line(rs, unit, pos, lines, whole)) {
    line.assign(whole);
    return 0;
  }
  ByteFile* buffered = byte_buffer(rs, unit);
  bool at_start = true;
  for (;;) {
    unsigned char c = 0;
    int status = read_byte(rs, unit, pos + 1, c);
    if (status == 0 && c == kCtrlZ) {
      unsigned char next = 0;
      if (read_byte(rs, unit, pos + 2, next) == rt::IOSTAT_END) {
        ++pos;
        status = rt::IOSTAT_END;
      }
    }
    if (status != 0) {
      lines.after_cr = false;
      if (!line.empty()) {
        ++lines.number;
        // A last line without its line end in a file that grew while it was read is one
        // that another process is still writing: it may be cut inside a value.
        if (status == rt::IOSTAT_END && rs.units.size_now(unit) > pos)
          refuse_table(rs, "TEXTE",
                       "ligne " + std::to_string(lines.number) + " du fichier " +
                           trimmed(rs.units.name(unit)) +
                           " sans fin de ligne, et le fichier a grandi pendant sa lecture "
                           "(il est en cours d'ecriture)");
      }
      return status;
    }
    if (c == '\r' || c == '\n') {
      ++pos;
      if (c == '\n' && at_start && lines.after_cr) {
        lines.after_cr = false;  // the second byte of a CR LF pair
        continue;
      }
      lines.after_cr = c == '\r';
      ++lines.number;
      return 0;
    }
    at_start = false;
    lines.after_cr = false;
    if (buffered == nullptr || c == kCtrlZ) {
      if (c < ' ' && c != '\t') lines.control = true;
      line.push_back(static_cast<char>(c));
      ++pos;
      continue;
    }
    // The rest of the line that the buffer holds, in one piece.
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffered->buffer.data());
    const std::size_t from = static_cast<std::size_t>(pos - buffered->start);
    std::size_t to = from;
    // Up to the next line feed, in one sweep when no other byte below the blank but the tab
    // (or a carriage return before the line feed) is in the way. A file whose lines end by
    // carriage returns alone is read byte by byte from then on, so that no stretch of it is
    // swept twice; a line that merely runs past the end of the buffer is no such file.
    const std::size_t held = buffered->length - from;
    const void* feed = lines.byte_by_byte ? nullptr : std::memchr(bytes + from, '\n', held);
    std::size_t stop =
        feed != nullptr
            ? static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - (bytes + from))
            : 0;
    if (stop > 0 && bytes[from + stop - 1] == '\r') --stop;
    if (feed != nullptr && !any_control(bytes + from, stop)) {
      to = from + stop;
    } else {
      for (; to < buffered->length; ++to) {
        const unsigned char b = bytes[to];
        if (b >= ' ' || b == '\t') continue;
        if (!line_byte(b)) break;
        lines.control = true;
      }
      if (to + 1 < buffered->length && bytes[to] == '\r' && bytes[to + 1] != '\n')
        lines.byte_by_byte = true;
    }
    line.append(reinterpret_cast<const char*>(bytes) + from, to - from);
    pos += static_cast<long>(to - from);
  }
}

std::string_view without_bom(std::string_view heading) {
  if (heading.substr(0, 3) == "\xEF\xBB\xBF") heading.remove_prefix(3);
  return heading;
}

bool utf16_heading(std::string_view heading) {
  if (heading.substr(0, 2) == "\xFF\xFE" || heading.substr(0, 2) == "\xFE\xFF") return true;
  // No text file holds a NUL; one byte in two of a UTF-16 heading is one.
  const auto nuls = static_cast<std::size_t>(std::count(heading.begin(), heading.end(), '\0'));
  return nuls > 0 && 3 * nuls >= heading.size();
}

bool empty_cells_line(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool quote_left_open(std::string_view line, bool tabs) {
  const std::size_t n = line.size();
  auto separator = [tabs](char c) { return c == '\t' || (!tabs && c == ' '); };
  std::size_t at = 0;
  for (;;) {
    while (at < n && (line[at] == ' ' || (!tabs && line[at] == '\t'))) ++at;
    if (at >= n) return false;
    if (line[at] == '"') {
      std::size_t k = at + 1;
      for (;; ++k) {
        if (k >= n) return true;
        if (line[k] != '"') continue;
        if (k + 1 < n && line[k + 1] == '"') {
          ++k;
          continue;
        }
        break;
      }
      at = k + 1;
    }
    while (at < n && !separator(line[at])) ++at;
    if (at >= n) return false;
    ++at;
  }
}

int table_line(RunState& rs, int unit, long& pos, std::string& line, TextLines& lines, int tabs,
               std::size_t heading_cells) {
  const int status = file_line(rs, unit, pos, line, lines);
  if (status != 0 || std::memchr(line.data(), '"', line.size()) == nullptr) return status;
  auto open = [tabs](std::string_view text) {
    return quote_left_open(text, tabs < 0 ? text.find('\t') != std::string_view::npos : tabs != 0);
  };
  // A row that as it stands holds the heading's cells is whole: its quote that nothing closes
  // is a text that begins with a quote (write.table without quoting), not a line break.
  auto whole = [&](std::string_view text) {
    if (heading_cells == 0 || tabs < 0) return false;
    TextCells cells;
    tab_text_cells(text, tabs != 0, cells);
    return cells.cells.size() >= heading_cells;
  };
  if (!open(line) || whole(line)) return 0;
  // Read on from copies: the line stays alone unless a quote closes it.
  long at = pos;
  TextLines after = lines;
  bool control = lines.control;
  std::string joined = line, next;
  for (int k = 1; k < kQuotedLines; ++k) {
    const int s = file_line(rs, unit, at, next, after);
    if (s != 0 && next.empty()) break;
    joined.push_back(' ');
    joined += next;
    control = control || after.control;
    if (whole(joined) && open(joined)) break;
    if (!open(joined)) {
      line = std::move(joined);
      pos = at;
      lines = after;
      lines.control = control;
      return s;
    }
    if (s != 0) break;
  }
  return 0;
}

std::string utf16_message(const std::string& file) {
  return "le fichier " + file +
         " est en UTF-16 (texte Unicode): enregistrez-le en texte a tabulations (UTF-8)";
}

std::string no_tab_message(const std::string& file) {
  return "l'en-tete du fichier " + file +
         " ne contient aucune tabulation: les noms ne sont separes que par des blancs "
         "(fichier a virgules ? enregistrez-le en texte a tabulations)";
}

namespace {

// A cell that begins with a double quote, at line[at]: the text up to the closing quote, a
// doubled quote inside standing for one quote, appended to store; at is left after the closing
// quote. False, with at unchanged, when no quote closes it on the line: the cell is then taken
// as it stands.
bool quoted_cell(std::string_view line, std::size_t& at, std::string& store) {
  const std::size_t start = store.size();
  for (std::size_t k = at + 1; k < line.size(); ++k) {
    const char c = line[k];
    if (c != '"') {
      store.push_back(static_cast<unsigned char>(c) < ' ' ? ' ' : c);
      continue;
    }
    if (k + 1 < line.size() && line[k + 1] == '"') {
      store.push_back('"');
      ++k;
      continue;
    }
    at = k + 1;
    return true;
  }
  store.resize(start);
  return false;
}

}  // namespace

void tab_text_cells(std::string_view line, bool tabs, TextCells& out, bool* open_quote) {
  out.cells.clear();
  out.quoted.clear();
  if (open_quote != nullptr) *open_quote = false;
  const std::size_t size = line.size();
  const char* const text = line.data();
  // The common row: tabs and no quote. A tab ends each cell, the blanks around a cell are no
  // part of it; the tabs are found sixteen bytes at a time, no copy.
  if (tabs && std::memchr(text, '"', size) == nullptr) {
    std::size_t at = 0, k = 0;
    auto cell = [&](std::size_t end) {
      std::size_t first = at, last = end;
      while (first < last && text[first] == ' ') ++first;
      while (last > first && text[last - 1] == ' ') --last;
      out.cells.emplace_back(text + first, last - first);
      at = end + 1;
    };
    for (; k + 16 <= size; k += 16)
      for (unsigned mask = lanes::bytes_equal(text + k, '\t'); mask != 0; mask &= mask - 1)
        cell(k + static_cast<std::size_t>(__builtin_ctz(mask)));
    for (; k < size; ++k)
      if (text[k] == '\t') cell(k);
    cell(size);
    return;
  }
  // Byte tests written out: the set forms of find scan the line once per byte of the set.
  auto separator = [tabs](char c) { return c == '\t' || (!tabs && c == ' '); };
  auto blank = [tabs](char c) { return c == ' ' || (!tabs && c == '\t'); };
  auto next_separator = [&](std::size_t from) {
    while (from < size && !separator(line[from])) ++from;
    return from;
  };
  // Unquoted texts are never longer than the line: the views into it stay valid.
  out.quoted.reserve(size);
  std::size_t at = 0;
  for (;;) {
    // Blanks in front of a cell are no part of it; without tabs, tabs are blanks too.
    while (at < size && blank(line[at])) ++at;
    if (!tabs && at == size) break;
    std::size_t end = at;
    const std::size_t from = out.quoted.size();
    if (at < size && line[at] == '"' && quoted_cell(line, end, out.quoted)) {
      // The quoted text is the cell; what follows it up to the separator is dropped.
      out.cells.emplace_back(out.quoted.data() + from, out.quoted.size() - from);
      end = next_separator(end);
    } else {
      if (at < size && line[at] == '"' && open_quote != nullptr) *open_quote = true;
      end = next_separator(at);
      std::size_t last = end;
      if (tabs)
        while (last > at && line[last - 1] == ' ') --last;
      out.cells.push_back(line.substr(at, last - at));
    }
    if (end >= size) break;
    at = end + (tabs ? 1 : 0);
  }
}

void tab_text_cells(std::string_view line, bool tabs, std::vector<std::string>& cells,
                    bool* open_quote) {
  TextCells views;
  tab_text_cells(line, tabs, views, open_quote);
  cells.assign(views.cells.begin(), views.cells.end());
}

std::vector<std::string> tab_text_cells(std::string_view line, bool tabs) {
  std::vector<std::string> cells;
  tab_text_cells(line, tabs, cells);
  return cells;
}

bool empty_row(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) {
    return c.find_first_not_of(' ') == std::string::npos;
  });
}

bool empty_row(const std::vector<std::string_view>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](std::string_view c) {
    return c.find_first_not_of(' ') == std::string_view::npos;
  });
}

std::size_t control_character(std::string_view line) {
  for (std::size_t k = 0; k < line.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(line[k]);
    if (c < ' ' && c != '\t') return k;
  }
  return std::string_view::npos;
}

std::string control_message(unsigned char code, long byte, const std::string& file, long line) {
  return "caractere de controle (code " + std::to_string(code) + ") a l'octet " +
         std::to_string(byte) + " du fichier " + file + ", ligne " + std::to_string(line);
}

std::string clean_name(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  return out;
}

std::string dropped_characters(std::string_view name, std::size_t kept) {
  constexpr std::size_t shown = 16;
  if (name.size() <= kept) return std::string();
  const std::string_view dropped = name.substr(kept);
  if (dropped.size() == 1) return " caractère ignoré:" + std::string(dropped);
  std::string note = " caractères ignorés:" + std::string(dropped.substr(0, shown));
  if (dropped.size() > shown) note += "... (" + std::to_string(dropped.size()) + ")";
  return note;
}

namespace {

// v (not negative) with the sign given, set without a branch: signs in a column are as
// likely one as the other.
double with_sign(double v, bool negative) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) |
                               (static_cast<std::uint64_t>(negative) << 63));
}

// The common cell: a sign, at most 15 digits with a decimal point or comma (those allowed), no
// exponent: its digits as a signed integer (below 10^15: converted as a signed 64-bit one) and
// the power of ten that divides it, both exact doubles, so that one division gives the correctly rounded value, as the general parser
// would. False for anything else, which the general parser then reads or refuses.
bool plain_parts(std::string_view t, double& digits, double& scale, bool point, bool comma) {
  const auto& kPowers = rt::kExactTens;
  const char* p = t.data();
  const char* const end = p + t.size();
  // The sign taken without a branch: signs in a column are as likely one as the other.
  const char lead = p != end ? *p : '0';
  const bool negative = lead == '-';
  p += static_cast<int>(negative) | static_cast<int>(lead == '+');
  std::uint64_t mantissa = 0;
  const std::size_t n = static_cast<std::size_t>(end - p);
  if (n >= 1 && n <= 8) {
    std::uint64_t m = 0;
    int after = 0;
    if (!rt::short_marked_digits(p, static_cast<int>(n), point, comma, m, after)) return false;
    digits = with_sign(static_cast<double>(static_cast<long long>(m)), negative);
    scale = kPowers[after < 0 ? 0 : after];
    return true;
  }
  const char* const first = p;
  p = rt::digit_run(p, end, mantissa);
  std::size_t whole = static_cast<std::size_t>(p - first), fraction = 0;
  if (p != end && ((point && *p == '.') || (comma && *p == ','))) {
    const char* const mark = ++p;
    p = rt::digit_run(p, end, mantissa);
    fraction = static_cast<std::size_t>(p - mark);
  }
  if (p != end || whole + fraction == 0 || whole + fraction > 15) return false;
  digits = with_sign(static_cast<double>(static_cast<long long>(mantissa)), negative);
  scale = kPowers[fraction];
  return true;
}

// The same cell's value. The sign of a quotient is that of its dividend here, and its
// magnitude does not depend on it: dividing the signed integer is the division of the
// unsigned one, signed.
bool plain_number(std::string_view t, double& value, bool point = true, bool comma = true) {
  double digits = 0.0, scale = 1.0;
  if (!plain_parts(t, digits, scale, point, comma)) return false;
  value = digits / scale;
  return true;
}

// Every other cell: blanks around, an exponent, many digits, or no number at all. A
// spreadsheet writes an exponent with its letter, so "58-68" (a range, a code) is no number
// here, where read_real, which reads other systems' fields, takes "1.5-3" as 1.5E-3.
[[gnu::noinline]] bool general_number(std::string_view cell, double& value) {
  std::size_t b = cell.find_first_not_of(' ');
  if (b == std::string_view::npos) return false;
  const std::size_t e = cell.find_last_not_of(' ') + 1;
  const std::string_view t = cell.substr(b, e - b);
  char norm[64];
  if (t.size() >= sizeof norm) return false;
  std::size_t n = 0, i = 0;
  // The digits as an integer and the power of ten that scales it, while they fit.
  struct {
    unsigned long long mantissa = 0;
    int digits = 0, power = 0;
    bool negative = false;
  } fast;
  auto digits = [&](bool into_mantissa, bool after_point) {
    std::size_t count = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      if (into_mantissa && fast.digits < 16) {
        fast.mantissa = fast.mantissa * 10 + static_cast<unsigned>(t[i] - '0');
        if (fast.mantissa != 0) ++fast.digits;
        if (after_point) --fast.power;
      } else if (into_mantissa) {
        fast.digits = 99;  // too many: the slow path reads it
      }
      norm[n++] = t[i++], ++count;
    }
    return count;
  };
  if (t[i] == '+') {
    ++i;
  } else if (t[i] == '-') {
    fast.negative = true;
    norm[n++] = t[i++];
  }
  std::size_t mantissa = digits(true, false);
  if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
    norm[n++] = '.';
    ++i;
    mantissa += digits(true, true);
  }
  if (mantissa == 0) return false;
  if (i < t.size()) {
    const char letter = t[i];
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return false;
    norm[n++] = 'e';
    ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i] == '-', norm[n++] = t[i++];
    const std::size_t from = i;
    if (digits(false, false) == 0 || i != t.size()) return false;
    if (i - from > 4) {
      fast.digits = 99;
    } else {
      int e = 0;
      for (std::size_t k = from; k < i; ++k) e = e * 10 + (t[k] - '0');
      fast.power += negative ? -e : e;
    }
  }
  // Few digits and a small power of ten: the integer of the digits and the power are both
  // exact doubles, so one multiplication or division gives the correctly rounded value, as
  // from_chars would, at a fraction of its cost.
  if (fast.digits <= 15 && fast.power >= -22 && fast.power <= 22) {
    const auto& kPowers = rt::kExactTens;
    double v = static_cast<double>(fast.mantissa);
    v = fast.power < 0 ? v / kPowers[-fast.power] : v * kPowers[fast.power];
    value = fast.negative ? -v : v;
    return true;
  }
  double v = 0.0;
  const auto [end, ec] = std::from_chars(norm, norm + n, v);
  if (end != norm + n) return false;
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: too large is no value, too small is zero.
    const double probe = std::strtod(std::string(norm, n).c_str(), nullptr);
    if (probe != 0.0) return false;
    v = probe;
  } else if (ec != std::errc() || !std::isfinite(v)) {
    return false;
  }
  value = v;
  return true;
}

}  // namespace

bool cell_number(std::string_view cell, double& value) {
  return plain_number(cell, value) || general_number(cell, value);
}

bool thousands_look(std::string_view cell, char sep) {
  // Tested from the end first: most cells are rejected without a scan.
  std::size_t end = cell.size();
  while (end > 0 && cell[end - 1] == ' ') --end;
  if (end < 5) return false;
  const std::size_t comma = end - 4;
  auto digit = [&](std::size_t k) { return cell[k] >= '0' && cell[k] <= '9'; };
  if (cell[comma] != sep || !digit(comma - 1) || !digit(comma + 1) || !digit(comma + 2) ||
      !digit(comma + 3))
    return false;
  // The first mark of the cell, and no other mark anywhere.
  for (std::size_t k = 0; k < cell.size(); ++k)
    if ((cell[k] == '.' || cell[k] == ',') && k != comma) return false;
  return true;
}

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Digits grouped by sep, at least one sep: a first group of one to three digits that does
// not begin with 0, then groups of three.
bool grouped_digits(std::string_view s, char sep) {
  const std::size_t first = s.find(sep);
  if (first == std::string_view::npos || first == 0 || first > 3 || s[0] == '0') return false;
  for (std::size_t k = 0; k < first; ++k)
    if (!digit(s[k])) return false;
  for (std::size_t at = first; at < s.size(); at += 4) {
    if (s[at] != sep || at + 4 > s.size()) return false;
    if (!digit(s[at + 1]) || !digit(s[at + 2]) || !digit(s[at + 3])) return false;
  }
  return true;
}

// Digits grouped the Indian way by commas: a first group of one or two digits that does not
// begin with 0, groups of two, then a last group of three (4,21,878; 12,34,567), at least two
// commas (one comma is an ordinary group).
bool indian_digits(std::string_view s) {
  if (s.size() < 8 || s[0] == '0' || s[s.size() - 4] != ',') return false;
  const std::size_t last = s.size() - 4;
  if (!digit(s[last + 1]) || !digit(s[last + 2]) || !digit(s[last + 3])) return false;
  // Before the last comma: groups of two, back to a first group of one or two digits.
  std::size_t end = last;
  int groups = 0;
  for (;;) {
    const std::size_t comma = s.rfind(',', end - 1);
    const std::size_t from = comma == std::string_view::npos ? 0 : comma + 1;
    const std::size_t width = end - from;
    for (std::size_t k = from; k < end; ++k)
      if (!digit(s[k])) return false;
    if (comma == std::string_view::npos) return (width == 1 || width == 2) && groups >= 1;
    if (width != 2 || comma == 0) return false;
    ++groups;
    end = comma;
  }
}

// A whole part whose sep groups it: by threes, or, commas, the Indian way.
bool grouped_whole(std::string_view s, char sep) {
  return grouped_digits(s, sep) || (sep == ',' && indian_digits(s));
}

std::string_view without_blanks(std::string_view cell) {
  const std::size_t b = cell.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return cell.substr(b, cell.find_last_not_of(' ') + 1 - b);
}

// Whether any byte of the cell is beyond ASCII, eight bytes at a time (loads within the cell).
bool any_wide(std::string_view cell) {
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  const char* p = cell.data();
  const std::size_t n = cell.size();
  auto load8 = [](const char* q) {
    std::uint64_t w = 0;
    std::memcpy(&w, q, 8);
    return w;
  };
  if (n >= 8) {
    std::uint64_t any = load8(p + n - 8);
    for (std::size_t k = 0; k + 8 <= n; k += 8) any |= load8(p + k);
    return (any & high) != 0;
  }
  unsigned any = 0;
  for (std::size_t k = 0; k < n; ++k) any |= static_cast<unsigned char>(p[k]);
  return (any & 0x80U) != 0;
}

// Whether a blank stands between two digits of the cell (2 960 as a save that groups by
// ordinary spaces writes it).
bool inner_blank(std::string_view cell) {
  for (std::size_t k = cell.find(' '); k != std::string_view::npos; k = cell.find(' ', k + 1))
    if (k > 0 && digit(cell[k - 1]) && k + 1 < cell.size() && digit(cell[k + 1])) return true;
  return false;
}

// A cell as a spreadsheet writes it in its user's language, in plain characters: the minus
// sign U+2212 (0x96 in a Windows-1252 file, where it is saved as an en dash) becomes '-', and the marks that group a whole part by threes and are never a
// decimal mark are taken out: the no-break spaces (U+00A0, U+202F, or the byte 0xA0 in a file
// of one byte a character), the apostrophes (ASCII, U+2019, or Windows-1252's 0x92, as Swiss
// saves write them) and ordinary blanks between digits (a save that groups by spaces), so
// that 1 180 and 421'878 are 1180 and 421878 in any file. The cell itself when it holds none
// of them, or when they group nothing: it is then read, or refused, as it stands. *spaced,
// when given, is set when such marks grouped the cell.
std::string_view typographic_plain(std::string_view cell, std::string& buf,
                                   bool* spaced = nullptr) {
  if (spaced != nullptr) *spaced = false;
  const bool wide = any_wide(cell);
  if ((!wide && cell.find('\'') == std::string_view::npos && !inner_blank(cell)) ||
      cell.find('\x01') != std::string_view::npos)
    return cell;
  // A cell that is no UTF-8 holds the bytes of a one-byte code.
  const bool one_byte = wide && !rt::is_utf8(cell);
  constexpr char kSpace = '\x01';  // a group's space while the whole part is checked
  buf.clear();
  bool spaces = false;
  for (std::size_t k = 0; k < cell.size(); ++k) {
    const std::string_view rest = cell.substr(k);
    const bool between = k > 0 && digit(cell[k - 1]) && k + 1 < cell.size() && digit(cell[k + 1]);
    if (rest.starts_with("\xE2\x88\x92")) {
      buf.push_back('-'), k += 2;
    } else if (one_byte && cell[k] == '\x96') {
      buf.push_back('-');  // the minus sign as Windows-1252 writes it, an en dash
    } else if (rest.starts_with("\xC2\xA0") && !one_byte) {
      buf.push_back(kSpace), k += 1, spaces = true;
    } else if ((rest.starts_with("\xE2\x80\xAF") || rest.starts_with("\xE2\x80\x99")) &&
               !one_byte) {
      buf.push_back(kSpace), k += 2, spaces = true;
    } else if (cell[k] == '\'' || (one_byte && (cell[k] == '\xA0' || cell[k] == '\x92')) ||
               (cell[k] == ' ' && between)) {
      buf.push_back(kSpace), spaces = true;
    } else {
      buf.push_back(cell[k]);
    }
  }
  if (!spaces) return buf;
  const std::string_view t = without_blanks(buf);
  std::size_t i = t.size() > 0 && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  const std::size_t from = i;
  while (i < t.size() && (digit(t[i]) || t[i] == kSpace)) ++i;
  if (!grouped_digits(t.substr(from, i - from), kSpace) ||
      t.find(kSpace, i) != std::string_view::npos)
    return cell;
  std::erase(buf, kSpace);
  if (spaced != nullptr) *spaced = true;
  return buf;
}

// A number cell's sign, its digits and marks, and whether an exponent follows; false for a
// cell that is no such number.
bool number_parts(std::string_view t, std::string_view& mantissa, bool& exponent) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t start = i;
  std::size_t digits = 0;
  for (; i < t.size(); ++i) {
    if (digit(t[i]))
      ++digits;
    else if (t[i] != ',' && t[i] != '.')
      break;
  }
  if (digits == 0) return false;
  mantissa = t.substr(start, i - start);
  exponent = i < t.size();
  if (!exponent) return true;
  const char letter = t[i];
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return false;
  if (++i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i)
    if (!digit(t[i])) return false;
  return true;
}

}  // namespace

DecimalMark MarkEvidence::decided() const {
  if (comma && point) return DecimalMark::Both;
  if (comma) return DecimalMark::Comma;
  if (point || indian) return DecimalMark::Point;
  // Another mark groups: the cells such as 4.125 hold the decimal mark.
  if (spaced && grouped_comma != grouped_point)
    return grouped_comma ? DecimalMark::Comma : DecimalMark::Point;
  return grouped ? DecimalMark::Undecided : DecimalMark::Either;
}

void mark_evidence(std::string_view cell, MarkEvidence& e) {
  std::string_view mantissa;
  bool exponent = false;
  std::string plain_cell;
  bool spaced = false;
  cell = typographic_plain(cell, plain_cell, &spaced);
  e.spaced = e.spaced || spaced;
  if (!number_parts(without_blanks(cell), mantissa, exponent)) return;
  const auto commas = std::count(mantissa.begin(), mantissa.end(), ',');
  const auto points = std::count(mantissa.begin(), mantissa.end(), '.');
  if (commas + points == 0) return;
  auto decimal = [&e](char mark) { (mark == ',' ? e.comma : e.point) = true; };
  if (commas > 0 && points > 0) {
    // The last mark is the decimal mark, the others group the whole part.
    const std::size_t last = mantissa.find_last_of(",.");
    const char mark = mantissa[last], group = mark == ',' ? '.' : ',';
    if ((mark == ',' ? commas : points) != 1) return;
    if (grouped_digits(mantissa.substr(0, last), group))
      decimal(mark);
    else if (group == ',' && indian_digits(mantissa.substr(0, last)))
      e.indian = true;
    return;
  }
  const char mark = commas > 0 ? ',' : '.';
  if (commas + points > 1) {
    // 1.234.567: the mark groups, so the decimal mark is the other one. Indian groups
    // (4,21,878) make the point the mark only where no cell shows a decimal comma.
    if (exponent) return;
    if (grouped_digits(mantissa, mark))
      decimal(mark == ',' ? '.' : ',');
    else if (mark == ',' && indian_digits(mantissa))
      e.indian = true;
    return;
  }
  if (!exponent && grouped_digits(mantissa, mark)) {
    e.grouped = true;
    (mark == ',' ? e.grouped_comma : e.grouped_point) = true;
    return;
  }
  decimal(mark);
}

namespace {

// Passes over the lines from pos that hold none of the bytes `wanted` (nor a quote, which may
// join lines): pos moved to the start of the first line that may hold one, or to the end of
// the file. The lines passed over say nothing of the decimal mark; they are counted, so that
// a cell that decides it is said with its line.
void pass_lines_without(RunState& rs, int unit, long& pos, TextLines& lines,
                        std::string_view wanted, RowBudget& rows) {
  constexpr std::size_t kSweep = 4 << 20;
  ByteFile* f = byte_buffer(rs, unit);
  if (f == nullptr || lines.byte_by_byte) return;
  for (bool next_part = false;; next_part = true) {
    if (next_part || pos < f->start || pos >= f->start + static_cast<long long>(f->length)) {
      if (load_bytes(rs, unit, pos, kSweep) != 0 || f->length == 0) {
        f->forget();
        return;
      }
    }
    const char* const bytes = reinterpret_cast<const char*>(f->buffer.data());
    std::size_t from = static_cast<std::size_t>(pos - f->start);
    if (lines.after_cr && bytes[from] == '\n') ++from;
    // The first of the bytes wanted or a quote, looked for in stretches that double from a
    // short one: a line that holds one costs its own length, not the rest of the part.
    std::size_t stop = f->length;
    for (std::size_t lo = from, stretch = 64; lo < stop; lo += stretch, stretch *= 2) {
      std::size_t hit = std::min(stop, lo + stretch);
      const std::size_t end = hit;
      for (char c : wanted)
        if (const void* at = std::memchr(bytes + lo, c, hit - lo))
          hit = static_cast<std::size_t>(static_cast<const char*>(at) - bytes);
      if (const void* at = std::memchr(bytes + lo, '"', hit - lo))
        hit = static_cast<std::size_t>(static_cast<const char*>(at) - bytes);
      if (hit < end) {
        stop = hit;
        break;
      }
    }
    // The last line feed before it ends the lines passed over; no further than the rows
    // the table is read for.
    const void* feed = stop > from ? memrchr(bytes + from, '\n', stop - from) : nullptr;
    if (feed == nullptr) return;
    const char* last = static_cast<const char*>(feed);
    if (rows.bounded()) {
      const char* p = bytes + from;
      while (p <= last) {
        const char* end = static_cast<const char*>(std::memchr(p, '\n', last + 1 - p));
        rows.take(std::string_view(p, static_cast<std::size_t>(end - p)));
        p = end + 1;
        if (rows.spent()) {
          last = end;
          break;
        }
      }
    }
    lines.number += static_cast<long>(std::count(bytes + from, last + 1, '\n'));
    pos = f->start + static_cast<long>(last - bytes) + 1;
    lines.after_cr = false;
    // On to the next part of the file when this one held none of the bytes.
    if (rows.spent() || stop < f->length || f->length < f->buffer.size()) return;
  }
}

}  // namespace

namespace {

// The column's name in the heading; past the heading's cells, its number from 1: the
// dictionary's entries after the heading's may be another table's names.
std::string column_name(RunState& rs, int names_base, std::size_t k, std::size_t heading_cells) {
  const int entry = names_base + static_cast<int>(k);
  return k < heading_cells && entry >= 0 && entry < DICEXT::MAXDIC
             ? trimmed(rs.dicext.NOMDIC[static_cast<std::size_t>(entry)])
             : std::to_string(k + 1);  // said as "colonne 4"
}

// At most 24 bytes of a cell, blanks around dropped, cut at a character, as a number cell holds.
std::string shown_cell(std::string_view cell) {
  const std::string_view text = without_blanks(cell);
  return std::string(text.substr(0, rt::cut_length(text, 24)));
}

// A column not read, as a witness of the decimal mark: every non-empty cell a number under
// the comma and/or the point, none a code with a leading zero, and the marks it shows.
struct ColumnWitness {
  bool alive = true, under_comma = true, under_point = true;
  MarkEvidence shows;
  long line = 0;
  std::string cell;
};

// What the cells of a column read as numbers say by their form, where none shows a decimal
// mark: marked cells all with three digits after one mark, one of them ending in 0, beside
// cells with no mark, are what a number format with groups writes (1.180 beside 999), never
// one with decimals (999.000) nor a plain one (1.18).
struct ReadForm {
  char mark = 0;        // the one mark of its marked cells
  bool other = false;   // a marked cell of another form, or both marks
  bool zero = false;    // a marked cell ending in 0
  bool plain = false;   // a number cell with no mark
  MarkCell zero_cell, plain_cell;
  char groups() const { return !other && zero && plain ? mark : 0; }
};

// The mark given by the columns read, by their own form, and else by the columns not read
// (the identifier's and those read as numbers left out), read over every line from pos: ','
// or '.', or 0 when none gives one or they disagree.
char mark_by_form_or_columns_not_read(RunState& rs, int unit, long pos, TextLines lines,
                                      bool tabs, std::size_t heading_cells, int identifier,
                                      const std::vector<bool>& numbers, MarkWitness* witness,
                                      RowBudget rows) {
  std::vector<ColumnWitness> columns;
  std::vector<ReadForm> forms;
  MarkEvidence spaced;  // the cells read: groups by a mark that only groups
  MarkCell spaced_cell, grouped_comma_cell, grouped_point_cell;
  std::string line, plain_buf;
  TextCells cells;
  for (;;) {
    if (rows.spent()) break;
    const int status = table_line(rs, unit, pos, line, lines, tabs ? 1 : 0, heading_cells);
    if (status != 0 && line.empty()) break;
    rows.take(line);
    tab_text_cells(line, tabs, cells);
    if (columns.size() < cells.cells.size()) columns.resize(cells.cells.size());
    if (forms.size() < cells.cells.size()) forms.resize(cells.cells.size());
    for (std::size_t k = 0; k < cells.cells.size(); ++k) {
      if (static_cast<int>(k) == identifier) continue;
      const std::string_view cell = without_blanks(cells.cells[k]);
      if (cell.empty()) continue;
      auto at = [&](MarkCell& c) {
        c.column = static_cast<int>(k);
        c.line = lines.number;
        c.text = shown_cell(cell);
      };
      if (k < numbers.size() && numbers[k]) {
        const bool had = spaced.spaced, had_comma = spaced.grouped_comma,
                   had_point = spaced.grouped_point;
        mark_evidence(cell, spaced);
        if (spaced.spaced && !had) at(spaced_cell);
        if (spaced.grouped_comma && !had_comma) at(grouped_comma_cell);
        if (spaced.grouped_point && !had_point) at(grouped_point_cell);
        ReadForm& f = forms[k];
        std::string_view mantissa;
        bool exponent = false;
        const std::string_view t = without_blanks(typographic_plain(cell, plain_buf));
        if (!number_parts(t, mantissa, exponent) || exponent) continue;
        const std::size_t mark_at = mantissa.find_first_of(",.");
        if (mark_at == std::string_view::npos) {
          if (!f.plain) at(f.plain_cell);
          f.plain = true;
          continue;
        }
        const char mark = mantissa[mark_at];
        if (!grouped_digits(mantissa, mark) || mantissa.find_first_of(",.", mark_at + 1) != mantissa.npos ||
            (f.mark != 0 && f.mark != mark)) {
          f.other = true;
          continue;
        }
        f.mark = mark;
        if (mantissa.back() == '0' && !f.zero) {
          f.zero = true;
          at(f.zero_cell);
        }
        continue;
      }
      ColumnWitness& c = columns[k];
      if (!c.alive) continue;
      // A code such as 01.11 or 007.3: a leading zero before another digit.
      const std::size_t d = cell[0] == '-' || cell[0] == '+' ? 1 : 0;
      if (cell.size() > d + 1 && cell[d] == '0' && digit(cell[d + 1])) {
        c.alive = false;
        continue;
      }
      double v = 0;
      c.under_comma = c.under_comma && table_number(cell, DecimalMark::Comma, v) == CellRead::Number;
      c.under_point = c.under_point && table_number(cell, DecimalMark::Point, v) == CellRead::Number;
      if (!c.under_comma && !c.under_point) {
        c.alive = false;
        continue;
      }
      const DecimalMark had = c.shows.decided();
      mark_evidence(cell, c.shows);
      if (had != c.shows.decided()) {
        c.line = lines.number;
        c.cell = shown_cell(cell);
      }
    }
    if (status != 0) break;
  }
  // Cells that contradict each other are named, and no mark is decided.
  auto conflict = [&](MarkCell a, MarkCell b, bool with_spaced) {
    if (witness != nullptr) {
      for (MarkCell* c : {&a, &b, &spaced_cell})
        if (c->column >= 0)
          c->name = column_name(rs, witness->names_base, static_cast<std::size_t>(c->column),
                                heading_cells);
      witness->conflict_a = a;
      witness->conflict_b = b;
      if (with_spaced) witness->spaced = spaced_cell;
    }
    return 0;
  };
  // Beside a cell grouped by a mark that only groups, the file writes its point or comma as
  // the decimal mark: 1.180 and 2,350 then say two marks.
  if (spaced.spaced && spaced.grouped_comma && spaced.grouped_point)
    return conflict(grouped_point_cell, grouped_comma_cell, true);
  // The columns read, by their form: the mark that groups them, the other the decimal mark.
  char by_form = 0;
  std::size_t form_column = 0;
  for (std::size_t k = 0; k < forms.size(); ++k) {
    const char groups = forms[k].groups();
    if (groups == 0) continue;
    const char decimal = groups == ',' ? '.' : ',';
    if (by_form != 0 && by_form != decimal)
      return conflict(forms[form_column].zero_cell, forms[k].zero_cell, false);
    if (by_form == 0) by_form = decimal, form_column = k;
  }
  const DecimalMark by_spacing = spaced.decided();
  const char spacing = by_spacing == DecimalMark::Comma ? ',' : by_spacing == DecimalMark::Point ? '.' : 0;
  // A mark that only groups (a blank, a no-break space, an apostrophe) is a fact of the file,
  // the form a guess: 2,350 beside 1 180 is 2.35 (and beside 1.180 too it was refused above).
  const bool only_groups = spacing != 0 && !spaced.comma && !spaced.point && !spaced.indian;
  if (by_form != 0 && spacing != 0 && by_form != spacing) {
    if (!only_groups) return conflict(spaced_cell, forms[form_column].zero_cell, false);
    by_form = 0;
  }
  if (by_form != 0 || spacing != 0) {
    if (witness != nullptr) {
      witness->form_mark = by_form != 0 ? by_form : spacing;
      witness->spacing = by_form == 0;
      const MarkCell& shown = by_form != 0 ? forms[form_column].zero_cell : spaced_cell;
      witness->form_cell = shown;
      witness->form_cell.name = column_name(rs, witness->names_base, static_cast<std::size_t>(shown.column), heading_cells);
      if (by_form != 0) {
        witness->form_plain = forms[form_column].plain_cell;
        witness->form_plain.name = witness->form_cell.name;
      }
    }
    return by_form != 0 ? by_form : spacing;
  }
  char mark = 0;
  std::size_t by = 0;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const ColumnWitness& c = columns[k];
    const DecimalMark shows = c.shows.decided();
    if (!c.alive || (shows != DecimalMark::Comma && shows != DecimalMark::Point)) continue;
    const char shown = shows == DecimalMark::Comma ? ',' : '.';
    if (!(shown == ',' ? c.under_comma : c.under_point)) continue;
    if (mark != 0 && mark != shown) return 0;
    if (mark == 0) mark = shown, by = k;
  }
  if (mark != 0 && witness != nullptr) {
    witness->decided_mark = mark;
    witness->decided_by.column = static_cast<int>(by);
    witness->decided_by.line = columns[by].line;
    witness->decided_by.name = column_name(rs, witness->names_base, by, heading_cells);
    witness->decided_by.text = columns[by].cell;
  }
  return mark;
}

}  // namespace

DecimalMark file_decimal_mark(RunState& rs, int unit, long pos, TextLines lines, bool tabs,
                              std::size_t heading_cells, int identifier,
                              const std::vector<bool>& numbers, MarkWitness* witness,
                              long table_rows) {
  const RowBudget first_rows(table_rows);
  RowBudget rows = first_rows;
  const long first_pos = pos;
  const TextLines first_lines = lines;
  MarkEvidence evidence;
  std::string line;
  TextCells cells;
  auto note = [&](MarkCell& at, std::size_t k, std::string_view cell) {
    at.column = static_cast<int>(k);
    at.line = lines.number;
    at.name = column_name(rs, witness->names_base, k, heading_cells);
    at.text = shown_cell(cell);
  };
  for (;;) {
    // Only the lines that may hold a cell of the mark not yet seen are read.
    pass_lines_without(rs, unit, pos, lines,
                       evidence.point   ? std::string_view(",")
                       : evidence.comma ? std::string_view(".")
                                        : std::string_view(",."),
                       rows);
    if (rows.spent()) break;
    const int status = table_line(rs, unit, pos, line, lines, tabs ? 1 : 0, heading_cells);
    if (status != 0 && line.empty()) break;
    rows.take(line);
    // Once one decimal mark is seen, only cells holding the other mark can change the
    // decision: the lines without it are passed over in one sweep.
    const bool comma = std::memchr(line.data(), ',', line.size()) != nullptr;
    const bool point = std::memchr(line.data(), '.', line.size()) != nullptr;
    const bool wanted = evidence.point ? comma : evidence.comma ? point : comma || point;
    if (wanted) {
      tab_text_cells(line, tabs, cells);
      // Only the columns read as numbers, quoted (a save that quotes the numbers holding a
      // comma) or not, say how the numbers are written: the identifier column holds names,
      // and the other columns texts and codes such as 01.11 or 12.03.2024, which gnumeric
      // and R's write.table(quote = FALSE) write unquoted.
      const std::size_t read = std::min(cells.cells.size(), numbers.size());
      for (std::size_t k = 0; k < cells.cells.size(); ++k) {
        const std::string_view cell = cells.cells[k];
        if (static_cast<int>(k) == identifier ||
            cell.find_first_of(",.") == std::string_view::npos)
          continue;
        if (k >= read || !numbers[k]) {
          // A mark in a column not read is said only when the columns read give none.
          // Only a cell that holds a mark not yet met there is looked at.
          const bool want_comma = witness != nullptr && witness->other_comma.column < 0 &&
                                  cell.find(',') != std::string_view::npos;
          const bool want_point = witness != nullptr && witness->other_point.column < 0 &&
                                  cell.find('.') != std::string_view::npos;
          if (!evidence.comma && !evidence.point && (want_comma || want_point)) {
            MarkEvidence e;
            mark_evidence(cell, e);
            if (e.comma && witness->other_comma.column < 0) note(witness->other_comma, k, cell);
            if (e.point && witness->other_point.column < 0) note(witness->other_point, k, cell);
          }
          continue;
        }
        const bool had_comma = evidence.comma, had_point = evidence.point;
        mark_evidence(cell, evidence);
        if (witness != nullptr && evidence.comma && !had_comma) note(witness->comma, k, cell);
        if (witness != nullptr && evidence.point && !had_point) note(witness->point, k, cell);
      }
      if (evidence.comma && evidence.point) break;
    }
    if (status != 0) break;
  }
  const DecimalMark mark = evidence.decided();
  if (mark != DecimalMark::Undecided) return mark;
  // Counts such as 1.180 alone in the columns read: the columns not read may say, read again
  // over every line (a text in a line without a mark rules its column out).
  switch (mark_by_form_or_columns_not_read(rs, unit, first_pos, first_lines, tabs, heading_cells,
                                           identifier, numbers, witness, first_rows)) {
    case ',': return DecimalMark::Comma;
    case '.': return DecimalMark::Point;
    default: return mark;
  }
}

std::string mark_by_other_column_note(const MarkWitness& witness, const std::string& file) {
  const std::string marks = std::string(witness.form_mark == ',' ? "la virgule" : "le point") +
                            " est la marque decimale, l'autre separe les milliers";
  if (witness.form_mark != 0 && witness.spacing)
    return "ATTENTION: aucune colonne lue comme nombres du fichier " + file +
           " ne donne la marque decimale, mais la colonne " + witness.form_cell.name +
           " groupe ses chiffres par un signe qui n'est jamais decimal (" +
           witness.form_cell.text + " a la ligne " + std::to_string(witness.form_cell.line) +
           "): " + marks;
  if (witness.form_mark != 0)
    return "ATTENTION: aucune colonne lue comme nombres du fichier " + file +
           " ne donne la marque decimale, mais la colonne " + witness.form_cell.name +
           " a la forme de nombres avec separateur de milliers (" + witness.form_cell.text +
           " a la ligne " + std::to_string(witness.form_cell.line) + ", " +
           witness.form_plain.text + " sans separateur a la ligne " +
           std::to_string(witness.form_plain.line) + "): " + marks;
  if (witness.decided_mark == 0) return std::string();
  return "ATTENTION: aucune colonne lue comme nombres du fichier " + file +
         " ne donne la marque decimale; la colonne " + witness.decided_by.name +
         ", non lue, la donne (" + witness.decided_by.text + " a la ligne " +
         std::to_string(witness.decided_by.line) + "): " +
         (witness.decided_mark == ',' ? "la virgule" : "le point") +
         " est la marque decimale, l'autre separe les milliers";
}

CellRead table_number(std::string_view cell, DecimalMark mark, double& value) {
  std::string plain_cell;
  cell = typographic_plain(cell, plain_cell);
  auto read = [&value](std::string_view text) {
    return cell_number(text, value) ? CellRead::Number : CellRead::NotNumber;
  };
  if (mark == DecimalMark::Either) return read(cell);
  if (mark == DecimalMark::Undecided || mark == DecimalMark::Both) {
    if (cell.find_first_of(",.") == std::string_view::npos) return read(cell);
    MarkEvidence e;
    mark_evidence(cell, e);
    // In a file that writes both marks, a mark is decimal wherever it stands: a cell with
    // both (1,180.00 in a sheet of decimal commas) is no number.
    return e.grouped ? CellRead::Grouped : read(cell);
  }
  const char group = mark == DecimalMark::Comma ? '.' : ',';
  if (std::memchr(cell.data(), group, cell.size()) == nullptr) return read(cell);
  // The thousands separators taken out of a whole part grouped by threes (or the Indian way).
  const std::string_view t = without_blanks(cell);
  std::string_view mantissa;
  bool exponent = false;
  if (!number_parts(t, mantissa, exponent)) return read(cell);
  const std::size_t decimal = mantissa.find(group == '.' ? ',' : '.');
  const std::string_view whole = mantissa.substr(0, decimal);
  if (!grouped_whole(whole, group)) return read(cell);
  const std::size_t from = static_cast<std::size_t>(mantissa.data() - t.data());
  std::string plain(t.substr(0, from));
  for (char c : whole)
    if (c != group) plain.push_back(c);
  plain += t.substr(from + whole.size());
  return read(plain);
}

namespace {

// The common cell under the file's mark, the one reading of the row reader and of the reading
// ahead: its digits as a signed integer and the power of ten that divides it (plain_parts).
// A mark that may group thousands under the file's decimal mark is left to the general
// reading, and so is a cell such as 1.180 in a file that writes both marks.
bool plain_cell(std::string_view cell, DecimalMark mark, double& digits, double& scale) {
  if (mark == DecimalMark::Both && (thousands_look(cell, ',') || thousands_look(cell, '.')))
    return false;
  const bool either = mark == DecimalMark::Either || mark == DecimalMark::Both;
  return plain_parts(cell, digits, scale, either || mark == DecimalMark::Point,
                     either || mark == DecimalMark::Comma);
}

}  // namespace

bool plain_table_number(std::string_view cell, DecimalMark mark, double& value) {
  double digits = 0.0, scale = 1.0;
  if (!plain_cell(cell, mark, digits, scale)) return false;
  value = digits / scale;
  return true;
}

bool plain_row(std::string_view line, std::size_t heading, std::span<const int> columns,
               DecimalMark mark, double* values, std::string_view& ident,
               std::vector<std::uint32_t>& bounds, std::vector<double>& scales) {
  constexpr std::size_t kLongest = 24;  // the row reader's longest number cell
  const char* const text = line.data();
  const std::size_t size = line.size();
  // One sweep for the tabs, and for what makes the line another reader's: a quote, or a
  // byte below the blank but the tab.
  bounds.clear();
  std::size_t k = 0;
  for (; k + 16 <= size; k += 16) {
    const unsigned tabs = lanes::bytes_equal(text + k, '\t');
    const unsigned other =
        (lanes::bytes_below(text + k, ' ') & ~tabs) | lanes::bytes_equal(text + k, '"');
    if (other != 0) return false;
    for (unsigned mask = tabs; mask != 0; mask &= mask - 1)
      bounds.push_back(
          static_cast<std::uint32_t>(k + static_cast<std::size_t>(__builtin_ctz(mask))));
  }
  for (; k < size; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c == '\t')
      bounds.push_back(static_cast<std::uint32_t>(k));
    else if (c < ' ' || c == '"')
      return false;
  }
  if (bounds.size() + 1 != heading) return false;
  bounds.push_back(static_cast<std::uint32_t>(size));
  auto cell = [&](int column) {
    const std::size_t c = static_cast<std::size_t>(column - 1);
    std::size_t first = c == 0 ? 0 : bounds[c - 1] + 1, last = bounds[c];
    while (first < last && text[first] == ' ') ++first;
    while (last > first && text[last - 1] == ' ') --last;
    return std::string_view(text + first, last - first);
  };
  ident = cell(columns[0]);
  // The cells' integers first, then the divisions together, which then overlap. A cell such
  // as 1,180 under another mark than the point is left to the row reader, whose listing says
  // how it was read.
  const std::size_t width = columns.size() - 1;
  scales.resize(width);
  for (std::size_t j = 0; j < width; ++j) {
    const std::string_view t = cell(columns[j + 1]);
    if (t.empty() || t.size() > kLongest || !plain_cell(t, mark, values[j], scales[j]) ||
        (mark != DecimalMark::Point && thousands_look(t)))
      return false;
  }
  for (std::size_t j = 0; j < width; ++j) values[j] /= scales[j];
  return true;
}

std::string grouped_message(std::string_view variable, long line, const std::string& file,
                            std::string_view cell, DecimalMark mark, const MarkWitness* witness) {
  auto at = [](const MarkCell& c) {
    return c.text + " a la ligne " + std::to_string(c.line) + ", colonne " + c.name;
  };
  std::string why;
  if (mark == DecimalMark::Both && witness != nullptr && witness->comma.column >= 0 &&
      witness->point.column >= 0) {
    why = "le fichier ecrit les deux marques decimales (" + at(witness->point) + "; " +
          at(witness->comma) +
          "): enregistrez les nombres sans separateur de milliers, ou avec une seule marque "
          "decimale";
  } else if (witness != nullptr && witness->conflict_a.column >= 0 &&
             witness->conflict_b.column >= 0) {
    why = "des cellules du fichier se contredisent (" + at(witness->conflict_a) + "; " +
          at(witness->conflict_b) + ")";
    if (witness->spaced.column >= 0)
      why += ": a cote de " + visible_cell(witness->spaced.text) + " a la ligne " +
             std::to_string(witness->spaced.line) + ", colonne " + witness->spaced.name +
             ", groupee par un signe qui n'est jamais decimal, chacune serait un nombre decimal";
    why += ": enregistrez les nombres sans separateur de milliers, ou avec une seule forme";
  } else if (witness != nullptr &&
             (witness->other_comma.column >= 0 || witness->other_point.column >= 0)) {
    std::string cells;
    for (const MarkCell* c : {&witness->other_point, &witness->other_comma})
      if (c->column >= 0) cells += (cells.empty() ? "" : "; ") + at(*c);
    why = "aucune colonne lue comme nombres ne donne la marque decimale, seules des colonnes "
          "non lues en montrent une (" +
          cells +
          "): enregistrez les nombres sans separateur de milliers, ou lisez aussi une colonne "
          "de nombres qui la donne";
  } else {
    why =
        "aucune cellule du fichier ne donne la marque decimale: enregistrez les nombres sans "
        "separateur de milliers, ou avec un autre nombre de decimales";
  }
  return "variable " + std::string(variable) + ", ligne " + std::to_string(line) + " du fichier " +
         file + ": " + std::string(without_blanks(cell)) +
         " peut etre une valeur a trois decimales ou un nombre avec separateur de milliers, " + why;
}

std::string visible_cell(std::string_view cell) {
  const bool utf8 = rt::is_utf8(cell);
  std::string out;
  char hex[16];
  for (std::size_t k = 0; k < cell.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(cell[k]);
    const std::string_view rest = cell.substr(k);
    if (utf8 && (rest.starts_with("\xC2\xA0") || rest.starts_with("\xE2\x80\xAF") ||
                 rest.starts_with("\xE2\x80\x87") || rest.starts_with("\xE2\x80\x89"))) {
      const unsigned point = c == 0xC2 ? 0xA0 : 0x2000 + (static_cast<unsigned char>(cell[k + 2]) & 0x3F);
      std::snprintf(hex, sizeof hex, "<U+%04X>", point);
      out += hex;
      k += c == 0xC2 ? 1 : 2;
    } else if (c < ' ' || c == 0x7F || (!utf8 && c >= 0x80)) {
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string unreadable_cause(std::string_view cell, DecimalMark mark, const MarkWitness* witness) {
  if (mark != DecimalMark::Comma) return std::string();
  std::string plain_cell;
  const std::string_view t = without_blanks(typographic_plain(cell, plain_cell));
  std::string_view mantissa;
  bool exponent = false;
  if (!number_parts(t, mantissa, exponent) || exponent) return std::string();
  const std::string_view whole = mantissa.substr(0, mantissa.find('.'));
  if (whole.size() != mantissa.size() && mantissa.find('.', whole.size() + 1) != mantissa.npos)
    return std::string();
  if (!indian_digits(whole)) return std::string();
  std::string where;
  if (witness != nullptr) {
    const MarkCell& c = witness->comma.column >= 0 ? witness->comma : witness->decided_by;
    if (c.column >= 0)
      where = " (" + c.text + " a la ligne " + std::to_string(c.line) + ", colonne " + c.name + ")";
  }
  return "ses virgules groupent les chiffres a l'indienne, mais la virgule est la marque decimale du fichier" +
         where + ": enregistrez les nombres sans separateur de milliers";
}

std::string decimal_comma_message(std::string_view variable, long line, const std::string& file,
                                  std::string_view cell, double value) {
  char shown[32];
  const auto [end, ec] = std::to_chars(shown, shown + sizeof shown, value);
  const std::string number = ec == std::errc() ? std::string(shown, end) : std::string();
  std::size_t b = cell.find_first_not_of(' ');
  const std::string_view text = cell.substr(b == std::string_view::npos ? 0 : b);
  return "ATTENTION: variable " + std::string(variable) + ", ligne " + std::to_string(line) +
         " du fichier " + file + ": " +
         std::string(text.substr(0, text.find_last_not_of(' ') + 1)) + " lu " + number +
         " (la virgule est la marque decimale)";
}

std::vector<std::string> heading_notes(const std::string& file, long line,
                                       const std::vector<std::string>& cells, bool tabs,
                                       std::size_t first_row) {
  constexpr std::size_t shown = 6, shown_bytes = 16;
  std::vector<std::string> notes;
  const std::string where =
      "l'en-tete (ligne " + std::to_string(line) + " du fichier " + file + ")";
  std::size_t filled = 0;
  for (const std::string& c : cells)
    if (c.find_first_not_of(' ') != std::string::npos) ++filled;
  if (filled == 0) {
    notes.push_back(where + " est vide");
    return notes;
  }
  std::string held = where + " contient " + std::to_string(cells.size()) +
                     (cells.size() == 1 ? " cellule:" : " cellules:");
  for (std::size_t k = 0; k < cells.size() && k < shown; ++k) {
    const std::string text = clean_name(cells[k]);
    held += " [" + text.substr(0, rt::cut_length(text, shown_bytes)) + "]";
  }
  if (cells.size() > shown) held += " ...";
  notes.push_back(held);
  if (!tabs)
    notes.push_back(
        "l'en-tete ne contient aucune tabulation: ses noms ne sont separes que par "
        "des blancs (enregistrez le fichier en texte a tabulations)");
  if (filled == 1 && first_row > 1)
    notes.push_back(
        "sa seule cellule remplie ressemble a un titre au-dessus de l'en-tete: "
        "le tableau doit commencer a la ligne de ses noms");
  return notes;
}

std::string encoding_note(std::string_view name, rt::TextCode heading, const std::string& file,
                          rt::CodePage page) {
  // The name's own code from its whole characters: a one-byte name whose last byte could
  // begin a UTF-8 character is no UTF-8.
  const rt::TextCode code = rt::text_code(name);
  if (code == rt::TextCode::Ascii || heading == rt::TextCode::Ascii || code == heading)
    return std::string();
  return "les octets de l'en-tete du fichier " + file +
         " ne sont pas dans le codage du protocole (fichier " + rt::code_words(heading, page) +
         ", protocole " + rt::code_words(code) + "): enregistrez-les dans le meme codage";
}

std::string same_cut_message(std::string_view what, std::string_view place, std::string_view first,
                             long first_at, std::string_view second, long second_at,
                             std::string_view kept, std::string_view bytes_kept) {
  const std::string at = " (" + std::string(place) + " ";
  return "ATTENTION: " + std::string(what) + " " + std::string(first) + at +
         std::to_string(first_at) + ") et " + std::string(second) + at + std::to_string(second_at) +
         ") deviennent un seul: " + std::string(kept) + " (" + std::string(bytes_kept) +
         " octets gardes)";
}

std::string SameCutNotes::add(std::string_view whole, const std::string& kept, long place,
                             std::string_view place_word,
                             const std::function<std::string()>& overflow,
                             std::string_view bytes_kept) {
  constexpr int kNotes = 10;
  if (notes > kNotes) return std::string();
  const std::size_t last = whole.find_last_not_of(' ');
  whole = whole.substr(0, last == std::string_view::npos ? 0 : last + 1);
  const auto [at, added] = seen.try_emplace(kept, std::string(whole), place);
  if (added || at->second.first == whole) return std::string();
  if (++notes > kNotes) return overflow();
  std::string line = same_cut_message("les identificateurs", place_word, at->second.first,
                                      at->second.second, whole, place, trimmed(kept), bytes_kept);
  // The text last said is the one the next identifiers are compared with.
  at->second = {std::string(whole), place};
  return line;
}

std::string cell_count_message(long line, std::size_t cells, int heading, const std::string& file,
                               bool open_quote, bool tabs) {
  std::string m = "ligne " + std::to_string(line) + " du fichier " + file + ": " +
                  std::to_string(cells) + " colonnes, l'en-tete en a " + std::to_string(heading);
  if (open_quote)
    return m + ": un guillemet n'est pas ferme sur la ligne (texte coupe par une fin de ligne)";
  m += ": ligne refusee (les colonnes seraient decalees)";
  if (!tabs)
    m += "; l'en-tete ne contient aucune tabulation: enregistrez le fichier en texte a tabulations";
  return m;
}

bool row_names_shape(std::size_t heading_cells, std::size_t first_row_cells) {
  return heading_cells > 0 && first_row_cells == heading_cells + 1;
}

}  // namespace exchange
