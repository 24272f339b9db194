// A PARAM card of the standard cards whose label lacks one of the frame's keywords.
// The build stops with: "no keyword of that name in the card's label"
#include "program/frame.h"
namespace {
constexpr cards::CardLabel LABEL = {"ANCOMP",
                                    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,LECIJ,STFI,STFJ"};
}
int main() {
  program::Program prog;
  prog.param = program::ParamCard("ANCOMP", LABEL);
  return prog.param.NJ;
}
