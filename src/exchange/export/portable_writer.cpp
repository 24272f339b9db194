// The portable file (header, dictionary and cases in base 30, lines of 80 characters) and the
// tab-separated spreadsheet text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "exchange/export/export_file.h"
#include "monitor/progstart.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace zvsxpt {

namespace {

constexpr int kLine = 80;

// The 455 bytes before the signature: the two title blocks, the two filler blocks and the
// character table, entries 0 to 254.
std::string portable_header() {
  static const unsigned char ebcdic_title[] = {193, 226, 195, 201, 201, 64,  226, 215, 226, 226,
                                               64,  215, 214, 217, 227, 64,  198, 201, 211, 197};
  static const unsigned char upper_table[128] = {
      46,  60,  40,  43,  48,  38,  91,  93,  33,  36,  42,  41,  59,  94,  45,  47,
      124, 44,  37,  95,  62,  63,  96,  58,  35,  64,  39,  61,  34,  48,  48,  241,
      48,  248, 48,  126, 196, 192, 218, 48,  48,  251, 253, 252, 48,  48,  48,  48,
      48,  48,  217, 191, 48,  48,  48,  48,  48,  123, 125, 92,  189, 48,  183, 181,
      182, 199, 142, 143, 48,  128, 212, 144, 210, 211, 222, 214, 215, 216, 209, 165,
      227, 224, 226, 229, 153, 157, 235, 233, 234, 154, 237, 232, 225, 133, 160, 131,
      198, 132, 134, 145, 135, 138, 130, 136, 137, 141, 161, 140, 139, 208, 164, 149,
      162, 147, 228, 148, 155, 151, 163, 150, 129, 236, 152, 231, 173, 168, 174, 175};
  std::string h(reinterpret_cast<const char*>(ebcdic_title), sizeof ebcdic_title);
  h += std::string(20, static_cast<char>(64));
  h += "ASCII SPSS PORT FILE" + std::string(20, ' ');
  h += "00000-0000-0000-0000" + std::string(20, '-');
  h += "!3#))0303300/240&),%" + std::string(20, '0');
  h += "0200002'220'&)3000#" + std::string(21, '0');
  h += std::string(64, '0');
  h += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ";
  h.append(reinterpret_cast<const char*>(upper_table), sizeof upper_table);
  return h;
}

std::string digits(int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

std::string name_of(const Layout& t, int i) {
  std::string n = i < static_cast<int>(t.names.size()) ? t.names[static_cast<std::size_t>(i)] : "";
  n.resize(8, ' ');
  return n;
}

// The longest value of each text variable, so that no value exceeds its declared width.
int text_widths(RunState& rs, const Layout& t, std::vector<int>& widths) {
  widths.assign(static_cast<std::size_t>(t.T), 6);
  Row row;
  std::string buffer;
  int status = 0;
  while ((status = read_row(rs, t, RowShape::Variables, row, buffer)) == 0) {
    for (int i = 0; i < t.T; ++i) {
      const std::size_t last = row.texts[static_cast<std::size_t>(i)].find_last_not_of(' ');
      const int n = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
      widths[static_cast<std::size_t>(i)] = std::max(widths[static_cast<std::size_t>(i)], n);
    }
  }
  rs.units.rewind(t.table_unit);
  return status;
}

}  // namespace

int write_portable(ExportFile& out, const Layout& t) {
  RunState& rs = *out.rs;
  out.wrap = true;
  std::vector<int> widths;
  text_widths(rs, t, widths);
  ECROCT(out, portable_header());
  ECROCT(out, "0SPSSPORTA");
  int day, month, year, hour, minute, second, hundredths;
  HEUDAT(day, month, year, hour, minute, second, hundredths);
  ECROCT(out, "8/" + digits(year, 4) + digits(month, 2) + digits(day, 2));
  ECROCT(out, "6/" + digits(hour, 2) + digits(minute, 2) + digits(second, 2));
  ECROCT(out, "1");
  ECRCHA(out, out.product);
  ECROCT(out, "2");
  ECRCHA(out, out.author);
  const int nvar = t.T + t.P + t.F;
  ECROCT(out, "4");
  ECRNUM(out, nvar);
  ECROCT(out, "5");
  ECROCT(out, "9/");
  for (int i = 0; i < nvar; ++i) {
    const bool text = i < t.T;
    ECROCT(out, "7");
    ECRNUM(out, text ? widths[static_cast<std::size_t>(i)] : 0);
    ECRCHA(out, name_of(t, i));
    const int kind = text ? 1 : 5;
    for (int v : {kind, 8, 4, kind, 8, 2}) ECRNUM(out, v);
  }
  rt::write_free(rs.units, rs.unites.IIMPR, {"lecture des individus"});
  ECROCT(out, "F");

  Row row;
  std::string buffer;
  int status = 0;
  while ((status = read_row(rs, t, RowShape::Variables, row, buffer)) == 0) {
    for (int i = 0; i < t.T; ++i) {
      // Written at the declared width: a shorter string would leave readers a tail unfilled.
      std::string s = row.texts[static_cast<std::size_t>(i)];
      s.resize(static_cast<std::size_t>(widths[static_cast<std::size_t>(i)]), ' ');
      ECROCT(out, portable_number(static_cast<double>(s.size())));
      ECROCT(out, s);
    }
    for (int c : row.classes) ECRNUM(out, c);
    for (double v : row.values) ECRNUM(out, v);
  }
  // "Z" up to the end of the line, or a whole line of them when the last one is full.
  ECROCT(out, std::string(static_cast<std::size_t>(kLine - out.column % kLine), 'Z'));
  if (status == rt::IOSTAT_END) return 0;
  row_error(rs, status, t.partition ? 15 : 16);
  return status;
}

// E10.4 drops the letter of an exponent of three digits (0.1000-299): other software reads
// that as text. The letter is put back, the field growing by one.
static std::string with_exponent_letter(std::string field) {
  if (field.find('E') != std::string::npos) return field;
  const std::size_t sign = field.find_last_of("+-");
  if (sign != std::string::npos && sign > 0 && field[sign - 1] >= '0' && field[sign - 1] <= '9')
    field.insert(sign, "E");
  // The largest numbers round past the largest double at four digits: the fourth is cut
  // instead, so that the text stays a number.
  if (std::isinf(std::strtod(field.c_str(), nullptr))) {
    const std::size_t point = field.find('.');
    if (point != std::string::npos && field.size() >= point + 5) field.replace(point + 1, 4, "1797");
  }
  return field;
}

int write_spreadsheet(ExportFile& out, const Layout& t) {
  RunState& rs = *out.rs;
  out.wrap = false;
  const int nvar = t.T + t.P + t.F;
  std::string line;
  for (int i = 0; i < nvar; ++i) line += name_of(t, i) + "\t";
  ECROCT(out, line + "\r\n");
  static const rt::Format e10 = rt::Format::parse("(E10.4)");
  Row row;
  std::string buffer;
  int status = 0;
  while ((status = read_row(rs, t, RowShape::Variables, row, buffer)) == 0) {
    line.clear();
    // The whole slot: its first four characters and four blanks when the value is short.
    for (const std::string& s : row.texts) line += s + "\t";
    for (int c : row.classes) line += rt::int_field(c, 4) + "\t";
    for (std::size_t k = 0; k < row.values.size(); ++k) {
      line += with_exponent_letter(rt::write_text(e10, {row.values[k]})) + "  ";
      if (k + 1 < row.values.size()) line += "\t";
    }
    ECROCT(out, line);
    ECRFDL(out);
  }
  if (status == rt::IOSTAT_END) return 0;
  row_error(rs, status, t.partition ? 12 : 13);
  return status;
}

}  // namespace zvsxpt
