// A label that names one keyword twice: neither place can be taken.
// The build stops with: "a keyword stands twice in the card's label"
#include "cards/card_label.h"
namespace {
constexpr cards::CardLabel LABEL = "OPTIONS : IOUT,NGR,IOUT";
}
int main() {
  cards::Keywords<LABEL> v;
  return v.get<"IOUT">();
}
