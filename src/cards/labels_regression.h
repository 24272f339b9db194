#pragma once
// The labels of the regressions' keyword cards. A program reads its keyword cards under these
// labels and takes each value by its keyword's name; the front end writes the cards it makes for
// these programs under the same labels. Each family has its own header, so that a keyword added to
// one program's label rebuilds that family and the steps that write its cards.
#include "cards/card_label.h"

namespace cards::labels {
namespace regqox {
inline constexpr CardLabel PARAM_LABEL = {"REGQOX",
                                          "PARAM : NI,NIB,NIT,NJ,NMOY,IPOS,NPA,NUM,LECIJ,STCOEF"};
inline constexpr CardLabel OPTIONS_LABEL = {"REGQOX", "OPTIONS : IOUT,NYY,NGR1,NGR2,NGR3,NGR4"};
inline constexpr CardLabel SEUILS_LABEL = {"REGQOX",
                                           "SEUILS (D'ENTREE ET DE SORTIE) : FENTR,FSORT"};
}  // namespace regqox
namespace vizuru {
inline constexpr CardLabel PARAM_LABEL = {
    "VIZURU", "PARAM : NIB,NIT,NIA,NJ1,NJ2,NFSTOC,KBMAX,IOPT,IPOND,LECIJ1,LECIJ2"};
inline constexpr CardLabel OPTIONS_LABEL = {
    "VIZURU", "OPTIONS : NQUANT,NQUALI,NCLASS,NESTIM,IOUT,IVOIS,IAFF"};
}  // namespace vizuru
}  // namespace cards::labels
