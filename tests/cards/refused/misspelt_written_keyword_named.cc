// A keyword misspelt where a card is written by name: the message names the word written.
// The build stops with: ""NPLACX""
#include "cards/card_label.h"
namespace {
constexpr cards::CardLabel LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NJ,NPLACE,LECIJ,STCAH";
}
int main() {
  constexpr auto row = cards::written_values<LABEL, int>(cards::keyword<"NI">(12),
                                                         cards::keyword<"NPLACX">(0));
  return row[0];
}
