// The portable file (header, dictionary and cases in base 30, lines of 80 characters) and the
// tab-separated spreadsheet text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/export/export_file.h"
#include "monitor/progstart.h"
#include "runtime/text.h"
#include "runtime/unicode.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace zvsxpt {

namespace {

constexpr int kLine = 80;

// The 455 bytes before the signature: the two title blocks, the two filler blocks and the
// character table, entries 0 to 254.
std::string portable_header() {
  static const unsigned char ebcdic_title[] = {193, 226, 195, 201, 201, 64, 226, 215, 226, 226,
                                               64,  215, 214, 217, 227, 64, 198, 201, 211, 197};
  static const unsigned char upper_table[128] = {
      46,  60,  40,  43,  48,  38,  91,  93,  33,  36,  42,  41,  59,  94,  45,  47,  124, 44,  37,
      95,  62,  63,  96,  58,  35,  64,  39,  61,  34,  48,  48,  241, 48,  248, 48,  126, 196, 192,
      218, 48,  48,  251, 253, 252, 48,  48,  48,  48,  48,  48,  217, 191, 48,  48,  48,  48,  48,
      123, 125, 92,  189, 48,  183, 181, 182, 199, 142, 143, 48,  128, 212, 144, 210, 211, 222, 214,
      215, 216, 209, 165, 227, 224, 226, 229, 153, 157, 235, 233, 234, 154, 237, 232, 225, 133, 160,
      131, 198, 132, 134, 145, 135, 138, 130, 136, 137, 141, 161, 140, 139, 208, 164, 149, 162, 147,
      228, 148, 155, 151, 163, 150, 129, 236, 152, 231, 173, 168, 174, 175};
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
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

std::string name_of(const Layout& t, int i) {
  return i < static_cast<int>(t.names.size()) ? t.names[static_cast<std::size_t>(i)] : "";
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

namespace {

// The bytes of the first `count` characters of text, a combining accent counted with the
// letter before it (Tempe + U+0301 is five characters, as Tempé is).
std::size_t letters_length(std::string_view text, std::size_t count) {
  if (rt::text_code(text) != rt::TextCode::Utf8) return rt::characters_length(text, count);
  std::size_t k = 0;
  for (std::size_t i = 0; i < count && k < text.size(); ++i) {
    k += static_cast<std::size_t>(rt::utf8_sequence_length(static_cast<unsigned char>(text[k])));
    while (rt::combining_at(text, k)) k += 2;
  }
  return k;
}

}  // namespace

std::string given_name(std::string_view name) {
  const std::size_t last = name.find_last_not_of(' ');
  const std::string_view kept = last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
  return std::string(kept.substr(0, letters_length(kept, 8)));
}

std::string name_label(std::string_view name) {
  const std::string given = given_name(name);
  const std::string ascii = rt::ascii_transliteration(given);
  // Only a name of letters beyond ASCII that kept none: 1990 or _ are as the user wrote them.
  const bool beyond = std::any_of(given.begin(), given.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (!beyond || std::any_of(ascii.begin(), ascii.end(), is_letter)) return std::string();
  const std::size_t last = name.find_last_not_of(' ');
  return rt::cut_text(name.substr(0, last + 1), std::min<std::size_t>(last + 1, 40));
}

std::string form_name(std::string_view name, NameForm form, int variable) {
  static const char* const kReserved[] = {"ALL", "AND", "BY",  "EQ", "GE", "GT",  "LE",
                                          "LT",  "NE",  "NOT", "OR", "TO", "WITH"};
  const std::string given = given_name(name);
  if (form == NameForm::Text) return given;
  const std::string ascii = rt::ascii_transliteration(given);
  const bool portable = form == NameForm::Portable;
  // A portable name begins with a letter: what comes before its first letter is dropped
  // (_NOM is NOM).
  std::size_t first = 0;
  if (portable)
    while (first < ascii.size() && !is_letter(ascii[first])) ++first;
  std::string out = ascii.substr(first);
  for (char& c : out) {
    const bool kept =
        is_letter(c) || (c >= '0' && c <= '9') || c == '_' || (portable && c == '.');
    if (!kept) c = '_';
  }
  if (portable)
    while (!out.empty() && out.back() == '.') out.pop_back();
  if (!portable && !out.empty() && out[0] >= '0' && out[0] <= '9') out.insert(0, "_");
  if (out.empty()) out = "V" + std::to_string(variable);
  out.resize(std::min<std::size_t>(out.size(), 8));
  if (portable)
    for (const char* word : kReserved)
      if (upper(out) == word) out += '_';
  return out;
}

std::vector<std::string> portable_names(const Layout& t, std::vector<int>* clashes) {
  const int nvar = t.T + t.P + t.F;
  std::vector<std::string> names;
  for (int i = 0; i < nvar; ++i) names.push_back(form_name(name_of(t, i), NameForm::Portable, i + 1));
  // Two variables never share a name.
  return unique_names(std::move(names), clashes);
}

namespace {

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
  // The names in the portable form, made so by the program.
  const std::vector<std::string>& names = t.names;
  for (int i = 0; i < nvar; ++i) {
    const bool text = i < t.T;
    ECROCT(out, "7");
    ECRNUM(out, text ? widths[static_cast<std::size_t>(i)] : 0);
    ECRCHA(out, names[static_cast<std::size_t>(i)]);
    // A text is shown at its own width, with no decimals: A8.4 is no format of a text.
    const int w = text ? widths[static_cast<std::size_t>(i)] : 0;
    const std::array<int, 6> formats =
        text ? std::array<int, 6>{1, w, 0, 1, w, 0} : std::array<int, 6>{5, 8, 4, 5, 8, 2};
    for (int v : formats) ECRNUM(out, v);
    // A name that kept no letter of its own is its variable's label.
    const std::size_t v = static_cast<std::size_t>(i);
    if (v < t.labels.size() && !t.labels[v].empty()) {
      ECROCT(out, "C");
      ECRCHA(out, t.labels[v]);
    }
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

// A value in the E edit of the record output with the fewest fraction digits, four at least,
// that read back as the value itself. The edit drops the letter of an exponent of three digits
// (0.1000-299), which other software reads as text: the letter is put back.
static std::string tab_text_number(double v) {
  static const std::vector<rt::Format> edits = [] {
    std::vector<rt::Format> e;
    for (int d = 4; d <= 17; ++d)
      e.push_back(rt::Format::parse("(E" + std::to_string(d + 6) + "." + std::to_string(d) + ")"));
    return e;
  }();
  std::string field;
  for (const rt::Format& edit : edits) {
    field = rt::write_text(edit, {v});
    if (field.find('E') == std::string::npos) {
      const std::size_t sign = field.find_last_of("+-");
      if (sign != std::string::npos && sign > 0 && field[sign - 1] >= '0' && field[sign - 1] <= '9')
        field.insert(sign, "E");
    }
    if (std::strtod(field.c_str(), nullptr) == v) break;
  }
  return field;
}

int write_spreadsheet(ExportFile& out, const Layout& t) {
  RunState& rs = *out.rs;
  out.wrap = false;
  const int nvar = t.T + t.P + t.F;
  // The heading: the names without blanks, a tab between two of them.
  std::string line;
  for (int i = 0; i < nvar; ++i) {
    std::string name = name_of(t, i);
    name.erase(name.find_last_not_of(' ') + 1);
    line += (i > 0 ? "\t" : "") + name;
  }
  ECROCT(out, line + "\r\n");
  Row row;
  std::string buffer;
  int status = 0;
  while ((status = read_row(rs, t, RowShape::Variables, row, buffer)) == 0) {
    // A tab between two cells and none after the last, as in the heading. A text cell is the
    // slot without the blanks after it, as other programs compare texts (an identifier AL
    // matches AL in another table); a character that the slot's end cut short is dropped.
    // An empty first cell (a blank identifier, as the tree's nodes have) keeps its column.
    line.clear();
    bool first = true;
    auto cell = [&line, &first](std::string_view text) {
      if (!first) line += '\t';
      first = false;
      line += text;
    };
    for (const std::string& s : row.texts) {
      const std::size_t last = s.find_last_not_of(' ');
      cell(rt::whole_characters(std::string_view(s).substr(0, last == std::string::npos ? 0 : last + 1)));
    }
    for (int c : row.classes) cell(rt::whole_int_field(c, 4));
    for (double v : row.values) cell(tab_text_number(v) + "  ");
    ECROCT(out, line);
    ECRFDL(out);
  }
  if (status == rt::IOSTAT_END) return 0;
  row_error(rs, status, t.partition ? 12 : 13);
  return status;
}

}  // namespace zvsxpt
