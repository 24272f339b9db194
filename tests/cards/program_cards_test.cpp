// The list table is made of the programs' plans: each LISTE card gives, under every code it
// is read under and at its ordinal, the facts its plan holds (its data unit, its values'
// type, its one-line record format, its identifier, its names kept), and no card of another
// kind, nor any place past a plan's cards, gives any. A card added to a plan before a LISTE
// card moves all of these with it.
#include <gtest/gtest.h>

#include <string>

#include "cards/card_label.h"
#include "cards/cards.h"
#include "cards/liste.h"
#include "cards/program_cards.h"

namespace {

using cards::CardPlan;

TEST(ProgramCards, TheListTableIsThePlans) {
  for (const CardPlan* plan : cards::CARD_PLANS) {
    for (int code : plan->codes) {
      if (code == 0) continue;
      for (std::size_t k = 0; k < plan->cards.size() + 2; ++k) {
        const int ordinal = static_cast<int>(k) + 1;
        const cards::PlanCard none{};
        const cards::PlanCard& card = k < plan->cards.size() ? plan->cards[k] : none;
        const std::string where = std::string(plan->programs) + " (code " +
                                  std::to_string(code) + "), card " + std::to_string(ordinal) +
                                  " " + std::string(card.name);
        const cards::ListFacts facts = cards::is_liste(card.name) ? card.list : cards::ListFacts{};
        EXPECT_EQ(cards::UNILIS(code, ordinal), facts.unit) << where;
        EXPECT_EQ(cards::TYPLIS(code, ordinal), facts.values) << where;
        EXPECT_EQ(cards::LISFOR(code, ordinal), facts.one_line) << where;
        EXPECT_EQ(cards::IDFACU(code, ordinal), !facts.identifier) << where;
        EXPECT_EQ(cards::NOMSEC(code, ordinal), facts.names_kept) << where;
        if (cards::is_liste(card.name)) EXPECT_NE(facts.values, 0) << where;
      }
    }
  }
  // A code no plan holds has no list.
  EXPECT_EQ(cards::TYPLIS(203, 4), 0);
  EXPECT_EQ(cards::UNILIS(999, 4), 0);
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
