// The list table is made of the programs' plans: each LISTE card gives, under every code it
// is read under and at its ordinal, the facts its plan holds (its data unit, its values'
// type, its one-line record format, its identifier, its names kept), and no card of another
// kind, nor any place past a plan's cards, gives any. A card added to a plan before a LISTE
// card moves all of these with it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>
#include <string_view>

#include "cards/card_label.h"
#include "cards/cards.h"
#include "cards/liste.h"
#include "cards/program_cards.h"
#include "state/program.h"

namespace {

using cards::CardPlan;
using cards::LIST_CHARACTERS;
using cards::LIST_INTEGERS;
using cards::LIST_REALS;

// The code of a program of the table of programs, by its name.
int code_of(std::string_view program) {
  for (const ProgramName& p : PROGRAM_NAMES)
    if (program == p.name) return p.code;
  ADD_FAILURE() << program << " is no program of the table";
  return -1;
}

// Calls f(code, ordinal, card, where) for every card of every plan under each of its codes,
// and for two places past the plan's last card (an empty card there).
template <typename F>
void each_plan_card(F f) {
  const cards::PlanCard none{};
  for (const CardPlan* plan : cards::CARD_PLANS)
    for (int code : plan->codes) {
      if (code == 0) continue;
      for (std::size_t k = 0; k < plan->cards.size() + 2; ++k) {
        const int ordinal = static_cast<int>(k) + 1;
        const cards::PlanCard& card = k < plan->cards.size() ? plan->cards[k] : none;
        f(code, ordinal, card,
          std::string(plan->programs) + " (code " + std::to_string(code) + "), card " +
              std::to_string(ordinal) + " " + std::string(card.name));
      }
    }
}

TEST(ProgramCards, TheListTableIsThePlans) {
  each_plan_card([](int code, int ordinal, const cards::PlanCard& card, const std::string& where) {
    const cards::ListFacts facts = cards::is_liste(card.name) ? card.list : cards::ListFacts{};
    EXPECT_EQ(cards::UNILIS(code, ordinal), facts.unit) << where;
    EXPECT_EQ(cards::TYPLIS(code, ordinal), facts.values) << where;
    EXPECT_EQ(cards::LISFOR(code, ordinal), facts.one_line) << where;
    EXPECT_EQ(cards::IDFACU(code, ordinal), !facts.identifier) << where;
    EXPECT_EQ(cards::NOMSEC(code, ordinal), facts.names_kept) << where;
    if (cards::is_liste(card.name)) {
      EXPECT_NE(facts.values, 0) << where;
    }
  });
  // A code no plan holds (CAH2CO reads its LISTE card under CAHVOR's) has no list.
  EXPECT_EQ(cards::TYPLIS(program_code("CAH2CO"), cards::CAH_CARDS.ordinal("LISTE")), 0);
  EXPECT_EQ(cards::UNILIS(999, 4), 0);
}

// The list cards' facts as the readers have always read them, under each code a card is read
// under, so that a fact changed or a list card declared as a plain card is seen: the list
// table is made of the plans, and this table is what the plans must hold.
TEST(ProgramCards, TheListCardsAreKnown) {
  struct Known {
    const char* program;
    const char* card;
    cards::ListFacts facts;
  };
  // clang-format off
  const Known known[] = {
      {"ANCORR", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"ANCOMP", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"ACMULT", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"DSCORR", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"CAHVOR", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"CAH2IN", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"SIMCAH", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"NUEDYN", "LISTE", {.unit = 11, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"NUEDYN", "LISTE_ETALONS", {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"BOULOP", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"CLACAH", "LISTE", {.unit = 12, .values = LIST_CHARACTERS, .one_line = true, .names_kept = true, .stores_names = false}},
      {"IMPCAH", "LISTE", {.unit = 12, .values = LIST_CHARACTERS, .one_line = true, .names_kept = true}},
      {"SUPCAH", "LISTE", {.unit = 12, .values = LIST_REALS}},
      {"SUPCAH", "LISTE_SUP", {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"COMPQU", "LISTE", {.unit = 12, .values = LIST_REALS}},
      {"COMPQU", "LISTE_SUP", {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"HISTPR", "LISTE", {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"ZOZEVA", "LISTE", {.unit = 12, .values = LIST_REALS}},
      {"AIDAFC", "LISTE_I", {.unit = 12, .values = LIST_CHARACTERS, .one_line = true, .identifier = false, .names_kept = true, .stores_names = false}},
      {"AIDAFC", "LISTE_J", {.unit = 14, .values = LIST_CHARACTERS, .one_line = true, .identifier = false, .names_kept = true, .stores_names = false}},
      {"AIDACP", "LISTE_I", {.unit = 12, .values = LIST_CHARACTERS, .one_line = true, .identifier = false, .names_kept = true, .stores_names = false}},
      {"AIDACP", "LISTE_J", {.unit = 14, .values = LIST_CHARACTERS, .one_line = true, .identifier = false, .names_kept = true, .stores_names = false}},
      {"DOVURO", "LISTE", {.unit = 11, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"REPPAR", "LISTE", {.unit = 11, .values = LIST_INTEGERS, .one_line = true, .names_kept = true}},
      {"CNCACR", "LISTE", {.unit = 12, .values = LIST_REALS}},
      {"CNCACP", "LISTE", {.unit = 12, .values = LIST_REALS}},
      {"CNINFO", "LISTE", {.unit = 12, .values = LIST_REALS}},
      {"CNPAFA", "LISTE", {.unit = 11, .values = LIST_INTEGERS, .one_line = true, .names_kept = true}},
      {"CNPACR", "LISTE_PARTITIONS", {.unit = 11, .values = LIST_INTEGERS, .one_line = true, .names_kept = true}},
      {"CNPACR", "LISTE_DONNEES", {.unit = 12, .values = LIST_REALS}},
      {"CNPACP", "LISTE_PARTITIONS", {.unit = 11, .values = LIST_INTEGERS, .one_line = true, .names_kept = true}},
      {"CNPACP", "LISTE_DONNEES", {.unit = 12, .values = LIST_REALS}},
      {"AFMULT", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"AFMULT", "LISTE_POIDS", {.unit = 0, .values = LIST_REALS, .one_line = true, .identifier = false, .names_kept = true}},
      {"KELMA2", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"BARYC2", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"BARYC2", "LISTE_TEST", {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"BARYC2", "LISTE_ANON", {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"BARYC3", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"BARYC3", "LISTE_TEST", {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"BARYC3", "LISTE_ANON", {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"RIVER2", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"RIVER2", "LISTE_TEST", {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"RIVER2", "LISTE_ANON", {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"VADOR3", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"VADOR3", "LISTE_TEST", {.unit = 12, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"VADOR3", "LISTE_ANON", {.unit = 13, .values = LIST_REALS, .one_line = true, .names_kept = true}},
      {"RAZUD2", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"REREZ3", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"REGQOX", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"VIZURU", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"VIZURU", "LISTE_VALEURS", {.unit = 12, .values = LIST_REALS}},
      {"REREZI", "LISTE", {.unit = 11, .values = LIST_INTEGERS}},
      {"ZADURE", "LISTE", {.unit = 11, .values = LIST_INTEGERS}},
      {"VADAZ1", "LISTE", {.unit = 11, .values = LIST_INTEGERS}},
      {"VADAZ1", "LISTE_SORTIE", {.unit = 0, .values = LIST_INTEGERS, .one_line = true, .names_kept = true}},
      {"ZODAR2", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"ZODAR2", "LISTE_SORTIE", {.unit = 0, .values = LIST_INTEGERS, .one_line = true, .names_kept = true}},
      {"VEDUZI", "LISTE", {.unit = 11, .values = LIST_INTEGERS}},
      {"VEDUZI", "LISTE_SORTIE", {.unit = 0, .values = LIST_INTEGERS, .one_line = true, .names_kept = true}},
      {"DUZERI", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"ZORAZI", "LISTE", {.unit = 11, .values = LIST_INTEGERS}},
      {"RUDURU", "LISTE", {.unit = 11, .values = LIST_REALS}},
      {"VIZEVU", "LISTE", {.unit = 11, .values = LIST_REALS}},
  };
  // clang-format on
  std::vector<bool> met(std::size(known), false);
  each_plan_card([&](int code, int, const cards::PlanCard& card, const std::string& where) {
    if (!cards::is_liste(card.name)) return;
    bool found = false;
    for (std::size_t k = 0; k < std::size(known); ++k) {
      const Known& r = known[k];
      if (code_of(r.program) != code || card.name != r.card) continue;
      found = met[k] = true;
      EXPECT_EQ(card.list.unit, r.facts.unit) << where;
      EXPECT_EQ(card.list.values, r.facts.values) << where;
      EXPECT_EQ(card.list.one_line, r.facts.one_line) << where;
      EXPECT_EQ(card.list.identifier, r.facts.identifier) << where;
      EXPECT_EQ(card.list.names_kept, r.facts.names_kept) << where;
      EXPECT_EQ(card.list.stores_names, r.facts.stores_names) << where;
    }
    EXPECT_TRUE(found) << where << " is a list card the readers never had";
  });
  for (std::size_t k = 0; k < std::size(known); ++k)
    EXPECT_TRUE(met[k]) << known[k].program << " " << known[k].card << " is in no plan";
}

// The request cards are the plans' too: under every code of a plan, a request card's ordinal
// gives its row, its label's value count and its regrouping, and no other card gives any.
// The known request cards stand here as the card reader has always read them, so that a
// request card declared as a plain card, or moved, is seen.
TEST(ProgramCards, TheRequestCardsAreThePlans) {
  struct Known {
    const char* program;
    const char* card;
    int names, kind;
  };
  const Known known[] = {
      {"ANCORR", "GRAPHE", 8, 1}, {"ANCOMP", "GRAPHE", 8, 1}, {"KELMA2", "GRAPHE", 8, 1},
      {"ANADIS", "GRAPHE", 7, 1}, {"AIDAFC", "RESUME", 6, 2}, {"AIDACP", "RESUME", 6, 2},
      {"AIDAFC", "RECAPI", 5, 2}, {"AIDACP", "RECAPI", 5, 2}, {"AIDAFC", "DUZERI", 4, 3},
      {"AIDACP", "DUZERI", 4, 3}, {"AIDAFC", "GRAPHE", 8, 1}, {"AIDACP", "GRAPHE", 8, 1},
      {"REPCAH", "REPRES", 8, 1}, {"REPPAR", "REPRES", 9, 4}, {"AFMULT", "GRAPHE", 8, 5},
      {"BARYC3", "GRAPHE", 8, 1}, {"RIVER2", "GRAPHE", 8, 1}, {"VADOR3", "GRAPHE", 8, 1},
      {"ACMULT", "GRAPHE", 8, 1}};
  int rows = 0;
  each_plan_card([&](int code, int ordinal, const cards::PlanCard& card, const std::string& where) {
    const int row = cards::REQCAR(code, ordinal);
    EXPECT_EQ(row != 0, card.request.kind != 0) << where;
    EXPECT_EQ(cards::REGCHI(code, ordinal), card.request.kind) << where;
    if (row == 0) return;
    ++rows;
    ASSERT_NE(cards::request_facts(row), nullptr) << where;
    EXPECT_EQ(cards::request_facts(row)->names, card.request.names) << where;
    bool found = false;
    for (const Known& r : known)
      if (code_of(r.program) == code && card.name == r.card) {
        found = true;
        EXPECT_EQ(card.request.names, r.names) << where;
        EXPECT_EQ(card.request.kind, r.kind) << where;
      }
    EXPECT_TRUE(found) << where << " is a request card the reader never had";
  });
  EXPECT_EQ(rows, static_cast<int>(std::size(known)));
  EXPECT_EQ(cards::REQCAR(999, 5), 0);
  EXPECT_EQ(cards::request_facts(0), nullptr);
}

TEST(ProgramCards, OrdinalsAreThePlacesInThePlan) {
  constexpr cards::CardPlan plan{
      "TEST", {999}, {"TITRE", "PARAM", "OPTIONS", "LISTE", "LISTE_SUP"}};
  static_assert(plan.ordinal("TITRE") == 1 && plan.ordinal("LISTE") == 4 &&
                plan.ordinal("LISTE_SUP") == 5);
  static_assert(cards::is_liste("LISTE_SUP") && !cards::is_liste("CLASSES"));
  SUCCEED();
}

TEST(CardLabel, KeywordsAreTheNamesAfterTheColon) {
  static_assert(cards::label_keywords("PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1") ==
                5);
  static_assert(cards::label_keywords("OPTIONS : OPT, NOUT ") == 2);
  static_assert(cards::label_keywords("TITRE :") == 0);
  static_assert(cards::label_keywords("LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :") == 0);
  constexpr cards::CardLabel label = "OPTIONS : HISTO,DESCRI,ARBRE";
  static_assert(label.keywords() == 3 && label.text().size() == 28);
  SUCCEED();
}

}  // namespace

namespace keyword_cases {
constexpr cards::CardLabel LABEL = "PARAM (PARAMETRES GENERAUX) : NI,NP, LECAH ,,LECNI,STAF1";
}

TEST(CardLabel, KeywordsAreTakenByName) {
  using keyword_cases::LABEL;
  static_assert(LABEL.keywords() == 5);
  static_assert(LABEL.place("NI") == 0 && LABEL.place("LECAH") == 2 && LABEL.place("STAF1") == 4);
  static_assert(LABEL.keyword(2) == "LECAH" && LABEL.keyword(3) == "LECNI" &&
                LABEL.keyword(5).empty());
  cards::Keywords<LABEL> v;
  static_assert(decltype(v)::size == 5);
  for (int k = 0; k < v.size; ++k) v.values()[static_cast<std::size_t>(k)] = 10 * k;
  EXPECT_EQ(v.get<"NP">(), 10);
  EXPECT_EQ(v.get<"LECNI">(), 30);
  EXPECT_EQ(v.name(4), "STAF1");
}

// A card written by name puts each value at its keyword's place, in whatever order the
// writer gives them, and stops at the last keyword given.
TEST(CardLabel, ValuesWrittenByNameGoInTheLabelsOrder) {
  using keyword_cases::LABEL;
  constexpr auto row = cards::written_values<LABEL>(
      cards::keyword<"LECAH">(3), cards::keyword<"NI">(120), cards::keyword<"NP">(-2));
  static_assert(row.size() == 3);
  EXPECT_EQ(row[0], 120);
  EXPECT_EQ(row[1], -2);
  EXPECT_EQ(row[2], 3);
}
