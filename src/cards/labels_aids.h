#pragma once
// The labels of the interpretation aids' and representations' keyword cards. A program reads its
// keyword cards under these labels and takes each value by its keyword's name; the front end writes
// the cards it makes for these programs under the same labels. Each family has its own header, so
// that a keyword added to one program's label rebuilds that family and the steps that write its
// cards.
#include "cards/card_label.h"

namespace cards::labels {
namespace aid {  // AIDAFC and AIDACP
inline constexpr CardLabel PARAM_LABEL = {
    "AIDAFC AIDACP", "PARAM : NI,NJ,NF,NI2,NJ2,NCARI,NCARJ,LECFI,LECNI,LECFJ,LECNJ"};
inline constexpr CardLabel DEMANDES_LABEL = {"AIDAFC AIDACP", "DEMANDES : NTR,NTF,NHI,NGR"};
}  // namespace aid
namespace dovuro {
inline constexpr CardLabel PARAM_LABEL = {
    "DOVURO", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,KF,LECIJ,LECFI,LECFJ"};
inline constexpr CardLabel OPTIONS_LABEL = {"DOVURO", "OPTIONS : IOUT,NCLAS,KIJ,KI,KJ"};
}  // namespace dovuro
namespace repcah {
inline constexpr CardLabel PARAM_LABEL = {
    "REPCAH", "PARAM (PARAMETRES GENERAUX) : NI,NF,NNS,NREP,LECAH,LECFI"};
inline constexpr CardLabel OPTIONS_LABEL = {"REPCAH", "OPTIONS : CAH,VALPR,TABD,TABC"};
}  // namespace repcah
namespace reppar {
inline constexpr CardLabel PARAM_LABEL = {
    "REPPAR", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NP,NREP,LECLA,LECFI,LECFJ"};
}  // namespace reppar
}  // namespace cards::labels
