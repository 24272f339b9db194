#pragma once
// The labels of the multiple-table programs' keyword cards. A program reads its keyword cards under
// these labels and takes each value by its keyword's name; the front end writes the cards it makes
// for these programs under the same labels. Each family has its own header, so that a keyword added
// to one program's label rebuilds that family and the steps that write its cards.
#include "cards/card_label.h"

namespace cards::labels {
namespace afmult {
inline constexpr CardLabel PARAM_LABEL = {
    "AFMULT", "PARAM (PARAMETRES GENERAUX) : NI,NI2,NJ,NVQ,NBL,NBL2,NF,LECIJ,STFI,STFJ"};
inline constexpr CardLabel OPTIONS_LABEL = {
    "AFMULT", "OPTIONS : IOUT,IOUG,IOUM,IOUC,IMPFI,IMPFJ,NGR,ICR,IPOIDS,METRI"};
}  // namespace afmult
namespace kelma2 {
inline constexpr CardLabel PARAM_LABEL = {
    "KELMA2", "PARAM (PARAMETRES GENERAUX) : NI,NI2,NJ,NT,NT2,NF,LECIJ,STFI,STFJ"};
inline constexpr CardLabel OPTIONS_LABEL = {"KELMA2", "OPTIONS : IGCOS,NGR,IMPFI"};
}  // namespace kelma2
}  // namespace cards::labels
