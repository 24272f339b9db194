#pragma once
// The labels of the preparation programs' keyword cards. A program reads its keyword cards under
// these labels and takes each value by its keyword's name; the front end writes the cards it makes
// for these programs under the same labels. Each family has its own header, so that a keyword added
// to one program's label rebuilds that family and the steps that write its cards.
#include "cards/card_label.h"

namespace cards::labels {
namespace rerezi {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NQ,LECIJ,STIJ";
inline constexpr CardLabel OPTION_LABEL = "OPTION : NOUT";
}  // namespace rerezi
namespace zadure {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NQ,NJ,MAXMOD,LECIJ,STIJ";
inline constexpr CardLabel OPTION_LABEL = "OPTION : NOUT";
}  // namespace zadure
namespace vadaz1 {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NQ,NJ,MAXMOD,LECIJ,STIJ";
inline constexpr CardLabel RECOD_LABEL =
    "RECOD (NOMBRE DE QUESTIONS A RECODER) : NVB,NVC,NVD,NVE,NVREST";
inline constexpr CardLabel BCODE_LABEL =
    "BCODE (RECODAGE DE TYPE B D'UNE QUESTION) : NUM,ZERO,MODAL";
inline constexpr CardLabel CCODE_LABEL = "CCODE (RECODAGE DE TYPE C D'UNE QUESTION) : NUM,NBORNE";
inline constexpr CardLabel DCODE_LABEL =
    "DCODE (RECODAGE DE TYPE D D'UNE QUESTION) : NUM,NREP,MODAL,TABLE";
inline constexpr CardLabel ECODE_LABEL = "ECODE (RECODAGE DE TYPE E D'UNE QUESTION) : NUM,MAX";
}  // namespace vadaz1
namespace zodar2 {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI1,NI2,NQ,NJ,MAXMOD,LECIJ,STIJ";
inline constexpr CardLabel RECOD_LABEL = "RECOD (NOMBRE DE QUESTIONS A RECODER) : NVF,NVG,NVREST";
}  // namespace zodar2
namespace veduzi {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NJL,NJC,LECIJ,STCR,STIJ";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : IFORS,IOUT";
}  // namespace veduzi
namespace duzeri {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NJ,NC,LECIJ";
inline constexpr CardLabel OPTION_LABEL = "OPTION : NOUT";
}  // namespace duzeri
namespace zorazi {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NJ,LECIJ,STIJ";
inline constexpr CardLabel OPTION_LABEL = "OPTION : IOUT";
}  // namespace zorazi
namespace ruduru {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NJ,NFSTOC,LECIJ,STIJ";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : OPT,NOUT";
}  // namespace ruduru
namespace vizevu {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NJ,LECIJ,STDIS";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : NOUT,IDIST,NC";
}  // namespace vizevu
}  // namespace cards::labels
