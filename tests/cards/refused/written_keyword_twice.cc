// A card written by name that gives one keyword twice.
// The build stops with: "a keyword is written twice on the card"
#include "cards/card_label.h"
namespace {
constexpr cards::CardLabel LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH";
}
int main() {
  const auto row = cards::written_values<LABEL>(cards::keyword<"NI">(9), cards::keyword<"NP">(2),
                                                cards::keyword<"NI">(1));
  return row[0];
}
