#pragma once
// The label of the OPTIONS card that the classification frame reads for the classifications
// that add no keyword of their own. It stands apart from the programs' own labels, so that
// what includes the frame is not rebuilt when one program's label changes.
#include "cards/card_label.h"

namespace cards::labels {
namespace cah {  // the OPTIONS card of the classifications that add no keyword of their own
inline constexpr CardLabel CAH_OPTIONS_LABEL = {"CAHVOR CAH2CO CAH2IN",
                                                "OPTIONS : HISTO,DESCRI,ARBRE"};
}  // namespace cah
}  // namespace cards::labels
