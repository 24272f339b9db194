#include "exchange/tab_text.h"

#include "exchange/exchange_state.h"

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

std::vector<std::string> tab_text_cells(std::string_view line, bool tabs) {
  std::vector<std::string> cells;
  if (tabs) {
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      std::string_view cell = line.substr(from, tab == std::string_view::npos ? tab : tab - from);
      const std::size_t first = cell.find_first_not_of(' ');
      cell = first == std::string_view::npos ? std::string_view() : cell.substr(first);
      cell = cell.substr(0, cell.find_last_not_of(' ') + 1);
      cells.emplace_back(cell);
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    return cells;
  }
  std::size_t at = 0;
  for (;;) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = line.find_first_of(" \t", at);
    cells.emplace_back(line.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return cells;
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
