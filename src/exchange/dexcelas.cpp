// DEXCELAS: the heading line of a spreadsheet text table named by DATA= or DATACAH=: one
// dictionary entry per column name. The file is read on the slot's own unit and closed.
#include <algorithm>
#include <cstdio>
#include <string>

#include "exchange/exchange_state.h"
#include "exchange/interface_readers.h"
#include "exchange/tab_text.h"
#include "runtime/text.h"
#include "runtime/unicode.h"
#include "runtime/units.h"
#include "state/interface_messages.h"

using namespace exchange;

namespace {

constexpr int kMaxColumns = 80;
constexpr char kTruncated[] = "(Attention: le nom sera tronque en ZEVAN)";

void line(RunState& rs, std::initializer_list<rt::OutItem> items) {
  rt::write_free(rs.units, rs.iface.parsas.listing, items);
}

}  // namespace

namespace exchange {

std::string open_text_base(RunState& rs, int slot) {
  const int listing = rs.iface.parsas.listing;
  bool found = false;
  const std::string path = libname_path(rs, slot, found);
  if (!found) {
    ECHERR(rs);
    fatal_stop(rs, " " + path + "pas trouve parmi les libname...");
  }
  if (rs.iface.ficsas.dict) rs.units.write_line(listing, "");
  const std::size_t end = path.find_first_of(std::string_view(" \0", 2));
  if (end == std::string::npos) fatal_stop(rs, " chemin trop long");
  const std::string file = path.substr(0, end);
  BASINT& bases = rs.iface.bases;
  // The slot's unit is taken anew: a file the slot left open is no longer positioned.
  if (bases.DSNOUV == slot) bases.DSNOUV = -1;
  if (file.empty() || !rt::file_exists(file)) {
    line(rs, {"ERREUR: fichier (\"excel\") non trouve:", file});
    fatal_stop(rs, " ");
  }
  if (open_base(rs, slot, file) != 0) {
    line(rs, {"ERREUR: fichier (\"excel\") non ouvert", file});
    fatal_stop(rs, " ");
  }
  return path;
}

}  // namespace exchange

void DEXCELAS(RunState& rs, int slot) {
  const int listing = rs.iface.parsas.listing;
  const std::string path = open_text_base(rs, slot);
  BaseSlot& s = rs.iface.bases.slot(slot);
  const int base = rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)];
  std::string heading;
  TextLines lines;
  const int unit = BASINT::base_unit(slot);
  long heading_start = 1;  // the line where the heading begins (it may be wrapped)
  auto heading_line = [&] {
    heading_start = lines.number + 1;
    if (const int status = table_line(rs, unit, s.position, heading, lines, -1); status != 0) {
      line(rs, {"ipoint=", s.position});
      line(rs, {"erreur fortran=", status});
      line(rs, {"fin de fichier ou erreur de lecture en lisant ", " en tete table excel..."});
      close_base(rs, slot);
      fatal_stop(rs, " ");
    }
  };
  heading_line();
  const std::string file = trimmed(path);
  if (utf16_heading(heading)) {
    line(rs, {"DEXCELAS: " + utf16_message(file)});
    close_base(rs, slot);
    fatal_stop(rs, " ");
  }
  // Lines of empty cells before the heading (a table placed below the sheet's first cell).
  std::string_view text = without_bom(heading);
  while (empty_cells_line(text)) {
    heading_line();
    text = heading;
  }
  // The heading splits as the rows do (UNIV), so that heading column k is row column k.
  s.tabs = text.find('\t') != std::string_view::npos;
  if (!s.tabs && text.find(',') != std::string_view::npos) line(rs, {no_tab_message(file)});
  std::vector<std::string> cells = tab_text_cells(text, s.tabs);
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  // R writes its row names under no heading: the rows then hold one cell more than it.
  std::size_t first_row = 0;
  {
    std::string row;
    std::vector<std::string> row_cells;
    long at = s.position;
    TextLines after = lines;
    for (;;) {
      const int status = table_line(rs, unit, at, row, after, s.tabs ? 1 : 0, cells.size());
      if (status != 0 && row.empty()) break;
      tab_text_cells(row, s.tabs, row_cells);
      while (row_cells.size() > cells.size() && row_cells.back().empty()) row_cells.pop_back();
      if (row.find_first_not_of(' ') != std::string::npos && !empty_row(row_cells)) {
        first_row = row_cells.size();
        break;
      }
      if (status != 0) break;
    }
  }
  s.heading_notes = heading_notes(file, heading_start, cells, s.tabs, first_row);
  s.heading_code = rt::text_code(text);
  s.heading_page = rt::code_page(text);
  s.row_names = s.tabs && row_names_shape(cells.size(), first_row);
  if (s.row_names) {
    cells.insert(cells.begin(), std::string(kRowNames));
    line(rs, {"l'en-tete a un nom de moins que les lignes (noms de lignes de R): la premiere "
              "colonne est celle des identificateurs, nommee " +
              std::string(kRowNames)});
  }
  // Each name in eight bytes, never cut inside a character; names that the cut makes one
  // (POPULATION2020 and POPULATION2021) take names of their own, as the exports' do, so that
  // a VAR list names every column. Names the heading writes whole are kept as they are.
  std::vector<std::string> kept_names, order_names;
  std::vector<std::size_t> order;  // the names whole first, then those cut
  const std::size_t read = std::min<std::size_t>(cells.size(), kMaxColumns);
  for (std::size_t k = 0; k < read; ++k) {
    const std::string clean = clean_name(cells[k]);
    kept_names.push_back(clean.substr(0, rt::cut_length(clean, 8, s.heading_code)));
  }
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t k = 0; k < read; ++k)
      if ((clean_name(cells[k]).size() > kept_names[k].size()) == (pass == 1))
        order.push_back(k), order_names.push_back(kept_names[k]);
  std::vector<int> clashes;
  const std::vector<std::string> fitted = unique_names(order_names, &clashes);
  std::vector<std::string> names(read);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t k = order[i];
    const bool cut = clean_name(cells[k]).size() > kept_names[k].size();
    names[k] = cut ? fitted[i] : kept_names[k];
    if (cut && clashes[i] >= 0)
      line(rs, {"nom " + exchange::trimmed(kept_names[k]) + " de la colonne " +
                std::to_string(k + 1) + " deja pris par la colonne " +
                std::to_string(order[static_cast<std::size_t>(clashes[i])] + 1) +
                ": lue sous le nom " + names[k]});
  }
  int columns = 0;
  for (const std::string& cell : cells) {
    if (columns == kMaxColumns) {
      line(rs, {"DEXCELAS.FOR: Erreur: "});
      line(rs, {"  le nombre maximum de colonnes est ", kMaxColumns});
      close_base(rs, slot);
      fatal_stop(rs, " ");
    }
    ++columns;
    const std::string clean = clean_name(cell);
    const std::size_t kept = kept_names[static_cast<std::size_t>(columns - 1)].size();
    if (clean.size() > kept)
      line(rs, {"pour en tete de la colonne ", columns, dropped_characters(clean, kept)});
    // Raised byte by byte, as the statements' lexer raises the names of VAR lists; the name
    // as written is kept beside it where the two differ.
    const std::string& written = names[static_cast<std::size_t>(columns - 1)];
    std::string name = written;
    for (char& ch : name) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    std::string note = name.size() >= 5 ? std::string(kTruncated).substr(0, 40) : "";
    note.resize(40, ' ');
    name.resize(8, ' ');
    const int e = base + columns - 1;
    rs.dicext.NOMDIC[static_cast<std::size_t>(e)] = name;
    rs.dicext.WHOLE[static_cast<std::size_t>(e)] =
        exchange::trimmed(name) == written ? std::string() : written;
    rs.dicext.TYPDIC[static_cast<std::size_t>(e)] = ' ';
    rs.dicext.LONDIC[static_cast<std::size_t>(e)] = 1;
    rs.dicext.POSDIC[static_cast<std::size_t>(e)] = 0;
    if (rs.iface.ficsas.dict) {
      char number[16];
      std::snprintf(number, sizeof number, "%4d", columns);
      rs.units.write_line(
          listing, std::string(number) + " " + name + "  " + std::string(5 + 8, ' ') + " " + note);
    }
  }
  rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)] = columns;
  s.FICEXT = dictionary_path(path);
  close_base(rs, slot);
  if (rs.iface.ficsas.dict) rs.units.write_line(listing, "");
}
