// A step procedure of two programs whose branch for one writes the card under the other's
// label (CAHVOR's branch copied into CAH2CO's, its label kept): CAH2CO would be given a card
// without NPLACE, its values at CAHVOR's places.
// The build stops with: "the card's label is another program's"
#include "cards/labels_classification.h"
#include "interface/steps/frame.h"
using cards::keyword;
using namespace cards::labels;
template <cards::Programs P>
void param_card(RunState& rs, StepFor<P> step) {
  if constexpr (P == cards::Programs("CAH2CO")) {
    card_keywords<cahvor::PARAM_LABEL>(step, rs, keyword<"NI">(9), keyword<"NJ">(4),
                                       keyword<"NFSTOC">(4), keyword<"IOPT">(1),
                                       keyword<"LECIJ">(3), keyword<"STCAH">(1));
  } else {
    card_keywords<cahvor::PARAM_LABEL>(step, rs, keyword<"NI">(9), keyword<"NJ">(4),
                                       keyword<"NFSTOC">(4), keyword<"IOPT">(1),
                                       keyword<"LECIJ">(3), keyword<"STCAH">(1));
  }
}
template void param_card(RunState&, StepFor<"CAH2CO">);
template void param_card(RunState&, StepFor<"CAHVOR">);
int main() {}
