#include "exchange/tab_text.h"

#include "exchange/exchange_state.h"

#include <algorithm>

namespace exchange {

int text_line(const std::function<int(unsigned char&)>& next, std::string& line) {
  line.clear();
  for (;;) {
    unsigned char c = 0;
    if (const int status = next(c); status != 0) return status;
    if (c == '\r' || c == '\n') return 0;
    line.push_back(static_cast<char>(c));
  }
}

int unit_line(RunState& rs, int unit, long& pos, std::string& line) {
  return text_line(
      [&](unsigned char& c) {
        const int status = read_byte(rs, unit, pos + 1, c);
        if (status == 0) ++pos;
        return status;
      },
      line);
}

std::string_view without_bom(std::string_view heading) {
  if (heading.substr(0, 3) == "\xEF\xBB\xBF") heading.remove_prefix(3);
  return heading;
}

namespace {

// A cell that begins with a double quote, at line[at]: the text up to the closing quote, a
// doubled quote inside standing for one quote; at is left after the closing quote. False,
// with at unchanged, when no quote closes it on the line: the cell is then taken as it stands.
bool quoted_cell(std::string_view line, std::size_t& at, std::string& cell) {
  std::string text;
  for (std::size_t k = at + 1; k < line.size(); ++k) {
    if (line[k] != '"') {
      text.push_back(line[k]);
      continue;
    }
    if (k + 1 < line.size() && line[k + 1] == '"') {
      text.push_back('"');
      ++k;
      continue;
    }
    at = k + 1;
    cell = std::move(text);
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> tab_text_cells(std::string_view line, bool tabs) {
  std::vector<std::string> cells;
  const std::string_view separators = tabs ? "\t" : " \t";
  const std::string_view blanks = tabs ? " " : " \t";
  std::size_t at = 0;
  for (;;) {
    // Blanks in front of a cell are no part of it; without tabs, tabs are blanks too.
    at = std::min(line.find_first_not_of(blanks, at), line.size());
    if (!tabs && at == line.size()) break;
    std::string cell;
    std::size_t end = at;
    if (at < line.size() && line[at] == '"' && quoted_cell(line, end, cell)) {
      // The quoted text is the cell; what follows it up to the separator is dropped.
      end = std::min(line.find_first_of(separators, end), line.size());
    } else {
      end = std::min(line.find_first_of(separators, at), line.size());
      std::string_view plain = line.substr(at, end - at);
      if (tabs) plain = plain.substr(0, plain.find_last_not_of(' ') + 1);
      cell = plain;
    }
    cells.push_back(std::move(cell));
    if (end >= line.size()) break;
    at = end + (tabs ? 1 : 0);
  }
  return cells;
}

std::string dropped_characters(std::string_view name) {
  constexpr std::size_t kept = 8, shown = 16;
  if (name.size() <= kept) return std::string();
  const std::string_view dropped = name.substr(kept);
  if (dropped.size() == 1) return " caractère ignoré:" + std::string(dropped);
  std::string note = " caractères ignorés:" + std::string(dropped.substr(0, shown));
  if (dropped.size() > shown) note += "... (" + std::to_string(dropped.size()) + ")";
  return note;
}

long line_number(RunState& rs, int unit, long pos) {
  long line = 1;
  unsigned char before = 0;
  for (long p = 1; p < pos; ++p) {
    unsigned char c = 0;
    if (read_byte(rs, unit, p, c) != 0) break;
    if (c == '\n' ? before != '\r' : c == '\r') ++line;
    before = c;
  }
  return line;
}

std::string cell_count_message(long line, std::size_t cells, int heading, const std::string& file) {
  return "ligne " + std::to_string(line) + " du fichier " + file + ": " + std::to_string(cells) +
         " colonnes, l'en-tete en a " + std::to_string(heading) +
         ": ligne refusee (les colonnes seraient decalees)";
}

}  // namespace exchange
