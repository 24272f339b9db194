#pragma once
// The labels of the discriminant analyses' keyword cards. A program reads its keyword cards under
// these labels and takes each value by its keyword's name; the front end writes the cards it makes
// for these programs under the same labels. Each family has its own header, so that a keyword added
// to one program's label rebuilds that family and the steps that write its cards.
#include "cards/card_label.h"

namespace cards::labels {
namespace baryc2 {
inline constexpr CardLabel PARAM_LABEL = {
    "BARYC2", "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,LECIB,LECIT,LECIA,STCOEF"};
inline constexpr CardLabel OPTIONS_LABEL = {"BARYC2", "OPTIONS : LTEST,LANON,IOUT,ISORT"};
}  // namespace baryc2
namespace baryc3 {
inline constexpr CardLabel PARAM_LABEL = {
    "BARYC3", "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,NG,LECIB,LECIT,LECIA"};
inline constexpr CardLabel OPTIONS_LABEL = {"BARYC3", "OPTIONS : LTEST,LANON,IOUT,IMPFI,NGR,IDIST"};
}  // namespace baryc3
namespace river2 {
inline constexpr CardLabel PARAM_LABEL = {
    "RIVER2", "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,NF,NPAS,LECIB,LECIT,LECIA,STCOEF"};
inline constexpr CardLabel OPTIONS_LABEL = {"RIVER2", "OPTIONS : LTEST,LANON,IOUT,IMPFI,NGR,IMPI"};
}  // namespace river2
namespace vador3 {
inline constexpr CardLabel PARAM_LABEL = {
    "VADOR3", "PARAM (PARAMETRES GENERAUX): NIB,NIT,NIA,NJ,NG,NF,NPAS,LECIB,LECIT,LECIA,STCOEF "};
inline constexpr CardLabel OPTIONS_LABEL = {"VADOR3", "OPTIONS : LTEST,LANON,IOUT,IMPFI,NGR,IMPI"};
}  // namespace vador3
namespace razud2 {
inline constexpr CardLabel PARAM_LABEL = {
    "RAZUD2", "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,NPAS,IOUT,LECIB,LECIT,LECIA,IMPI"};
}  // namespace razud2
namespace rerez3 {
inline constexpr CardLabel PARAM_LABEL = {
    "REREZ3", "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,NG,NPAS,IOUT,LECIB,LECIT,LECIA,IMPI"};
}  // namespace rerez3
}  // namespace cards::labels
