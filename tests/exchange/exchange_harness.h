#pragma once
// Reads a whole external table the way a program does: the dictionary reader of the list
// card, BASCUL before the first record, then AOUI until the end flag. Shared by the unit
// tests and the fuzz targets.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace exchange_test {

struct TableRead {
  bool dictionary_ok = false;      // the dictionary reader gave ierr 0
  bool stopped = false;            // the process was stopped
  int bascul_end = 0;              // BASCUL's end flag
  std::vector<std::string> names;  // the dictionary, 8 characters each
  std::vector<std::string> ids;
  std::vector<std::vector<double>> rows;
};

// letter: 'E', 'X' or 'S'. list: the identifier's name then the values', as the card writes
// them (the format holds their first four bytes); empty: every entry of the dictionary, the
// first as the identifier.
inline TableRead read_table(RunState& rs, const std::string& file, char letter,
                            std::vector<std::string> list, std::string member = "*",
                            int max_rows = 1000000,
                            const std::function<void()>& after_first_row = {}) {
  TableRead out;
  rt::OpenSpec spec;
  spec.file = file;
  spec.status = rt::Status::Old;
  spec.action = rt::Action::Read;
  if (rs.units.open(11, spec) != 0) return out;
  rs.extuni.EXTTYP = base_kind_of_letter(letter == 'E' || letter == 'S' ? letter : 'X');
  rs.extdic.BASDIC[0] = rs.extdic.NTODIC;
  member.resize(8, ' ');
  try {
    int ierr = 0, nvar = 0;
    if (letter == 'E')
      DEXCEL(rs, 1, ierr, nvar);
    else if (letter == 'X')
      DXPORT(rs, 1, ierr, nvar, member);
    else
      rs.extuni.EXTCOU = 11, DSPP(rs, 1, ierr, nvar);
    out.dictionary_ok = ierr == 0;
    if (ierr != 0) return out;
    rs.extdic.NTODIC += rs.extdic.NVADIC[0];
    for (int i = 0; i < rs.extdic.NVADIC[0]; ++i)
      out.names.push_back(rs.dicext.NOMDIC[rs.extdic.BASDIC[0] + i]);
    if (list.empty())
      for (int i = 0; i < nvar && i < 299; ++i) list.push_back(out.names[i].substr(0, 4));
    if (list.empty()) return out;
    // The card's words whole, as the list reader keeps them, and their four bytes.
    rs.dicext.LISWORDS[0] = list;
    std::string fmt = std::string("###") + letter;
    for (const std::string& w : list) fmt += rt::cut_text(w, 4);
    fmt.resize(1200, ' ');
    const int nval = static_cast<int>(list.size()) - 1;
    int iend = 0;
    BASCUL(rs, 11, fmt, nval, iend, RowKind::Reals);
    out.bascul_end = iend;
    if (iend != 0) return out;
    std::vector<double> x(static_cast<std::size_t>(nval));
    std::string id, cv;
    for (int r = 0; r < max_rows; ++r) {
      AOUI(rs, id, cv, x, {}, nval, 11, fmt, iend, RowKind::Reals);
      if (iend != 0) break;
      out.ids.push_back(id);
      out.rows.push_back(x);
      if (r == 0 && after_first_row) after_first_row();
    }
  } catch (const rt::ProcessStop&) {
    out.stopped = true;
  }
  rs.units.close(11);
  return out;
}

}  // namespace exchange_test
