// Test-only program of the table readers' protocol cases: it reads a title, a PARAM card
// (NI, NJ, LECIJ) and the LISTE card of a correspondence analysis, then reads NI rows of NJ
// values as an analysis program does, lists them, and copies them to a FACT file on ECRI 1.
//   LECIJ 1  the table is a text file on LECT 1 (unit 11)
//   LECIJ 2  the table follows the cards on the card input
//   LECIJ 3  the table is a binary table on LBIN 1 (unit 11)
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "state/run_state.h"
#include "plan_places.h"
#include "test_registry.h"

using namespace cards;
using namespace workfiles;

namespace {

// The cards are read as ANCORR reads its own, at their places in its plan.
using plan_places::card_of;
constexpr plan_places::PlanPlace TITRE_CARD = card_of("ANCORR", cards::STANDARD_CARDS, "TITRE");
constexpr plan_places::PlanPlace PARAM_CARD = card_of("ANCORR", cards::STANDARD_CARDS, "PARAM");
constexpr plan_places::PlanPlace LISTE_CARD = card_of("ANCORR", cards::STANDARD_CARDS, "LISTE");

void TSTTAB(RunState& rs, int& MEMOIR, int& status) {
  bool batch = false;
  DEBPRG(rs, batch, rs.unites.IENTR, rs.unites.IIMPR);
  const int IENTR = rs.unites.IENTR, IIMPR = rs.unites.IIMPR;
  ReaderState& lib = reader_state(rs);
  std::vector<int> ival(3, 0);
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
         ival, rval, names, lib.cards.libprg.TITPRG(), ierr);
  if (ierr == 0)
    LECCAR(rs, "16I5PARAM (PARAMETRES GENERAUX) : NI,NJ,LECIJ",
           {.batch = batch,
            .nival = 3,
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
  const int ni = std::clamp(ival[0], 0, 1000), nj = std::clamp(ival[1], 1, 50);
  const int lecij = ival[2];
  names.assign(nj, "    ");
  rval.assign(nj, 0.0);
  std::string& fmt = lib.liste.FMTLEC[0];
  LECCAR(rs, "LISTLISTE (DESCRIPTION DES VARIABLES) :",
         {.batch = batch,
          .nival = 0,
          .nrval = 1,
          .nnames = nj,
          .ientr = IENTR,
          .iimpr = IIMPR,
          .noprg = LISTE_CARD.noprg,
          .nocart = LISTE_CARD.nocart},
         ival, rval, names, fmt, ierr);
  if (ierr != 0) {
    FINPRG(rs, status);
    return;
  }
  int unit = IENTR, error = 0;
  if (lecij != 2) DEFUNI(rs, lecij == 3 ? "LBIN" : "LECT", "OUVE", unit, 1, error);
  int out = 0;
  if (error == 0) DEFUNI(rs, "ECRI", "OUVE", out, 1, error);
  if (error != 0) {
    status = -1;
    return;
  }
  std::string fact;
  FMTST7(rs, "FACT", fact);

  std::string line = " VARIABLES:";
  for (const auto& n : names) line += " " + n;
  rs.units.write_line(IIMPR, line);
  std::string id = "    ";
  std::vector<double> x(nj);
  int read = 0;
  for (int i = 0; i < ni; ++i) {
    int iend = 0;
    TABLAF(rs, id, x, nj, unit, fmt, iend);
    if (iend != 0) break;
    ++read;
    line = " " + id;
    for (double v : x) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%10.3f", v);
      line += buf;
    }
    rs.units.write_line(IIMPR, line);
    ECRFAC(rs, id, 0.0, 1.0, x, nj, out, fact);
  }
  if (read < ni)
    rs.units.write_line(IIMPR, " FICHIER TROP COURT: " + std::to_string(read) + " LIGNES SUR " +
                                   std::to_string(ni));
  FINNOR(rs, 0, MEMOIR);
  FINPRG(rs, status);
}

RegisterTestProgram tsttab("TSTTAB", TSTTAB);

}  // namespace
