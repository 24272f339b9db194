// DEXCEL: the heading line of a spreadsheet text table, loaded into the dictionary.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "exchange/exchange.h"
#include "exchange/exchange_state.h"
#include "exchange/tab_text.h"
#include "runtime/text.h"
#include "runtime/unicode.h"
#include "runtime/units.h"

using namespace exchange;

namespace {

constexpr int kMaxRowCells = 1000;  // cells of a row that the record layer reads

// The cell count of the first row after the heading (blank and empty rows passed over), or
// 0 when there is none; the file is read from a copy of the position, which stays put.
std::size_t first_row_cells(RunState& rs, int unit, long pos, TextLines lines, bool tabs,
                            std::size_t heading) {
  std::string line;
  std::vector<std::string> cells;
  for (;;) {
    const int status = table_line(rs, unit, pos, line, lines, tabs ? 1 : 0, heading);
    if (status != 0 && line.empty()) return 0;
    tab_text_cells(line, tabs, cells);
    while (cells.size() > heading && cells.back().empty()) cells.pop_back();
    if (line.find_first_not_of(' ') != std::string::npos && !empty_row(cells)) return cells.size();
    if (status != 0) return 0;
  }
}

}  // namespace

void DEXCEL(RunState& rs, int n, int& /*ierr*/, int& ncol) {
  const int unit = 10 + n;
  const int u = n - 1;
  EXTUNI& ext = rs.extuni;
  ExchangeState& st = state(rs);
  const bool verbose = ext.VERBEU[u];
  if (verbose) listing(rs, {""});
  std::string name = rs.units.name(unit).substr(0, 64);
  listing(rs, {"dexcel reprend le fichier ", name});
  if (!reopen_by_bytes(rs, unit)) {
    listing(rs, {"ERREUR: fichier (\"excel\") non ouvert"});
    listing(rs, {name});
    abnormal_end(rs);
  }
  long& pos = ext.POSOCT[u];
  pos = 0;
  st.lines[u] = TextLines{};
  st.list_words[u].clear();
  const int base = rs.extdic.BASDIC[u];
  std::vector<std::string>& names = rs.dicext.NOMDIC;
  int count = 0;
  auto add_entry = [&](const std::string& read) {
    ++count;
    std::string note = read.size() >= 5 ? "(Attention: le nom sera tronque en ZEVAN" : "";
    note.resize(40, ' ');
    if (verbose) {
      // In the listing's code, padded to eight characters.
      std::string shown = listed_name(rs, read, {st.heading_code[u], st.heading_page[u]});
      auto lead = [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; };
      const std::size_t characters =
          shown == read ? shown.size()
                        : static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), lead));
      if (characters < 8) shown.append(8 - characters, ' ');
      char num[16];
      std::snprintf(num, sizeof num, "%4d", count);
      rs.units.write_line(rs.unites.IIMPR,
                          std::string(num) + " " + shown + std::string(16, ' ') + note);
    }
    std::string up = rt::raised_ascii(read, st.heading_code[u]);
    up.resize(8, ' ');
    names[base + count - 1] = up;
    rs.dicext.TYPDIC[base + count - 1] = ' ';
  };
  std::string heading;
  long heading_start = 1;  // the line where the heading begins (it may be wrapped)
  auto heading_line = [&] {
    heading_start = st.lines[u].number + 1;
    const int status = table_line(rs, unit, pos, heading, st.lines[u], -1);
    if (status != 0) {
      listing(rs, {"ipoint_zv(numfi)=", pos});
      listing(rs, {"erreur fortran=", status});
      listing(rs, {"fin de fichier ou erreur de lecture en lisant ", " en tete table excel..."});
      abnormal_end(rs);
    }
  };
  heading_line();
  const std::string file = trimmed(name);
  if (utf16_heading(heading)) refuse_table(rs, "DEXCEL", utf16_message(file));
  // A table placed below the sheet's first cell is saved after lines of empty cells.
  std::string_view text = without_bom(heading);
  while (empty_cells_line(text)) {
    heading_line();
    text = heading;
  }
  // The heading splits as the rows do, so that heading column k is row column k: an empty
  // cell between two tabs is an unnamed entry. Empty cells at the end of the line are none.
  const bool tabs = text.find('\t') != std::string_view::npos;
  st.tabs[u] = tabs;
  if (!tabs && text.find(',') != std::string_view::npos) listing(rs, {no_tab_message(file)});
  std::vector<std::string> cells = tab_text_cells(text, tabs);
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  const std::size_t first_row = first_row_cells(rs, unit, pos, st.lines[u], tabs, cells.size());
  st.heading_code[u] = rt::text_code(text);
  st.heading_page[u] = rt::code_page(text);
  // The notes show the names in the listing's code.
  const rt::NameCode code{st.heading_code[u], st.heading_page[u]};
  auto listed = [&](std::string_view name) { return listed_name(rs, name, code); };
  {
    std::vector<std::string> shown_cells;
    for (const std::string& cell : cells) shown_cells.push_back(listed(cell));
    st.heading_notes[u] = heading_notes(file, heading_start, shown_cells, tabs, first_row);
  }
  st.marks[u] = DecimalMark::Either;
  st.mark_pending[u] = true;
  st.ahead[u].reset();
  st.mark_position[u] = pos;
  st.mark_lines[u] = st.lines[u];
  // R writes its row names under no heading: the rows then hold one cell more than it.
  st.row_names[u] = tabs && row_names_shape(cells.size(), first_row);
  if (st.row_names[u]) {
    cells.insert(cells.begin(), std::string(kRowNames));
    listing(rs, {"l'en-tete a un nom de moins que les lignes (noms de lignes de R): la premiere "
                 "colonne est celle des identificateurs, nommee " +
                 std::string(kRowNames)});
  }
  const long columns = static_cast<long>(cells.size());
  if (columns > kMaxRowCells) {
    refuse_table(rs, "DEXCEL",
                 "l'en-tete du fichier " + file + " a " + std::to_string(columns) +
                     " colonnes: au plus " + std::to_string(kMaxRowCells) +
                     " colonnes par tableau a tabulations");
  }
  if (rs.extdic.NTODIC + columns > DICEXT::MAXDIC) {
    listing(rs, {"DEXCEL: Erreur: ", static_cast<int>(columns), rs.extdic.NTODIC});
    listing(rs, {"  le nombre maximum de colonnes est ", DICEXT::MAXDIC});
    refuse_table(rs, "DEXCEL",
                 "le fichier " + file + " a " + std::to_string(columns) + " colonnes; avec les " +
                     std::to_string(rs.extdic.NTODIC) + " deja lues, l'etape depasse " +
                     std::to_string(DICEXT::MAXDIC) + " variables externes");
  }
  // Two names that the cards' four bytes make one are said: a list names only the first.
  std::unordered_map<std::string, std::pair<std::string, long>> by_four;
  // The heading's code, decided from all of its bytes, cuts every name; its names are one
  // when the list's matching makes them one: in that code and page.
  for (const std::string& cell : cells) {
    const std::string clean = clean_name(cell);
    const std::size_t kept = rt::cut_length(clean, 8, code.code);
    if (clean.size() > kept)
      listing(rs, {"pour en tete de la colonne ", count + 1,
                   dropped_characters(listed(clean), listed(clean.substr(0, kept)).size())});
    add_entry(clean.substr(0, kept));
    // The name as the heading writes it, where the entry differs (cut to eight bytes, its
    // letters raised): a list word names abcd beside ABCD.
    const std::string& entry = rs.dicext.NOMDIC[static_cast<std::size_t>(base + count - 1)];
    rs.dicext.WHOLE[static_cast<std::size_t>(base + count - 1)] =
        trimmed(entry) == clean ? std::string() : clean;
    if (clean.find_first_not_of(' ') == std::string::npos) continue;
    // Four characters, in every code: a list word's first four name them.
    const std::string four = rt::four_key(clean, code);
    const auto [at, added] = by_four.try_emplace(four, clean, count);
    if (!added && rt::folded_letters(at->second.first, code.code, code.page) !=
                         rt::folded_letters(clean, code.code, code.page))
      listing(rs, {same_cut_message(
                      "les noms", "colonne", listed(at->second.first), at->second.second,
                      listed(clean), count,
                      trimmed(listed(rt::raised_in(
                          clean.substr(0, rt::characters_length(clean, 4, code.code)), code))))});
  }
  st.comma_noted[u].assign(static_cast<std::size_t>(count), false);
  st.identifiers[u] = {};
  rs.extdic.NVADIC[u] = count;
  ncol = count;
  ext.FICEXT[u] = name;
  if (verbose) listing(rs, {""});
}

long tab_rows_left(RunState& rs, int unit) {
  if (unit < 11 || unit > 14) return 0;
  const int u = unit - 11;
  ExchangeState& st = state(rs);
  if (!st.tab_read[u] || rs.extdic.NVADIC[u] == 0 || !rs.units.opened(unit)) return 0;
  // A pipe's rows past the table are not waited for: its writer may never end, and the step's
  // end says when it was cut off.
  if (rs.units.size_now(unit) < 0) return 0;
  // Read on from copies: the table's own position stays where its reader left it.
  long pos = rs.extuni.POSOCT[u];
  TextLines lines = st.lines[u];
  std::string line;
  std::vector<std::string> cells;
  long left = 0;
  for (;;) {
    const int status = table_line(rs, unit, pos, line, lines, st.tabs[u] ? 1 : 0,
                                  static_cast<std::size_t>(rs.extdic.NVADIC[u]));
    if (status != 0 && line.empty()) break;
    if (line.find_first_not_of(' ') != std::string::npos) {
      tab_text_cells(line, st.tabs[u], cells);
      if (!empty_row(cells)) ++left;
    }
    if (status != 0) break;
  }
  return left;
}
