// A keyword of a program's own that its PARAM label does not hold.
// The build stops with: "no keyword of that name in the card's label"
#include "program/frame.h"
namespace {
constexpr cards::CardLabel LABEL = {
    "ANCOMP", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,NJ2,LECIJ,STFI,STFJ"};
}
int main() {
  int IPOND = 0;
  program::Program prog;
  prog.param = program::ParamCard("ANCOMP", LABEL);
  prog.own = {{LABEL.place("IPOND"), &IPOND}};
  return IPOND;
}
