// A keyword the card's label does not hold.
// The build stops with: "no keyword of that name in the card's label"
#include "cards/card_label.h"
namespace {
constexpr cards::CardLabel LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH";
}
int main() {
  cards::Keywords<LABEL> v;
  return v.get<"LECNI">();
}
