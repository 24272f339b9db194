// Test-only programs of the monitor's protocol cases.
#include "monitor/progstart.h"
#include "state/run_state.h"
#include "test_registry.h"

namespace {

// TSTMEM: needs 25000 words; with less it reports the shortfall and asks for them, so that
// the launcher runs it again with the larger array.
void TSTMEM(RunState& rs, int& MEMOIR, int& status) {
  const int need = 25000;
  bool batch = false;
  DEBPRG(rs, batch, rs.unites.IENTR, rs.unites.IIMPR);
  if (MEMOIR < need) {
    ABANDO(rs, need, MEMOIR);
    MEMOIR = need;
    return;
  }
  rs.units.write_line(rs.unites.IIMPR, " TSTMEM A TOURNE");
  FINNOR(rs, need, MEMOIR);
  FINPRG(rs, status);
}

RegisterTestProgram tstmem("TSTMEM", TSTMEM);

}  // namespace
