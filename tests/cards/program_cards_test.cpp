// The list table is made of the programs' plans: each LISTE card gives, under every code it
// is read under and at its ordinal, the facts its plan holds (its data unit, its values'
// type, its one-line record format, its identifier, its names kept), and no card of another
// kind, nor any place past a plan's cards, gives any. A card added to a plan before a LISTE
// card moves all of these with it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "cards/card_label.h"
#include "cards/cards.h"
#include "cards/liste.h"
#include "cards/program_cards.h"

namespace {

using cards::CardPlan;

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
    if (cards::is_liste(card.name)) EXPECT_NE(facts.values, 0) << where;
  });
  // A code no plan holds has no list.
  EXPECT_EQ(cards::TYPLIS(203, 4), 0);
  EXPECT_EQ(cards::UNILIS(999, 4), 0);
}

// The request cards are the plans' too: under every code of a plan, a request card's ordinal
// gives its row, its label's value count and its regrouping, and no other card gives any.
// The known request cards stand here as the card reader has always read them, so that a
// request card declared as a plain card, or moved, is seen.
TEST(ProgramCards, TheRequestCardsAreThePlans) {
  struct Known {
    int code, ordinal, names, kind;
  };
  const Known known[] = {{201, 5, 8, 1}, {202, 5, 8, 1}, {211, 7, 8, 1}, {212, 5, 7, 1},
                         {301, 4, 6, 2}, {302, 4, 6, 2}, {301, 5, 5, 2}, {302, 5, 5, 2},
                         {301, 6, 4, 3}, {302, 6, 4, 3}, {301, 7, 8, 1}, {302, 7, 8, 1},
                         {307, 4, 8, 1}, {313, 4, 9, 4}, {225, 8, 8, 5}, {221, 7, 8, 1},
                         {222, 6, 8, 1}, {223, 7, 8, 1}, {224, 6, 8, 1}};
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
      if (r.code == code && r.ordinal == ordinal) {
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
