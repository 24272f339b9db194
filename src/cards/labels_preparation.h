#pragma once
// The labels of the preparation programs' keyword cards. A program reads its keyword cards under
// these labels and takes each value by its keyword's name; the front end writes the cards it makes
// for these programs under the same labels. Each family has its own header, so that a keyword added
// to one program's label rebuilds that family and the steps that write its cards.
#include "cards/card_label.h"

namespace cards::labels {
namespace rerezi {
inline constexpr CardLabel PARAM_LABEL = {"REREZI",
                                          "PARAM (PARAMETRES GENERAUX) : NI,NQ,LECIJ,STIJ"};
inline constexpr CardLabel OPTION_LABEL = {"REREZI", "OPTION : NOUT"};
}  // namespace rerezi
namespace zadure {
inline constexpr CardLabel PARAM_LABEL = {
    "ZADURE", "PARAM (PARAMETRES GENERAUX) : NI,NQ,NJ,MAXMOD,LECIJ,STIJ"};
inline constexpr CardLabel OPTION_LABEL = {"ZADURE", "OPTION : NOUT"};
}  // namespace zadure
namespace vadaz1 {
inline constexpr CardLabel PARAM_LABEL = {
    "VADAZ1", "PARAM (PARAMETRES GENERAUX) : NI,NQ,NJ,MAXMOD,LECIJ,STIJ"};
inline constexpr CardLabel RECOD_LABEL = {
    "VADAZ1", "RECOD (NOMBRE DE QUESTIONS A RECODER) : NVB,NVC,NVD,NVE,NVREST"};
inline constexpr CardLabel BCODE_LABEL = {
    "VADAZ1", "BCODE (RECODAGE DE TYPE B D'UNE QUESTION) : NUM,ZERO,MODAL"};
inline constexpr CardLabel CCODE_LABEL = {"VADAZ1",
                                          "CCODE (RECODAGE DE TYPE C D'UNE QUESTION) : NUM,NBORNE"};
inline constexpr CardLabel DCODE_LABEL = {
    "VADAZ1", "DCODE (RECODAGE DE TYPE D D'UNE QUESTION) : NUM,NREP,MODAL,TABLE"};
inline constexpr CardLabel ECODE_LABEL = {"VADAZ1",
                                          "ECODE (RECODAGE DE TYPE E D'UNE QUESTION) : NUM,MAX"};
}  // namespace vadaz1
namespace zodar2 {
inline constexpr CardLabel PARAM_LABEL = {
    "ZODAR2", "PARAM (PARAMETRES GENERAUX) : NI1,NI2,NQ,NJ,MAXMOD,LECIJ,STIJ"};
inline constexpr CardLabel RECOD_LABEL = {"ZODAR2",
                                          "RECOD (NOMBRE DE QUESTIONS A RECODER) : NVF,NVG,NVREST"};
}  // namespace zodar2
namespace veduzi {
inline constexpr CardLabel PARAM_LABEL = {
    "VEDUZI", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NJL,NJC,LECIJ,STCR,STIJ"};
inline constexpr CardLabel OPTIONS_LABEL = {"VEDUZI", "OPTIONS : IFORS,IOUT"};
}  // namespace veduzi
namespace duzeri {
inline constexpr CardLabel PARAM_LABEL = {"DUZERI", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NC,LECIJ"};
inline constexpr CardLabel OPTION_LABEL = {"DUZERI", "OPTION : NOUT"};
}  // namespace duzeri
namespace zorazi {
inline constexpr CardLabel PARAM_LABEL = {"ZORAZI",
                                          "PARAM (PARAMETRES GENERAUX) : NI,NJ,LECIJ,STIJ"};
inline constexpr CardLabel OPTION_LABEL = {"ZORAZI", "OPTION : IOUT"};
}  // namespace zorazi
namespace ruduru {
inline constexpr CardLabel PARAM_LABEL = {"RUDURU",
                                          "PARAM (PARAMETRES GENERAUX) : NI,NJ,NFSTOC,LECIJ,STIJ"};
inline constexpr CardLabel OPTIONS_LABEL = {"RUDURU", "OPTIONS : OPT,NOUT"};
}  // namespace ruduru
namespace vizevu {
inline constexpr CardLabel PARAM_LABEL = {"VIZEVU",
                                          "PARAM (PARAMETRES GENERAUX) : NI,NJ,LECIJ,STDIS"};
inline constexpr CardLabel OPTIONS_LABEL = {"VIZEVU", "OPTIONS : NOUT,IDIST,NC"};
}  // namespace vizevu
}  // namespace cards::labels
