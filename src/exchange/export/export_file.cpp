// The byte writer of the export file, the portable numbers and strings, and the table rows.
#include <cmath>
#include <cstddef>
#include <string>

#include "exchange/export/export_file.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace zvsxpt {

namespace {

constexpr int kLine = 80;
const char kDigits30[] = "0123456789ABCDEFGHIJKLMNOPQRST";

void put_byte(ExportFile& out, char c) {
  ++out.pos;
  const std::byte b = static_cast<std::byte>(static_cast<unsigned char>(c));
  int st = out.rs->units.write_direct(out.unit, out.pos, std::span<const std::byte>(&b, 1));
  if (st != 0 && out.write_error == 0) out.write_error = st;
}

std::string digits30(unsigned long long v) {
  std::string s;
  do {
    s.insert(s.begin(), kDigits30[v % 30]);
    v /= 30;
  } while (v != 0);
  return s;
}

long double pow30(int k) { return std::pow(30.0L, static_cast<long double>(k)); }

}  // namespace

void ECRFDL(ExportFile& out) {
  for (char c : out.eol) put_byte(out, c);
  out.column = 0;
}

void ECROCT(ExportFile& out, std::string_view buf) {
  for (char c : buf) {
    if (out.wrap && out.column == kLine) ECRFDL(out);
    put_byte(out, c);
    ++out.column;
  }
}

std::string portable_number(double x) {
  std::string text;
  if (x < 0) {
    text += '-';
    x = -x;
  }
  if (x == 0) return text + "0/";
  const long double lx = x;
  // 30^E <= x < 30^(E+1)
  int E = static_cast<int>(std::floor(std::log(lx) / std::log(30.0L)));
  while (E > -400 && pow30(E) > lx) --E;
  while (E < 400 && pow30(E + 1) <= lx) ++E;
  // The fewest significant digits (at most 12, which always suffice) that read back as x.
  unsigned long long M = 0;
  int p = 0;
  for (int n = 1; n <= 12; ++n) {
    p = E - n + 1;
    const long double scaled = p <= 0 ? lx * pow30(-p) : lx / pow30(p);
    M = static_cast<unsigned long long>(std::llround(scaled));
    const long double back =
        p >= 0 ? static_cast<long double>(M) * pow30(p) : static_cast<long double>(M) / pow30(-p);
    if (static_cast<double>(back) == x) break;
  }
  while (M != 0 && M % 30 == 0) M /= 30, ++p;
  const std::string s = digits30(M);
  const int L = static_cast<int>(s.size());
  if (x >= 2147483648.0 || x < 1.0 / 810000.0) {
    // Exponent form: the digits, then the power of 30 that scales them.
    text += s;
    text += p >= 0 ? '+' : '-';
    text += digits30(static_cast<unsigned long long>(p >= 0 ? p : -p));
    return text + "/";
  }
  if (p >= 0) return text + s + std::string(static_cast<std::size_t>(p), '0') + "/";
  if (L > -p) return text + s.substr(0, L + p) + "." + s.substr(L + p) + "/";
  return text + "0." + std::string(static_cast<std::size_t>(-p - L), '0') + s + "/";
}

void ECRNUM(ExportFile& out, double x) { ECROCT(out, portable_number(x)); }

void ECRCHA(ExportFile& out, std::string_view s) {
  const std::size_t last = s.find_last_not_of(' ');
  const std::string_view kept = last == std::string_view::npos ? " " : s.substr(0, last + 1);
  ECROCT(out, digits30(kept.size()) + "/");
  ECROCT(out, kept);
}

namespace {

// A text field whose width ended inside a UTF-8 character (the record's next byte goes on
// with it) loses that character's first bytes, blanks in their place.
void drop_cut_character(std::string& field, std::string_view record, rt::Format::TextField at) {
  const std::size_t w = at.width;
  if (w == 0 || w > field.size() || at.column + w >= record.size() ||
      record.compare(at.column, w, field, 0, w) != 0)
    return;
  const unsigned char next = static_cast<unsigned char>(record[at.column + w]);
  if ((next & 0xC0) != 0x80) return;
  std::size_t k = w;
  while (k > 0 && w - k < 3 && (static_cast<unsigned char>(field[k - 1]) & 0xC0) == 0x80) --k;
  if (k == 0) return;
  const std::size_t length =
      static_cast<std::size_t>(rt::utf8_sequence_length(static_cast<unsigned char>(field[k - 1])));
  if (length > w - (k - 1)) field.replace(k - 1, w - (k - 1), w - (k - 1), ' ');
}

}  // namespace

int read_row(RunState& rs, const Layout& t, RowShape shape, Row& row, std::string& buffer) {
  const bool identified = shape == RowShape::Transport || t.partition;
  Row::TextReading& reading = row.reading;
  if (!reading.known) {
    // A text field is read whole, then kept from its start and cut where its slot ends, before
    // a character that would not fit (an A edit wider than its variable would keep the end).
    // An A edit without a width takes its variable's: the slot's own then.
    const int slot = identified ? 4 : 8;
    reading.width = t.format.has_bare_text_edit() ? slot : 256;
    reading.places =
        t.format.leading_text_fields(identified ? 1 : static_cast<std::size_t>(t.T), reading.width);
    reading.known = true;
  }
  const int wide = reading.width;
  std::vector<rt::InItem> items;
  std::vector<std::string> fields;
  if (identified) {
    const int n = shape == RowShape::Transport ? t.N : t.P;
    items.reserve(static_cast<std::size_t>(n) + 1);
    fields.assign(1, std::string());
    items.emplace_back(fields[0], wide);
    if (t.partition) {
      row.classes.assign(static_cast<std::size_t>(n), 0);
      for (int& c : row.classes) items.emplace_back(c);
    } else {
      row.values.assign(static_cast<std::size_t>(n), 0.0);
      for (double& v : row.values) items.emplace_back(v);
    }
  } else {
    fields.assign(static_cast<std::size_t>(t.T), std::string());
    row.values.assign(static_cast<std::size_t>(t.F), 0.0);
    items.reserve(static_cast<std::size_t>(t.T + t.F));
    for (std::string& s : fields) items.emplace_back(s, wide);
    for (double& v : row.values) items.emplace_back(v);
  }
  int st = rt::read_unit(rs.units, t.table_unit, t.format, items, buffer);
  if (st == 0) {
    const std::vector<rt::Format::TextField>& places = reading.places;
    for (std::size_t k = 0; k < places.size(); ++k) drop_cut_character(fields[k], buffer, places[k]);
  }
  if (identified) {
    row.ident = rt::cut_text(fields[0], 4);
  } else {
    row.texts.resize(fields.size());
    for (std::size_t k = 0; k < fields.size(); ++k) row.texts[k] = rt::cut_text(fields[k], 8);
  }
  if (st == 0 && t.partition) {
    // The identifier stands as the first text variable, the class numbers as values.
    row.texts.assign(1, row.ident + "    ");
    if (shape == RowShape::Transport) {
      row.values.assign(row.classes.begin(), row.classes.end());
    }
  }
  return st;
}

void row_error(RunState& rs, int status, int phase) {
  rt::write_free(rs.units, rs.unites.IIMPR, {"erreur de lecture: ", status, " en phase:", phase});
}

}  // namespace zvsxpt
