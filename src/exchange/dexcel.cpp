// DEXCEL: the heading line of a spreadsheet text table, loaded into the dictionary.
#include <string>

#include "exchange/exchange.h"
#include "exchange/exchange_state.h"
#include "exchange/tab_text.h"
#include "runtime/units.h"

using namespace exchange;

void DEXCEL(RunState& rs, int n, int& /*ierr*/, int& ncol) {
  const int unit = 10 + n;
  const int u = n - 1;
  EXTUNI& ext = rs.extuni;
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
  const int base = rs.extdic.BASDIC[u];
  std::vector<std::string>& names = rs.dicext.NOMDIC;
  int count = 0;
  auto add_entry = [&](const std::string& read) {
    if (rs.extdic.NTODIC + count >= DICEXT::MAXDIC) {
      listing(rs, {"DEXCEL: Erreur: ", count, rs.extdic.NTODIC});
      listing(rs, {"  le nombre maximum de colonnes est ", DICEXT::MAXDIC});
      abnormal_end(rs);
    }
    ++count;
    std::string note = read.size() >= 5 ? "(Attention: le nom sera tronque en ZEVAN" : "";
    note.resize(40, ' ');
    if (verbose) {
      std::string shown = read;
      shown.resize(8, ' ');
      char num[16];
      std::snprintf(num, sizeof num, "%4d", count);
      rs.units.write_line(rs.unites.IIMPR, std::string(num) + " " + shown + std::string(16, ' ') + note);
    }
    std::string up = read;
    for (char& c : up)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    up.resize(8, ' ');
    names[base + count - 1] = up;
    rs.dicext.TYPDIC[base + count - 1] = ' ';
  };
  std::string heading;
  const int status = unit_line(rs, unit, pos, heading);
  if (status != 0) {
    listing(rs, {"ipoint_zv(numfi)=", pos});
    listing(rs, {"erreur fortran=", status});
    listing(rs, {"fin de fichier ou erreur de lecture en lisant ", " en tete table excel..."});
    abnormal_end(rs);
  }
  // The heading splits as the rows do, so that heading column k is row column k: an empty
  // cell between two tabs is an unnamed entry. Empty cells at the end of the line are none.
  const std::string_view text = without_bom(heading);
  const bool tabs = text.find('\t') != std::string_view::npos;
  state(rs).tabs[u] = tabs;
  std::vector<std::string> cells = tab_text_cells(text, tabs);
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  for (const std::string& cell : cells) {
    if (cell.size() > 8) listing(rs, {"pour en tete de la colonne ", count + 1, dropped_characters(cell)});
    add_entry(cell.substr(0, 8));
  }
  rs.extdic.NVADIC[u] = count;
  ncol = count;
  ext.FICEXT[u] = name;
  if (verbose) listing(rs, {""});
}
