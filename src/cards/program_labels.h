#pragma once
// The labels of the programs' keyword cards, one namespace a program (or a group of programs
// that read the same cards), in the order of the plans of program_cards.h. A program reads
// its keyword cards under these labels and takes each value by its keyword's name
// (cards::Keywords); the front end writes the cards it makes for a program under the same
// labels, each value given by its keyword's name. A keyword added to, moved in or taken from
// a label here moves, or stops the build of, every reader and writer of that card at once.
#include "cards/card_label.h"

namespace cards::labels {
// The factorial analyses.
namespace standard {  // ANCORR, ANCOMP and ACPPON's OPTIONS card, read by the factorial frame
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : IOUT,IMPVP,IMPFI,IMPFJ,NGR";
}  // namespace standard
namespace ancorr {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,NJ2,LECIJ,STFI,STFJ";
}  // namespace ancorr
namespace ancomp {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,NJ2,IPOND,LECIJ,STFI,STFJ";
}  // namespace ancomp
namespace acppon {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,NJ2,IPOND,JPOND,NRED,LECIJ,STFI,STFJ";
}  // namespace acppon
namespace acmult {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NQ,NF,NI2,NQ2,LECIJ,STFI,STFJ";
inline constexpr CardLabel OPTIONS_LABEL =
    "OPTIONS : NJMAX,MODMAX,EFFMIN,MODSUP,IOUT,IMPVP,IMPFI,IMPFJ,NGR";
inline constexpr CardLabel MODSUP_LABEL = "MODSUP (MODALITES SUPPLEMENTAIRES) : NUMQ,MODAL";
}  // namespace acmult
namespace anadis {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NI2,NF,IPOND,ICAR,LECDIS,STFI";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : NGR,IOUT,IDIAG,IMPVP,IMPF,IRE,IDIF";
}  // namespace anadis
namespace dscorr {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NJ,NIOUT,NJOUT,LECIJ";
inline constexpr CardLabel OPTIONS_LABEL =
    "OPTIONS : IOUT,FRABS,CONTRI,PROFI,PROFJ,HISTI,HISTJ,ROI,ROJ";
}  // namespace dscorr

// The classifications.
namespace cah {  // the OPTIONS card of the classifications that add no keyword of their own
inline constexpr CardLabel CAH_OPTIONS_LABEL = "OPTIONS : HISTO,DESCRI,ARBRE";
}  // namespace cah
namespace cahvor {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NFSTOC,IOPT,LECIJ,STCAH";
}  // namespace cahvor
namespace cah2co {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NFSTOC,IOPT,NPLACE,LECIJ,STCAH";
}  // namespace cah2co
namespace cah2in {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NJ,NPLACE,LECIJ,STCAH";
}  // namespace cah2in
namespace simcah {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,IOPT,NPLACE,NSIM,LECIJ,STCAH";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : HISTO,DESCRI,ARBRE,HASARD";
}  // namespace simcah
namespace cahdis {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,IPOND,ICAR,LECDIS,STCAH";
}  // namespace cahdis
namespace nuedyn {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM : NI,NJ,NFSTOC,IOPT,NCL,NFORT,IPOND,LECIJ,LECNO,STAF";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : NTIR,NETAL,NITER,IOUT,ISORT,HASARD";
}  // namespace nuedyn
namespace boulop {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NFSTOC,IOPT,NITER,NMAX,LECIJ,STAF,STCO";
inline constexpr CardLabel CLASSE_LABEL = "CLASSE (RAYON MAXIMUM) : RAYON";
}  // namespace boulop
namespace clacah {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1";
}  // namespace clacah
namespace impcah {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NCL,NCAR,LECAH,LECNI";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : HISTO,DESCRI";
}  // namespace impcah
namespace supcah {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI1,NI2,NJ,IOPT,LECAH,LECI1,LECI2";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : IFORS,HISTO,ARBRE,NCL,DESCRI";
}  // namespace supcah
namespace compqu {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI1,NJ,NI2,NNS,IOPT,LECAH,LECI1,LECI2";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : IFORS,ITAB,ISUP,ICLA";
}  // namespace compqu
namespace histpr {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NFSTOC,NNS,IOPT,LECAH,LECIJ";
}  // namespace histpr
namespace zozeva {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NOEUD,NC,COR,LECAH,LECIJ";
}  // namespace zozeva

// The interpretation aids and representations.
namespace aid {  // AIDAFC and AIDACP
inline constexpr CardLabel PARAM_LABEL =
    "PARAM : NI,NJ,NF,NI2,NJ2,NCARI,NCARJ,LECFI,LECNI,LECFJ,LECNJ";
inline constexpr CardLabel DEMANDES_LABEL = "DEMANDES : NTR,NTF,NHI,NGR";
}  // namespace aid
namespace dovuro {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,KF,LECIJ,LECFI,LECFJ";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : IOUT,NCLAS,KIJ,KI,KJ";
}  // namespace dovuro
namespace repcah {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NF,NNS,NREP,LECAH,LECFI";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : CAH,VALPR,TABD,TABC";
}  // namespace repcah
namespace reppar {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NP,NREP,LECLA,LECFI,LECFJ";
}  // namespace reppar

// The contributions.
namespace cnca {  // CNCACP and CNCACR
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NVAR,NNS,INER,LECAH,LECIJ";
}  // namespace cnca
namespace cncafa {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NF,NFSTOC,NNS,OPT,LECAH,LECFI";
}  // namespace cncafa
namespace cninfo {
inline constexpr CardLabel PARAM_LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NJ,NNS,LECAH,LECIJ";
inline constexpr CardLabel OPTIONS_LABEL =
    "OPTIONS : ICAH,IDON,FRAI,FRACL,NEGUEN,PROFI,PROFCL,CONTI,CONTCL,ECART";
}  // namespace cninfo
namespace cnpafa {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NF,NFSTOC,NP,OPT,LECLA,LECFI";
inline constexpr CardLabel OPTION_LABEL = "OPTION : IOUT";
}  // namespace cnpafa
namespace cnpa {  // CNPACP and CNPACR
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NJ,NVAR,NP,OPT,LECLA,LECIJ";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : IOUT,DIPOLES";
}  // namespace cnpa

// The multiple tables.
namespace afmult {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NI2,NJ,NVQ,NBL,NBL2,NF,LECIJ,STFI,STFJ";
inline constexpr CardLabel OPTIONS_LABEL =
    "OPTIONS : IOUT,IOUG,IOUM,IOUC,IMPFI,IMPFJ,NGR,ICR,IPOIDS,METRI";
}  // namespace afmult
namespace kelma2 {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NI,NI2,NJ,NT,NT2,NF,LECIJ,STFI,STFJ";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : IGCOS,NGR,IMPFI";
}  // namespace kelma2

// The discriminant analyses.
namespace baryc2 {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,LECIB,LECIT,LECIA,STCOEF";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : LTEST,LANON,IOUT,ISORT";
}  // namespace baryc2
namespace baryc3 {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,NG,LECIB,LECIT,LECIA";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : LTEST,LANON,IOUT,IMPFI,NGR,IDIST";
}  // namespace baryc3
namespace river2 {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,NF,NPAS,LECIB,LECIT,LECIA,STCOEF";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : LTEST,LANON,IOUT,IMPFI,NGR,IMPI";
}  // namespace river2
namespace vador3 {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX): NIB,NIT,NIA,NJ,NG,NF,NPAS,LECIB,LECIT,LECIA,STCOEF ";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : LTEST,LANON,IOUT,IMPFI,NGR,IMPI";
}  // namespace vador3
namespace razud2 {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,NPAS,IOUT,LECIB,LECIT,LECIA,IMPI";
}  // namespace razud2
namespace rerez3 {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM (PARAMETRES GENERAUX) : NIB,NIT,NIA,NJ,NG,NPAS,IOUT,LECIB,LECIT,LECIA,IMPI";
}  // namespace rerez3

// The regressions.
namespace regqox {
inline constexpr CardLabel PARAM_LABEL = "PARAM : NI,NIB,NIT,NJ,NMOY,IPOS,NPA,NUM,LECIJ,STCOEF";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : IOUT,NYY,NGR1,NGR2,NGR3,NGR4";
inline constexpr CardLabel SEUILS_LABEL = "SEUILS (D'ENTREE ET DE SORTIE) : FENTR,FSORT";
}  // namespace regqox
namespace vizuru {
inline constexpr CardLabel PARAM_LABEL =
    "PARAM : NIB,NIT,NIA,NJ1,NJ2,NFSTOC,KBMAX,IOPT,IPOND,LECIJ1,LECIJ2";
inline constexpr CardLabel OPTIONS_LABEL = "OPTIONS : NQUANT,NQUALI,NCLASS,NESTIM,IOUT,IVOIS,IAFF";
}  // namespace vizuru

// The preparation programs.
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
