#pragma once
// The external-base readers as the library calls them: the dictionary readers of the list
// cards and the record layer of the table readers. They sit in a layer of their own above
// the run state; the executable hands them in, so the library depends on none of them.
// An empty reader means this build cannot read that kind of base.
#include "state/external_kinds.h"
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct RunState;

struct ExternalReaders {
  // Dictionary reader of the base on unit 10 + n: fills the dictionary from the unit's
  // EXTDIC.BASDIC on, sets NVADIC and nvar; ierr 1 when the base cannot be read. table is
  // the transport member asked for, given back as the member found.
  using DictionaryReader =
      std::function<void(RunState& rs, int n, int& ierr, int& nvar, std::string& table)>;
  DictionaryReader DEXCEL;  // spreadsheet text
  DictionaryReader DSPP;    // portable file
  DictionaryReader DXPORT;  // transport library

  // BASCUL: resolves the list of fmt ("###" becomes "#*#") before the first record.
  std::function<void(RunState& rs, int unit, std::string& fmt, int nval, int& iend,
                     RowKind kind)>
      BASCUL;
  // AOUI: one record of the base, shaped by the request kind.
  std::function<void(RunState& rs, std::string& ident, std::string& cv, std::span<double> rv,
                     std::span<int> iv, int nval, int unit, std::string_view fmt, int& iend,
                     RowKind kind)>
      AOUI;
  // The rows of the tab-text table on unit that are left after those read, or 0 when the unit
  // holds no such table.
  std::function<long(RunState& rs, int unit)> rows_left;
};
