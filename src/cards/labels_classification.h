#pragma once
// The labels of the classifications' keyword cards. A program reads its keyword cards under these
// labels and takes each value by its keyword's name; the front end writes the cards it makes for
// these programs under the same labels. Each family has its own header, so that a keyword added to
// one program's label rebuilds that family and the steps that write its cards.
#include "cards/card_label.h"
#include "cards/labels_cah.h"

namespace cards::labels {
namespace cahvor {
inline constexpr CardLabel PARAM_LABEL = {
    "CAHVOR", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NFSTOC,IOPT,LECIJ,STCAH"};
}  // namespace cahvor
namespace cah2co {
inline constexpr CardLabel PARAM_LABEL = {
    "CAH2CO", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NFSTOC,IOPT,NPLACE,LECIJ,STCAH"};
}  // namespace cah2co
namespace cah2in {
inline constexpr CardLabel PARAM_LABEL = {"CAH2IN",
                                          "PARAM (PARAMETRES GENERAUX) : NI,NJ,NPLACE,LECIJ,STCAH"};
}  // namespace cah2in
namespace simcah {
inline constexpr CardLabel PARAM_LABEL = {
    "SIMCAH", "PARAM (PARAMETRES GENERAUX) : NI,NJ,IOPT,NPLACE,NSIM,LECIJ,STCAH"};
inline constexpr CardLabel OPTIONS_LABEL = {"SIMCAH", "OPTIONS : HISTO,DESCRI,ARBRE,HASARD"};
}  // namespace simcah
namespace cahdis {
inline constexpr CardLabel PARAM_LABEL = {
    "CAHDIS", "PARAM (PARAMETRES GENERAUX) : NI,IPOND,ICAR,LECDIS,STCAH"};
inline constexpr CardLabel OPTIONS_LABEL = {"CAHDIS", "OPTIONS : DIST,ULTRA,HISTO,DESCRI,ARBRE"};
}  // namespace cahdis
namespace nuedyn {
inline constexpr CardLabel PARAM_LABEL = {
    "NUEDYN", "PARAM : NI,NJ,NFSTOC,IOPT,NCL,NFORT,IPOND,LECIJ,LECNO,STAF"};
inline constexpr CardLabel OPTIONS_LABEL = {"NUEDYN",
                                            "OPTIONS : NTIR,NETAL,NITER,IOUT,ISORT,HASARD"};
}  // namespace nuedyn
namespace boulop {
inline constexpr CardLabel PARAM_LABEL = {
    "BOULOP", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NFSTOC,IOPT,NITER,NMAX,LECIJ,STAF,STCO"};
inline constexpr CardLabel CLASSE_LABEL = {"BOULOP", "CLASSE (RAYON MAXIMUM) : RAYON"};
}  // namespace boulop
namespace clacah {
inline constexpr CardLabel PARAM_LABEL = {"CLACAH",
                                          "PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1"};
}  // namespace clacah
namespace impcah {
inline constexpr CardLabel PARAM_LABEL = {"IMPCAH",
                                          "PARAM (PARAMETRES GENERAUX) : NI,NCL,NCAR,LECAH,LECNI"};
inline constexpr CardLabel OPTIONS_LABEL = {"IMPCAH", "OPTIONS : HISTO,DESCRI"};
}  // namespace impcah
namespace supcah {
inline constexpr CardLabel PARAM_LABEL = {
    "SUPCAH", "PARAM (PARAMETRES GENERAUX) : NI1,NI2,NJ,IOPT,LECAH,LECI1,LECI2"};
inline constexpr CardLabel OPTIONS_LABEL = {"SUPCAH", "OPTIONS : IFORS,HISTO,ARBRE,NCL,DESCRI"};
}  // namespace supcah
namespace compqu {
inline constexpr CardLabel PARAM_LABEL = {
    "COMPQU", "PARAM (PARAMETRES GENERAUX) : NI1,NJ,NI2,NNS,IOPT,LECAH,LECI1,LECI2"};
inline constexpr CardLabel OPTIONS_LABEL = {"COMPQU", "OPTIONS : IFORS,ITAB,ISUP,ICLA"};
}  // namespace compqu
namespace histpr {
inline constexpr CardLabel PARAM_LABEL = {
    "HISTPR", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NFSTOC,NNS,IOPT,LECAH,LECIJ"};
}  // namespace histpr
namespace zozeva {
inline constexpr CardLabel PARAM_LABEL = {
    "ZOZEVA", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NOEUD,NC,COR,LECAH,LECIJ"};
}  // namespace zozeva
}  // namespace cards::labels
