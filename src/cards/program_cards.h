#pragma once
// The cards of each program, in the order it reads them, with what the card reader must know
// of each LISTE card. A card's ordinal is its place in its program's plan, from 1, and the
// program takes every ordinal from here (`CLACAH_CARDS.ordinal("LISTE")`, refused at build
// time for a name the plan lacks).
//
// The list table that the card reader and the LISTE reader consult, keyed by the code a
// LISTE card is read under and the card's ordinal (the data unit an external base is named
// on, the type of the values, the one-line record format of the fixed-column form, the
// identifier, the names kept), is made from these plans alone: a card added to a program's
// plan moves every fact of the cards after it with them. A LISTE card is a card whose name
// in the plan begins with "LISTE", and it is declared with list_card and its facts.
#include <array>
#include <span>
#include <string_view>

#include "state/program.h"

namespace cards {

// Value type of a list: the edit descriptor generated for its variables (0: none).
enum ListType { LIST_INTEGERS = 1, LIST_REALS = 2, LIST_CHARACTERS = 3 };

// What the readers must know of a LISTE card.
struct ListFacts {
  short unit = 0;            // the data unit (11-14) an external base is named on
  int values = 0;            // the type of the list's values (ListType)
  bool one_line = false;     // the fixed-column form is one record-format line
  bool identifier = true;    // the list's first variable is the identifier
  bool names_kept = false;   // the names are not returned to the program
  bool stores_names = true;  // the list stores its variables' names (else it must store none)
};

// How the values of one statement of a request card are laid out in its group of integers
// (the card reader's regrouping, one of seven).
enum class RequestLayout { A, B, C, D, E, F, G };

// What the card reader must know of a request card: a card of statements, each named again
// and read as keyword=value pairs into a group of integers ("80I1").
struct RequestFacts {
  int names = 0;  // the value names of its label
  RequestLayout layout = RequestLayout::A;
  int kind = 0;  // the regrouping of its fixed-column form (0: not a request card)
};

// A card of a plan: its name and, for a LISTE card or a request card, its facts.
struct PlanCard {
  std::string_view name;
  ListFacts list;
  RequestFacts request;
  constexpr PlanCard() = default;
  constexpr PlanCard(const char* n) : name(n) {}
  constexpr PlanCard(std::string_view n, ListFacts facts) : name(n), list(facts) {}
  constexpr PlanCard(std::string_view n, RequestFacts facts) : name(n), request(facts) {}
};

// Whether a card of a plan is a LISTE card.
constexpr bool is_liste(std::string_view name) { return name.substr(0, 5) == "LISTE"; }

// A LISTE card of a plan, with its facts: its name must begin with "LISTE" and its values
// have a type, or the plan does not build.
consteval PlanCard list_card(std::string_view name, ListFacts facts) {
  if (!is_liste(name)) throw "a list card's name begins with LISTE";
  if (facts.values == 0) throw "a list card's values have a type";
  return PlanCard(name, facts);
}

// A request card of a plan, with its facts: its label's value names and its regrouping.
consteval PlanCard request_card(std::string_view name, RequestFacts facts) {
  if (is_liste(name)) throw "a request card is no list card";
  if (facts.names <= 0 || facts.kind <= 0) throw "a request card has value names and a regrouping";
  return PlanCard(name, facts);
}

struct CardPlan {
  std::string_view programs;       // the programs that read these cards, for messages
  std::array<int, 4> codes;        // the codes their LISTE cards are read under (0: none)
  std::array<PlanCard, 14> cards;  // the cards in their order

  // The ordinal of a card of the plan; a name not in the plan stops the build.
  consteval int ordinal(std::string_view name) const {
    for (std::size_t k = 0; k < cards.size(); ++k)
      if (!cards[k].name.empty() && cards[k].name == name) return static_cast<int>(k) + 1;
    throw "no card of that name in the program's plan";
  }
};

// The standard cards of the factorial programs.
inline constexpr CardPlan STANDARD_CARDS{
    "ANCORR, ANCOMP, ACPPON",
    {program_code("ANCORR"), program_code("ANCOMP")},
    {"TITRE", "PARAM", "OPTIONS", "ORGAN",
     request_card("GRAPHE", {.names = 8, .layout = RequestLayout::A, .kind = 1}),
     list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};
inline constexpr CardPlan ACMULT_CARDS{
    "ACMULT, ACMSPE",
    {program_code("ACMULT")},
    {"TITRE", "PARAM", "OPTIONS", "ORGAN", "MODSUP",
     request_card("GRAPHE", {.names = 8, .layout = RequestLayout::A, .kind = 1}),
     list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};
inline constexpr CardPlan ANADIS_CARDS{
    "ANADIS",
    {program_code("ANADIS")},
    {"TITRE", "PARAM", "OPTIONS", "ORGAN",
     request_card("GRAPHE", {.names = 7, .layout = RequestLayout::B, .kind = 1}), "VAR"}};
inline constexpr CardPlan DSCORR_CARDS{
    "DSCORR",
    {program_code("DSCORR")},
    {"TITRE", "PARAM", "OPTIONS", list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};

// The classification programs.
inline constexpr CardPlan CAH_CARDS{
    "CAHVOR, CAH2CO, CAH2IN, SIMCAH",
    {program_code("CAHVOR"), program_code("CAH2IN"), program_code("SIMCAH")},
    {"TITRE", "PARAM", "OPTIONS", list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};
inline constexpr CardPlan CAHDIS_CARDS{
    "CAHDIS", {program_code("CAHDIS")}, {"TITRE", "PARAM", "OPTIONS", "AGREGATION", "VAR"}};
inline constexpr CardPlan NUEDYN_CARDS{
    "NUEDYN",
    {program_code("NUEDYN")},
    {"TITRE", "PARAM", "OPTIONS", "NOYAUX",
     list_card("LISTE", {.unit = 11, .values = LIST_REALS, .one_line = true, .names_kept = true}),
     list_card("LISTE_ETALONS",
               {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan BOULOP_CARDS{
    "BOULOP",
    {program_code("BOULOP")},
    {"TITRE", "PARAM", "CLASSE", list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};
inline constexpr CardPlan CLACAH_CARDS{"CLACAH",
                                       {program_code("CLACAH")},
                                       {"TITRE", "PARAM", "CLASSES",
                                        list_card("LISTE", {.unit = 12,
                                                            .values = LIST_CHARACTERS,
                                                            .one_line = true,
                                                            .names_kept = true,
                                                            .stores_names = false})}};
inline constexpr CardPlan IMPCAH_CARDS{
    "IMPCAH",
    {program_code("IMPCAH")},
    {"TITRE", "PARAM", "OPTIONS",
     list_card("LISTE",
               {.unit = 12, .values = LIST_CHARACTERS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan SUPCAH_CARDS{
    "SUPCAH",
    {program_code("SUPCAH")},
    {"TITRE", "PARAM", "OPTIONS", list_card("LISTE", {.unit = 12, .values = LIST_REALS}),
     list_card("LISTE_SUP",
               {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan COMPQU_CARDS{
    "COMPQU",
    {program_code("COMPQU")},
    {"TITRE", "PARAM", "OPTIONS", list_card("LISTE", {.unit = 12, .values = LIST_REALS}),
     list_card("LISTE_SUP",
               {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan HISTPR_CARDS{
    "HISTPR",
    {program_code("HISTPR")},
    {"TITRE", "PARAM",
     list_card("LISTE", {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan ZOZEVA_CARDS{
    "ZOZEVA",
    {program_code("ZOZEVA")},
    {"TITRE", "PARAM", "NOEUDS", list_card("LISTE", {.unit = 12, .values = LIST_REALS})}};

// The interpretation aids and representations.
inline constexpr CardPlan AID_CARDS{
    "AIDAFC, AIDACP",
    {program_code("AIDAFC"), program_code("AIDACP")},
    {"TITRE", "PARAM", "DEMANDES",
     request_card("RESUME", {.names = 6, .layout = RequestLayout::C, .kind = 2}),
     request_card("RECAPI", {.names = 5, .layout = RequestLayout::D, .kind = 2}),
     request_card("DUZERI", {.names = 4, .layout = RequestLayout::E, .kind = 3}),
     request_card("GRAPHE", {.names = 8, .layout = RequestLayout::A, .kind = 1}),
     list_card("LISTE_I", {.unit = 12,
                           .values = LIST_CHARACTERS,
                           .one_line = true,
                           .identifier = false,
                           .names_kept = true,
                           .stores_names = false}),
     list_card("LISTE_J", {.unit = 14,
                           .values = LIST_CHARACTERS,
                           .one_line = true,
                           .identifier = false,
                           .names_kept = true,
                           .stores_names = false})}};
inline constexpr CardPlan DOVURO_CARDS{
    "DOVURO",
    {program_code("DOVURO")},
    {"TITRE", "PARAM", "OPTIONS",
     list_card("LISTE", {.unit = 11, .values = LIST_REALS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan REPCAH_CARDS{
    "REPCAH",
    {program_code("REPCAH")},
    {"TITRE", "PARAM", "OPTIONS",
     request_card("REPRES", {.names = 8, .layout = RequestLayout::A, .kind = 1})}};
inline constexpr CardPlan REPPAR_CARDS{
    "REPPAR",
    {program_code("REPPAR")},
    {"TITRE", "PARAM", "CLASSES",
     request_card("REPRES", {.names = 9, .layout = RequestLayout::F, .kind = 4}),
     list_card("LISTE",
               {.unit = 11, .values = LIST_INTEGERS, .one_line = true, .names_kept = true})}};

// The contributions.
inline constexpr CardPlan CNCA_CARDS{
    "CNCACR, CNCACP",
    {program_code("CNCACR"), program_code("CNCACP")},
    {"TITRE", "PARAM", "CHOIX", list_card("LISTE", {.unit = 12, .values = LIST_REALS})}};
inline constexpr CardPlan CNINFO_CARDS{
    "CNINFO",
    {program_code("CNINFO")},
    {"TITRE", "PARAM", "OPTIONS", list_card("LISTE", {.unit = 12, .values = LIST_REALS})}};
inline constexpr CardPlan CNPAFA_CARDS{
    "CNPAFA",
    {program_code("CNPAFA")},
    {"TITRE", "PARAM", "OPTION", "CLASSES",
     list_card("LISTE",
               {.unit = 11, .values = LIST_INTEGERS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan CNPA_CARDS{
    "CNPACR, CNPACP",
    {program_code("CNPACR"), program_code("CNPACP")},
    {"TITRE", "PARAM", "OPTIONS", "CLASSES", "CHOIX",
     list_card("LISTE_PARTITIONS",
               {.unit = 11, .values = LIST_INTEGERS, .one_line = true, .names_kept = true}),
     list_card("LISTE_DONNEES", {.unit = 12, .values = LIST_REALS})}};

// The multiple-table analyses.
inline constexpr CardPlan AFMULT_CARDS{
    "AFMULT",
    {program_code("AFMULT")},
    {"TITRE", "PARAM", "OPTIONS", "FACTEURS", "TYPES", "REPART", "MODAL",
     request_card("GRAPHE", {.names = 8, .layout = RequestLayout::G, .kind = 5}),
     list_card("LISTE", {.unit = 11, .values = LIST_REALS}),
     list_card("LISTE_POIDS",
               {.values = LIST_REALS, .one_line = true, .identifier = false, .names_kept = true})}};
inline constexpr CardPlan KELMA2_CARDS{
    "KELMA2",
    {program_code("KELMA2")},
    {"TITRE", "PARAM", "OPTIONS", "NUMEROS", "ORGAN", "FACTEURS",
     request_card("GRAPHE", {.names = 8, .layout = RequestLayout::A, .kind = 1}), "TABLEAUX",
     list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};

// The discriminant analyses.
inline constexpr CardPlan BARYC2_CARDS{
    "BARYC2",
    {program_code("BARYC2")},
    {"TITRE", "PARAM", "OPTIONS", "GRBASE", "GRTEST",
     list_card("LISTE", {.unit = 11, .values = LIST_REALS}),
     list_card("LISTE_TEST",
               {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true}),
     list_card("LISTE_ANON",
               {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan BARYC3_CARDS{
    "BARYC3",
    {program_code("BARYC3")},
    {"TITRE", "PARAM", "OPTIONS", "GROUPES", "GRBASE", "GRTEST",
     request_card("GRAPHE", {.names = 8, .layout = RequestLayout::A, .kind = 1}),
     list_card("LISTE", {.unit = 11, .values = LIST_REALS}),
     list_card("LISTE_TEST",
               {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true}),
     list_card("LISTE_ANON",
               {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan RIVER2_CARDS{
    "RIVER2",
    {program_code("RIVER2")},
    {"TITRE", "PARAM", "OPTIONS", "GRBASE", "GRTEST",
     request_card("GRAPHE", {.names = 8, .layout = RequestLayout::A, .kind = 1}),
     list_card("LISTE", {.unit = 11, .values = LIST_REALS}),
     list_card("LISTE_TEST",
               {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true}),
     list_card("LISTE_ANON",
               {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan VADOR3_CARDS{
    "VADOR3",
    {program_code("VADOR3")},
    {"TITRE", "PARAM", "OPTIONS", "GROUPES", "GRBASE", "GRTEST",
     request_card("GRAPHE", {.names = 8, .layout = RequestLayout::A, .kind = 1}),
     list_card("LISTE", {.unit = 11, .values = LIST_REALS}),
     list_card("LISTE_TEST",
               {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true}),
     list_card("LISTE_ANON",
               {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan RAZUD2_CARDS{
    "RAZUD2",
    {program_code("RAZUD2")},
    {"TITRE", "PARAM", "GRBASE", "GRTEST", list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};
inline constexpr CardPlan REREZ3_CARDS{"REREZ3",
                                       {program_code("REREZ3")},
                                       {"TITRE", "PARAM", "GROUPES", "GRBASE", "GRTEST",
                                        list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};

// The regressions.
inline constexpr CardPlan REGQOX_CARDS{"REGQOX",
                                       {program_code("REGQOX")},
                                       {"TITRE", "PARAM", "OPTIONS", "SEUILS",
                                        list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};
inline constexpr CardPlan VIZURU_CARDS{
    "VIZURU",
    {program_code("VIZURU")},
    {"TITRE", "PARAM", "OPTIONS", "QUANT", "QUALI", "CLASSES", "INDBASE", "INDTEST", "VOISINS",
     "ORGAN", list_card("LISTE", {.unit = 11, .values = LIST_REALS}),
     list_card("LISTE_VALEURS", {.unit = 12, .values = LIST_REALS})}};

// The preparation programs.
inline constexpr CardPlan REREZI_CARDS{"REREZI",
                                       {program_code("REREZI")},
                                       {"TITRE", "PARAM", "OPTION", "NOTES",
                                        list_card("LISTE", {.unit = 11, .values = LIST_INTEGERS})}};
inline constexpr CardPlan ZADURE_CARDS{"ZADURE",
                                       {program_code("ZADURE")},
                                       {"TITRE", "PARAM", "OPTION", "MODAL", "CODIF",
                                        list_card("LISTE", {.unit = 11, .values = LIST_INTEGERS})}};
inline constexpr CardPlan VADAZ1_CARDS{
    "VADAZ1",
    {program_code("VADAZ1")},
    {"TITRE", "PARAM", "RECOD", "BCODE", "CCODE", "CTABLE", "DCODE", "DTABLE", "ECODE", "COPIE",
     list_card("LISTE", {.unit = 11, .values = LIST_INTEGERS}),
     list_card("LISTE_SORTIE", {.values = LIST_INTEGERS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan ZODAR2_CARDS{
    "ZODAR2",
    {program_code("ZODAR2")},
    {"TITRE", "PARAM", "RECOD", "FCODE", "CLASSES", "GCODE", "COPIE",
     list_card("LISTE", {.unit = 11, .values = LIST_REALS}),
     list_card("LISTE_SORTIE", {.values = LIST_INTEGERS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan VEDUZI_CARDS{
    "VEDUZI",
    {program_code("VEDUZI")},
    {"TITRE", "PARAM", "OPTIONS", "LIGNE", "COLONNE",
     list_card("LISTE", {.unit = 11, .values = LIST_INTEGERS}),
     list_card("LISTE_SORTIE", {.values = LIST_INTEGERS, .one_line = true, .names_kept = true})}};
inline constexpr CardPlan DUZERI_CARDS{
    "DUZERI",
    {program_code("DUZERI")},
    {"TITRE", "PARAM", "OPTION", list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};
inline constexpr CardPlan ZORAZI_CARDS{
    "ZORAZI",
    {program_code("ZORAZI")},
    {"TITRE", "PARAM", "OPTION", list_card("LISTE", {.unit = 11, .values = LIST_INTEGERS})}};
inline constexpr CardPlan RUDURU_CARDS{
    "RUDURU",
    {program_code("RUDURU")},
    {"TITRE", "PARAM", "OPTIONS", list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};
inline constexpr CardPlan VIZEVU_CARDS{"VIZEVU",
                                       {program_code("VIZEVU")},
                                       {"TITRE", "PARAM", "OPTIONS", "DISTANCES",
                                        list_card("LISTE", {.unit = 11, .values = LIST_REALS})}};

// Every plan: the list table is made of them.
inline constexpr const CardPlan* CARD_PLANS[] = {
    &STANDARD_CARDS, &ACMULT_CARDS, &ANADIS_CARDS, &DSCORR_CARDS, &CAH_CARDS,    &CAHDIS_CARDS,
    &NUEDYN_CARDS,   &BOULOP_CARDS, &CLACAH_CARDS, &IMPCAH_CARDS, &SUPCAH_CARDS, &COMPQU_CARDS,
    &HISTPR_CARDS,   &ZOZEVA_CARDS, &AID_CARDS,    &DOVURO_CARDS, &REPCAH_CARDS, &REPPAR_CARDS,
    &CNCA_CARDS,     &CNINFO_CARDS, &CNPAFA_CARDS, &CNPA_CARDS,   &AFMULT_CARDS, &KELMA2_CARDS,
    &BARYC2_CARDS,   &BARYC3_CARDS, &RIVER2_CARDS, &VADOR3_CARDS, &RAZUD2_CARDS, &REREZ3_CARDS,
    &REGQOX_CARDS,   &VIZURU_CARDS, &REREZI_CARDS, &ZADURE_CARDS, &VADAZ1_CARDS, &ZODAR2_CARDS,
    &VEDUZI_CARDS,   &DUZERI_CARDS, &ZORAZI_CARDS, &RUDURU_CARDS, &VIZEVU_CARDS};

// The request cards of every plan under each of its codes, numbered from 1 in the plans'
// order: the row by which the card reader knows a request card. Walks them until
// found(row, code, ordinal) says so and gives that card's facts; null when none is found.
template <typename Found>
constexpr const RequestFacts* find_request_card(Found found) {
  int row = 0;
  for (const CardPlan* plan : CARD_PLANS)
    for (int c : plan->codes) {
      if (c == 0) continue;
      for (std::size_t k = 0; k < plan->cards.size(); ++k) {
        const RequestFacts& facts = plan->cards[k].request;
        if (facts.kind != 0 && found(++row, c, static_cast<int>(k) + 1)) return &facts;
      }
    }
  return nullptr;
}

// The row of the request card of a code and an ordinal (0: no request card of any plan).
constexpr int request_row(int code, int ordinal) {
  int at = 0;
  const RequestFacts* facts = find_request_card([&](int row, int c, int k) {
    at = row;
    return c == code && k == ordinal;
  });
  return facts ? at : 0;
}

// The facts of the request card of a row; null for a row that is none.
constexpr const RequestFacts* request_facts(int row) {
  return find_request_card([row](int r, int, int) { return r == row; });
}

// The facts of the LISTE card of a code and an ordinal; null for a pair that is no LISTE
// card of any plan.
constexpr const ListFacts* list_facts(int code, int ordinal) {
  if (ordinal < 1 || ordinal > 14) return nullptr;
  for (const CardPlan* plan : CARD_PLANS)
    for (int c : plan->codes)
      if (c != 0 && c == code) {
        const PlanCard& card = plan->cards[static_cast<std::size_t>(ordinal - 1)];
        if (is_liste(card.name)) return &card.list;
      }
  return nullptr;
}

}  // namespace cards
