// A card written by name that leaves out a keyword before the last one it gives (here the
// label's LECAH, as a keyword inserted in the label would be): the values would shift.
// The build stops with: "a keyword before the last one written is not written"
#include "cards/card_label.h"
namespace {
constexpr cards::CardLabel LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI";
}
int main() {
  const auto row = cards::written_values<LABEL>(cards::keyword<"NI">(9), cards::keyword<"NP">(2),
                                                cards::keyword<"LECNI">(1));
  return row[0];
}
