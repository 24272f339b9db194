// A keyword misspelt where its value is taken: the compiler's message names the word as it is
// written (here IRAPX, beside IRAP of the label), not a name cut short.
// The build stops with: ""IRAPX""
#include "cards/card_label.h"
namespace {
constexpr cards::CardLabel LABEL = "OPTIONS : CAH,VALPR,IRAP,TABD";
}
int main() {
  cards::Keywords<LABEL> v;
  return v.get<"IRAPX">();
}
