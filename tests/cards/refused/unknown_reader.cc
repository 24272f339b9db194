// A keyword card's label that names, among the programs that read the card, a name the table
// of programs does not hold: no program could read the card under it.
// The build stops with: "no program of that name in the table of programs"
#include "cards/card_label.h"
namespace {
constexpr cards::CardLabel LABEL = {"CNCACR CNCACX", "PARAM (PARAMETRES GENERAUX) : NI,NJ"};
}
int main() { return LABEL.keywords(); }
