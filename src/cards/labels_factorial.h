#pragma once
// The labels of the factorial analyses' keyword cards. A program reads its keyword cards under
// these labels and takes each value by its keyword's name; the front end writes the cards it makes
// for these programs under the same labels. Each family has its own header, so that a keyword added
// to one program's label rebuilds that family and the steps that write its cards.
#include "cards/card_label.h"

namespace cards::labels {
namespace standard {  // ANCORR, ANCOMP and ACPPON's OPTIONS card, read by the factorial frame
inline constexpr CardLabel OPTIONS_LABEL = {"ANCORR ANCOMP ACPPON",
                                            "OPTIONS : IOUT,IMPVP,IMPFI,IMPFJ,NGR"};
}  // namespace standard
namespace ancorr {
inline constexpr CardLabel PARAM_LABEL = {
    "ANCORR", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,NJ2,LECIJ,STFI,STFJ"};
}  // namespace ancorr
namespace ancomp {
inline constexpr CardLabel PARAM_LABEL = {
    "ANCOMP", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,NJ2,IPOND,LECIJ,STFI,STFJ"};
}  // namespace ancomp
namespace acppon {
inline constexpr CardLabel PARAM_LABEL = {
    "ACPPON", "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,NJ2,IPOND,JPOND,NRED,LECIJ,STFI,STFJ"};
}  // namespace acppon
namespace acmult {
inline constexpr CardLabel PARAM_LABEL = {
    "ACMULT ACMSPE", "PARAM (PARAMETRES GENERAUX) : NI,NQ,NF,NI2,NQ2,LECIJ,STFI,STFJ"};
inline constexpr CardLabel OPTIONS_LABEL = {
    "ACMULT ACMSPE", "OPTIONS : NJMAX,MODMAX,EFFMIN,MODSUP,IOUT,IMPVP,IMPFI,IMPFJ,NGR"};
inline constexpr CardLabel MODSUP_LABEL = {"ACMULT ACMSPE",
                                           "MODSUP (MODALITES SUPPLEMENTAIRES) : NUMQ,MODAL"};
}  // namespace acmult
namespace anadis {
inline constexpr CardLabel PARAM_LABEL = {
    "ANADIS", "PARAM (PARAMETRES GENERAUX) : NI,NI2,NF,IPOND,ICAR,LECDIS,STFI"};
inline constexpr CardLabel OPTIONS_LABEL = {"ANADIS",
                                            "OPTIONS : NGR,IOUT,IDIAG,IMPVP,IMPF,IRE,IDIF"};
}  // namespace anadis
namespace dscorr {
inline constexpr CardLabel PARAM_LABEL = {"DSCORR",
                                          "PARAM (PARAMETRES GENERAUX) : NI,NJ,NIOUT,NJOUT,LECIJ"};
inline constexpr CardLabel OPTIONS_LABEL = {
    "DSCORR", "OPTIONS : IOUT,FRABS,CONTRI,PROFI,PROFJ,HISTI,HISTJ,ROI,ROJ"};
}  // namespace dscorr
}  // namespace cards::labels
