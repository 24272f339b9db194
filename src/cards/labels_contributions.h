#pragma once
// The labels of the contribution programs' keyword cards. A program reads its keyword cards under
// these labels and takes each value by its keyword's name; the front end writes the cards it makes
// for these programs under the same labels. Each family has its own header, so that a keyword added
// to one program's label rebuilds that family and the steps that write its cards.
#include "cards/card_label.h"

namespace cards::labels {
namespace cnca {  // CNCACP and CNCACR
inline constexpr CardLabel PARAM_LABEL = {
    "CNCACR CNCACP", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NVAR,NNS,INER,LECAH,LECIJ"};
}  // namespace cnca
namespace cncafa {
inline constexpr CardLabel PARAM_LABEL = {
    "CNCAFA", "PARAM (PARAMETRES GENERAUX) : NI,NF,NFSTOC,NNS,OPT,LECAH,LECFI"};
}  // namespace cncafa
namespace cninfo {
inline constexpr CardLabel PARAM_LABEL = {"CNINFO",
                                          "PARAM (PARAMETRES GENERAUX) : NI,NJ,NNS,LECAH,LECIJ"};
inline constexpr CardLabel OPTIONS_LABEL = {
    "CNINFO", "OPTIONS : ICAH,IDON,FRAI,FRACL,NEGUEN,PROFI,PROFCL,CONTI,CONTCL,ECART"};
}  // namespace cninfo
namespace cnpafa {
inline constexpr CardLabel PARAM_LABEL = {
    "CNPAFA", "PARAM (PARAMETRES GENERAUX) : NI,NF,NFSTOC,NP,OPT,LECLA,LECFI"};
inline constexpr CardLabel OPTION_LABEL = {"CNPAFA", "OPTION : IOUT"};
}  // namespace cnpafa
namespace cnpa {  // CNPACP and CNPACR
inline constexpr CardLabel PARAM_LABEL = {
    "CNPACR CNPACP", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NVAR,NP,OPT,LECLA,LECIJ"};
inline constexpr CardLabel OPTIONS_LABEL = {"CNPACR CNPACP", "OPTIONS : IOUT,DIPOLES"};
}  // namespace cnpa
}  // namespace cards::labels
