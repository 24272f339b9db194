// Test-only program of the card reader's protocol cases: it reads a title, a PARAM card
// (NI, NJ) and a list of NI integers, as an analysis program reads its first cards, and
// lists what it read. A card error ends it as it ends every program.
#include <string>
#include <vector>

#include "cards/cards.h"
#include "cards/reader_state.h"
#include "monitor/progstart.h"
#include "state/run_state.h"
#include "plan_places.h"
#include "test_registry.h"

using namespace cards;

namespace {

// The cards are read as ANCORR reads its own, at their places in its plan.
using plan_places::card_of;
constexpr plan_places::PlanPlace TITRE_CARD = card_of("ANCORR", cards::STANDARD_CARDS, "TITRE");
constexpr plan_places::PlanPlace PARAM_CARD = card_of("ANCORR", cards::STANDARD_CARDS, "PARAM");
constexpr plan_places::PlanPlace ORGAN_CARD = card_of("ANCORR", cards::STANDARD_CARDS, "ORGAN");

void TSTCAR(RunState& rs, int& MEMOIR, int& status) {
  bool batch = false;
  DEBPRG(rs, batch, rs.unites.IENTR, rs.unites.IIMPR);
  const int IENTR = rs.unites.IENTR, IIMPR = rs.unites.IIMPR;
  CardState& cs = reader_state(rs).cards;
  std::vector<int> ival(20, 0);
  std::vector<double> rval(1, 0.0);
  std::vector<std::string> names(1, "    ");
  std::string text(80, ' ');
  int ierr = 0;

  LECCAR(rs, "A80 TITRE :",
         {.batch = batch,
          .nival = 0,
          .nrval = 0,
          .nnames = 0,
          .ientr = IENTR,
          .iimpr = IIMPR,
          .noprg = TITRE_CARD.noprg,
          .nocart = TITRE_CARD.nocart},
         ival, rval, names, cs.libprg.TITPRG(), ierr);
  if (ierr == 0)
    LECCAR(rs, "16I5PARAM (PARAMETRES GENERAUX) : NI,NJ",
           {.batch = batch,
            .nival = 2,
            .nrval = 0,
            .nnames = 0,
            .ientr = IENTR,
            .iimpr = IIMPR,
            .noprg = PARAM_CARD.noprg,
            .nocart = PARAM_CARD.nocart},
           ival, rval, names, text, ierr);
  if (ierr != 0) {
    FINPRG(rs, status);
    return;
  }
  const int ni = ival[0] < 0 ? 0 : ival[0] > 20 ? 20 : ival[0];
  LECCAR(rs, "16I5ORGAN :",
         {.batch = batch,
          .nival = ni,
          .nrval = 0,
          .nnames = 0,
          .ientr = IENTR,
          .iimpr = IIMPR,
          .noprg = ORGAN_CARD.noprg,
          .nocart = ORGAN_CARD.nocart},
         ival, rval, names, text, ierr);
  if (ierr != 0) {
    FINPRG(rs, status);
    return;
  }
  std::string line = " TITRE: " + std::string(cs.libprg.TITPRG().data(), 80);
  rs.units.write_line(IIMPR, line.substr(0, line.find_last_not_of(' ') + 1));
  line = " ORGAN:";
  for (int k = 0; k < ni; ++k) line += " " + std::to_string(ival[k]);
  rs.units.write_line(IIMPR, line);
  FINNOR(rs, 0, MEMOIR);
  FINPRG(rs, status);
}

RegisterTestProgram tstcar("TSTCAR", TSTCAR);

}  // namespace
