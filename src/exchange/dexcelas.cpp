// DEXCELAS: the heading line of a spreadsheet text table named by DATA= or DATACAH=: one
// dictionary entry per column name. The file is read on the slot's own unit and closed.
#include <cstdio>
#include <string>

#include "exchange/exchange_state.h"
#include "exchange/interface_readers.h"
#include "exchange/tab_text.h"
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
  if (const int status = text_line([&](unsigned char& c) { return next_base_byte(rs, slot, c); },
                                   heading);
      status != 0) {
    line(rs, {"ipoint=", s.position});
    line(rs, {"erreur fortran=", status});
    line(rs, {"fin de fichier ou erreur de lecture en lisant ", " en tete table excel..."});
    close_base(rs, slot);
    fatal_stop(rs, " ");
  }
  // The heading splits as the rows do (UNIV), so that heading column k is row column k.
  const std::string_view text = without_bom(heading);
  s.tabs = text.find('\t') != std::string_view::npos;
  std::vector<std::string> cells = tab_text_cells(text, s.tabs);
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  int columns = 0;
  for (const std::string& cell : cells) {
    if (columns == kMaxColumns) {
      line(rs, {"DEXCELAS.FOR: Erreur: "});
      line(rs, {"  le nombre maximum de colonnes est ", kMaxColumns});
      close_base(rs, slot);
      fatal_stop(rs, " ");
    }
    ++columns;
    if (cell.size() > 8) line(rs, {"pour en tete de la colonne ", columns, dropped_characters(cell)});
    std::string name = cell.substr(0, 8);
    for (char& ch : name) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    std::string note = name.size() >= 5 ? std::string(kTruncated).substr(0, 40) : "";
    note.resize(40, ' ');
    name.resize(8, ' ');
    const int e = base + columns - 1;
    rs.dicext.NOMDIC[static_cast<std::size_t>(e)] = name;
    rs.dicext.TYPDIC[static_cast<std::size_t>(e)] = ' ';
    rs.dicext.LONDIC[static_cast<std::size_t>(e)] = 1;
    rs.dicext.POSDIC[static_cast<std::size_t>(e)] = 0;
    if (rs.iface.ficsas.dict) {
      char number[16];
      std::snprintf(number, sizeof number, "%4d", columns);
      rs.units.write_line(listing, std::string(number) + " " + name + "  " +
                                       std::string(5 + 8, ' ') + " " + note);
    }
  }
  rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)] = columns;
  s.FICEXT = dictionary_path(path);
  close_base(rs, slot);
  if (rs.iface.ficsas.dict) rs.units.write_line(listing, "");
}
