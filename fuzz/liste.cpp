// LISTE and FLISTE cards: a title card, then the list card of one of the programs' list
// cards (bracketed list, name list, FLISTE with its own format, weights), read through
// LECCAR; the record format it builds is then parsed by the format engine.
//   byte 1    the program and card (low 4 bits), the number of variables (high 4 bits)
//   the rest  the card text after the title
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "cards/cards.h"
#include "cards/reader_state.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/units.h"
#include "state/run_state.h"

using namespace cards;

namespace {

struct ListCard {
  int noprg, nocart;
};
// List cards of integers, reals and characters, with and without an identifier.
const ListCard kLists[] = {{201, 6}, {202, 6}, {203, 5}, {205, 6}, {208, 12}, {224, 7},
                           {301, 8}, {302, 9}, {304, 4}, {225, 9}, {220, 8},  {105, 4},
                           {212, 4}, {101, 5}, {318, 4}, {306, 5}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  unsigned choice = in.byte();
  const ListCard card = kLists[choice & 15];
  int expected = 1 + static_cast<int>(choice >> 4);
  std::string cards = fuzz::put_file("cards.txt", "TITRE LISTE;\n" + std::string(in.rest));

  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  RunState rs(units);
  rs.unites.IIMPR = rt::CONSOLE_UNIT;
  rs.unites.IENTR = 45;
  if (units.open(45, {cards, rt::Status::Old, rt::Action::Read}) != 0) return 0;
  reader_state(rs).cards.start_program();

  std::vector<int> ival(1, 0);
  std::vector<double> rval(16, 0.0);
  std::vector<std::string> names(16, "    ");
  std::string text(1200, ' ');
  std::string title = "TITRE :";
  title.resize(80, ' ');
  std::string list = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
  list.resize(80, ' ');
  try {
    int ierr = 0;
    LECCAR(rs, "A80 ",
           {.batch = true,
            .nival = 1,
            .nrval = 1,
            .nnames = 1,
            .ientr = 45,
            .iimpr = rt::CONSOLE_UNIT,
            .noprg = card.noprg,
            .nocart = 1},
           title, ival, rval, names, text, ierr);
    if (ierr == 0) {
      text.assign(1200, ' ');
      LECCAR(rs, "LIST",
             {.batch = true,
              .nival = 1,
              .nrval = expected,
              .nnames = expected,
              .ientr = 45,
              .iimpr = rt::CONSOLE_UNIT,
              .noprg = card.noprg,
              .nocart = card.nocart},
             list, ival, rval, names, text, ierr);
      if (ierr == 0 && text[0] == '(') {
        rt::Format fmt;
        rt::FormatError err;
        rt::Format::try_parse(text, fmt, err);
      }
    }
  } catch (const rt::ProcessStop&) {
  }
  units.close_all();
  return 0;
}
