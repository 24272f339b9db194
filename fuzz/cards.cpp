// Card reader: a program's cards, in the free statement form or the fixed-column form,
// read in the order of a factorial program (title, parameters, options, the column
// organisation, plot requests, a card of reals, a card of names, the list card), each
// through LECCAR, until one ends on an error.
//   byte 1    the program: its code and the counts of its cards
//   the rest  the card file
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "cards/cards.h"
#include "cards/reader_state.h"
#include "runtime/stop.h"
#include "runtime/units.h"
#include "state/run_state.h"

using namespace cards;

namespace {

struct Card {
  const char* code;
  const char* label;
};

// Label texts as the programs give them.
const Card kCards[] = {
    {"A80 ", "TITRE :"},
    {"16I5", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,NJ2,LECIJ,STFI,STFJ"},
    {"16I5", "OPTIONS : IOUT,IMPVP,IMPFI,IMPFJ,NGR"},
    {"80I1", "ORGAN (ORGANISATION DES NJ VARIABLES, 1=ACTIVE, 0=SUPPLEMENTAIRE) :"},
    {"80I1", "GRAPHE (NGR DEMANDES DE GRAPHIQUES) : X,Y,GI,GJ,NCHAR,OPT,NPAGE,CADRE"},
    {"8F10", "POIDS : P1,P2,P3"},
    {"20A4", "NOMS :"},
    {"LIST", "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :"},
};

const int kPrograms[] = {201, 202, 212, 105, 203, 204};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  unsigned choice = in.byte();
  int noprg = kPrograms[choice % std::size(kPrograms)];
  int nvalues = 1 + static_cast<int>((choice >> 3) & 31);  // list lengths: 1 to 32
  std::string cards = fuzz::put_file("cards.txt", in.rest);

  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  RunState rs(units);
  rs.unites.IIMPR = rt::CONSOLE_UNIT;
  rs.unites.IENTR = 45;
  if (units.open(45, {cards, rt::Status::Old, rt::Action::Read}) != 0) return 0;
  reader_state(rs).cards.start_program();

  std::vector<int> ival(100, 0);
  std::vector<double> rval(100, 0.0);
  std::vector<std::string> names(100, "    ");
  std::string text(1200, ' ');
  try {
    for (int k = 0; k < static_cast<int>(std::size(kCards)); ++k) {
      const Card& c = kCards[k];
      std::string label = c.label;
      label.resize(80, ' ');
      int nival = 1, nrval = 1, nnames = 1;
      switch (k) {
        case 1:
          nival = 8;
          break;
        case 2:
          nival = 5;
          break;
        case 3:
          nival = nvalues;
          break;
        case 4:
          nival = 10 * (1 + nvalues % 3);
          break;
        case 5:
          nrval = 3;
          break;
        case 6:
          nnames = nvalues;
          break;
        case 7:
          nrval = nvalues;
          nnames = nvalues;
          break;
      }
      int ierr = 0;
      LECCAR(rs, c.code,
             {.batch = true,
              .nival = nival,
              .nrval = nrval,
              .nnames = nnames,
              .ientr = 45,
              .iimpr = rt::CONSOLE_UNIT,
              .noprg = noprg,
              .nocart = k + 1},
             label, ival, rval, names, text, ierr);
      if (ierr != 0) break;
    }
  } catch (const rt::ProcessStop&) {
  }
  units.close_all();
  return 0;
}
