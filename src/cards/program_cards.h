#pragma once
// The cards of each program, in the order it reads them. A card's ordinal is its place in
// its program's plan, from 1, and the program takes every ordinal from here
// (`CLACAH_CARDS.ordinal("LISTE")`, refused at build time for a name the plan lacks).
//
// The list table (cards.cpp's UNILIS rows, liste.cpp's TYPE_*, NO_IDENTIFIER and NAMES_KEPT
// rows) is keyed by the code a LISTE card is read under and the card's ordinal. A card added
// to a program is added to its plan, which moves the ordinals after it: the test of the table
// (tests/cards/program_cards_test.cpp) then names, before any run, each LISTE card that has
// no value type in the table and each card of another kind that the table holds. A LISTE
// card is a card whose name in the plan begins with "LISTE".
#include <array>
#include <span>
#include <string_view>

namespace cards {

struct CardPlan {
  std::string_view programs;               // the programs that read these cards, for messages
  std::array<int, 4> codes;                // the codes their LISTE cards are read under (0: none)
  std::array<std::string_view, 14> cards;  // the cards' names in their order

  // The ordinal of a card of the plan; a name not in the plan stops the build.
  consteval int ordinal(std::string_view name) const {
    for (std::size_t k = 0; k < cards.size(); ++k)
      if (!cards[k].empty() && cards[k] == name) return static_cast<int>(k) + 1;
    throw "no card of that name in the program's plan";
  }
};

// Whether a card of a plan is a LISTE card.
constexpr bool is_liste(std::string_view name) { return name.substr(0, 5) == "LISTE"; }

// The standard cards of the factorial programs.
inline constexpr CardPlan STANDARD_CARDS{"ANCORR, ANCOMP, ACPPON",
                                         {201, 202},
                                         {"TITRE", "PARAM", "OPTIONS", "ORGAN", "GRAPHE", "LISTE"}};
inline constexpr CardPlan ACMULT_CARDS{
    "ACMULT, ACMSPE", {224}, {"TITRE", "PARAM", "OPTIONS", "ORGAN", "MODSUP", "GRAPHE", "LISTE"}};
inline constexpr CardPlan ANADIS_CARDS{
    "ANADIS", {212}, {"TITRE", "PARAM", "OPTIONS", "ORGAN", "GRAPHE", "VAR"}};
inline constexpr CardPlan DSCORR_CARDS{"DSCORR", {105}, {"TITRE", "PARAM", "OPTIONS", "LISTE"}};

// The classification programs.
inline constexpr CardPlan CAH_CARDS{
    "CAHVOR, CAH2CO, CAH2IN, SIMCAH", {204, 214, 318}, {"TITRE", "PARAM", "OPTIONS", "LISTE"}};
inline constexpr CardPlan CAHDIS_CARDS{
    "CAHDIS", {213}, {"TITRE", "PARAM", "OPTIONS", "AGREGATION", "VAR"}};
inline constexpr CardPlan NUEDYN_CARDS{
    "NUEDYN", {205}, {"TITRE", "PARAM", "OPTIONS", "NOYAUX", "LISTE", "LISTE_ETALONS"}};
inline constexpr CardPlan BOULOP_CARDS{"BOULOP", {206}, {"TITRE", "PARAM", "CLASSE", "LISTE"}};
inline constexpr CardPlan CLACAH_CARDS{"CLACAH", {305}, {"TITRE", "PARAM", "CLASSES", "LISTE"}};
inline constexpr CardPlan IMPCAH_CARDS{"IMPCAH", {304}, {"TITRE", "PARAM", "OPTIONS", "LISTE"}};
inline constexpr CardPlan SUPCAH_CARDS{
    "SUPCAH", {306}, {"TITRE", "PARAM", "OPTIONS", "LISTE", "LISTE_SUP"}};
inline constexpr CardPlan COMPQU_CARDS{
    "COMPQU", {317}, {"TITRE", "PARAM", "OPTIONS", "LISTE", "LISTE_SUP"}};
inline constexpr CardPlan HISTPR_CARDS{"HISTPR", {312}, {"TITRE", "PARAM", "LISTE"}};
inline constexpr CardPlan ZOZEVA_CARDS{"ZOZEVA", {311}, {"TITRE", "PARAM", "NOEUDS", "LISTE"}};

// The interpretation aids and representations.
inline constexpr CardPlan AID_CARDS{
    "AIDAFC, AIDACP",
    {301, 302},
    {"TITRE", "PARAM", "DEMANDES", "RESUME", "RECAPI", "DUZERI", "GRAPHE", "LISTE_I", "LISTE_J"}};
inline constexpr CardPlan DOVURO_CARDS{"DOVURO", {303}, {"TITRE", "PARAM", "OPTIONS", "LISTE"}};
inline constexpr CardPlan REPCAH_CARDS{"REPCAH", {307}, {"TITRE", "PARAM", "OPTIONS", "REPRES"}};
inline constexpr CardPlan REPPAR_CARDS{
    "REPPAR", {313}, {"TITRE", "PARAM", "CLASSES", "REPRES", "LISTE"}};

// The contributions.
inline constexpr CardPlan CNCA_CARDS{
    "CNCACR, CNCACP", {309, 310}, {"TITRE", "PARAM", "CHOIX", "LISTE"}};
inline constexpr CardPlan CNINFO_CARDS{"CNINFO", {319}, {"TITRE", "PARAM", "OPTIONS", "LISTE"}};
inline constexpr CardPlan CNPAFA_CARDS{
    "CNPAFA", {314}, {"TITRE", "PARAM", "OPTION", "CLASSES", "LISTE"}};
inline constexpr CardPlan CNPA_CARDS{
    "CNPACR, CNPACP",
    {315, 316},
    {"TITRE", "PARAM", "OPTIONS", "CLASSES", "CHOIX", "LISTE_PARTITIONS", "LISTE_DONNEES"}};

// The multiple-table analyses.
inline constexpr CardPlan AFMULT_CARDS{"AFMULT",
                                       {225},
                                       {"TITRE", "PARAM", "OPTIONS", "FACTEURS", "TYPES", "REPART",
                                        "MODAL", "GRAPHE", "LISTE", "LISTE_POIDS"}};
inline constexpr CardPlan KELMA2_CARDS{
    "KELMA2",
    {211},
    {"TITRE", "PARAM", "OPTIONS", "NUMEROS", "ORGAN", "FACTEURS", "GRAPHE", "TABLEAUX", "LISTE"}};

// The discriminant analyses.
inline constexpr CardPlan BARYC2_CARDS{
    "BARYC2",
    {220},
    {"TITRE", "PARAM", "OPTIONS", "GRBASE", "GRTEST", "LISTE", "LISTE_TEST", "LISTE_ANON"}};
inline constexpr CardPlan BARYC3_CARDS{"BARYC3",
                                       {221},
                                       {"TITRE", "PARAM", "OPTIONS", "GROUPES", "GRBASE", "GRTEST",
                                        "GRAPHE", "LISTE", "LISTE_TEST", "LISTE_ANON"}};
inline constexpr CardPlan RIVER2_CARDS{"RIVER2",
                                       {222},
                                       {"TITRE", "PARAM", "OPTIONS", "GRBASE", "GRTEST", "GRAPHE",
                                        "LISTE", "LISTE_TEST", "LISTE_ANON"}};
inline constexpr CardPlan VADOR3_CARDS{"VADOR3",
                                       {223},
                                       {"TITRE", "PARAM", "OPTIONS", "GROUPES", "GRBASE", "GRTEST",
                                        "GRAPHE", "LISTE", "LISTE_TEST", "LISTE_ANON"}};
inline constexpr CardPlan RAZUD2_CARDS{
    "RAZUD2", {209}, {"TITRE", "PARAM", "GRBASE", "GRTEST", "LISTE"}};
inline constexpr CardPlan REREZ3_CARDS{
    "REREZ3", {210}, {"TITRE", "PARAM", "GROUPES", "GRBASE", "GRTEST", "LISTE"}};

// The regressions.
inline constexpr CardPlan REGQOX_CARDS{
    "REGQOX", {207}, {"TITRE", "PARAM", "OPTIONS", "SEUILS", "LISTE"}};
inline constexpr CardPlan VIZURU_CARDS{
    "VIZURU",
    {208},
    {"TITRE", "PARAM", "OPTIONS", "QUANT", "QUALI", "CLASSES", "INDBASE", "INDTEST", "VOISINS",
     "ORGAN", "LISTE", "LISTE_VALEURS"}};

// The preparation programs.
inline constexpr CardPlan REREZI_CARDS{
    "REREZI", {101}, {"TITRE", "PARAM", "OPTION", "NOTES", "LISTE"}};
inline constexpr CardPlan ZADURE_CARDS{
    "ZADURE", {102}, {"TITRE", "PARAM", "OPTION", "MODAL", "CODIF", "LISTE"}};
inline constexpr CardPlan VADAZ1_CARDS{
    "VADAZ1",
    {103},
    {"TITRE", "PARAM", "RECOD", "BCODE", "CCODE", "CTABLE", "DCODE", "DTABLE", "ECODE", "COPIE",
     "LISTE", "LISTE_SORTIE"}};
inline constexpr CardPlan ZODAR2_CARDS{
    "ZODAR2",
    {104},
    {"TITRE", "PARAM", "RECOD", "FCODE", "CLASSES", "GCODE", "COPIE", "LISTE", "LISTE_SORTIE"}};
inline constexpr CardPlan VEDUZI_CARDS{
    "VEDUZI", {106}, {"TITRE", "PARAM", "OPTIONS", "LIGNE", "COLONNE", "LISTE", "LISTE_SORTIE"}};
inline constexpr CardPlan DUZERI_CARDS{"DUZERI", {107}, {"TITRE", "PARAM", "OPTION", "LISTE"}};
inline constexpr CardPlan ZORAZI_CARDS{"ZORAZI", {108}, {"TITRE", "PARAM", "OPTION", "LISTE"}};
inline constexpr CardPlan RUDURU_CARDS{"RUDURU", {109}, {"TITRE", "PARAM", "OPTIONS", "LISTE"}};
inline constexpr CardPlan VIZEVU_CARDS{
    "VIZEVU", {110}, {"TITRE", "PARAM", "OPTIONS", "DISTANCES", "LISTE"}};

// Every plan, for the test of the list table.
inline constexpr const CardPlan* CARD_PLANS[] = {
    &STANDARD_CARDS, &ACMULT_CARDS, &ANADIS_CARDS, &DSCORR_CARDS, &CAH_CARDS,    &CAHDIS_CARDS,
    &NUEDYN_CARDS,   &BOULOP_CARDS, &CLACAH_CARDS, &IMPCAH_CARDS, &SUPCAH_CARDS, &COMPQU_CARDS,
    &HISTPR_CARDS,   &ZOZEVA_CARDS, &AID_CARDS,    &DOVURO_CARDS, &REPCAH_CARDS, &REPPAR_CARDS,
    &CNCA_CARDS,     &CNINFO_CARDS, &CNPAFA_CARDS, &CNPA_CARDS,   &AFMULT_CARDS, &KELMA2_CARDS,
    &BARYC2_CARDS,   &BARYC3_CARDS, &RIVER2_CARDS, &VADOR3_CARDS, &RAZUD2_CARDS, &REREZ3_CARDS,
    &REGQOX_CARDS,   &VIZURU_CARDS, &REREZI_CARDS, &ZADURE_CARDS, &VADAZ1_CARDS, &ZODAR2_CARDS,
    &VEDUZI_CARDS,   &DUZERI_CARDS, &ZORAZI_CARDS, &RUDURU_CARDS, &VIZEVU_CARDS};

}  // namespace cards
