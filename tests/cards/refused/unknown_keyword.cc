// A keyword the card's label does not hold.
#include "cards/card_label.h"
namespace {
constexpr cards::CardLabel LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH";
}
int main() {
  cards::Keywords<LABEL> v;
  return v.get<"LECNI">();
}
