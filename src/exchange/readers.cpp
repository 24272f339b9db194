/*
 * Gathers the exchange readers into one ExternalReaders table; two lambdas drop the string
 * argument their functions do not take.
 */
#include "exchange/exchange.h"

ExternalReaders exchange_readers() {
  ExternalReaders r;
  r.DEXCEL = [](RunState& rs, int n, int& ierr, int& nvar, std::string&) {
    DEXCEL(rs, n, ierr, nvar);
  };
  r.DSPP = [](RunState& rs, int n, int& ierr, int& nvar, std::string&) { DSPP(rs, n, ierr, nvar); };
  r.DXPORT = DXPORT;
  r.BASCUL = BASCUL;
  r.AOUI = AOUI;
  r.rows_left = tab_rows_left;
  return r;
}
