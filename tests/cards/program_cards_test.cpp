// Every program's cards against the list table: each LISTE card has its value type under
// the code it is read under and its ordinal, and no card of another kind has a row. A card
// added to a program's plan before its LISTE card moves the LISTE card's ordinal, and this
// test names the program and the card before any run.
#include <gtest/gtest.h>

#include <string>

#include "cards/card_label.h"
#include "cards/cards.h"
#include "cards/liste.h"
#include "cards/program_cards.h"

namespace {

using cards::CardPlan;

TEST(ProgramCards, EveryListeCardHasItsRowsAndNoOtherCardHasOne) {
  for (const CardPlan* plan : cards::CARD_PLANS) {
    for (int code : plan->codes) {
      if (code == 0) continue;
      for (std::size_t k = 0; k < plan->cards.size(); ++k) {
        const std::string_view name = plan->cards[k];
        const int ordinal = static_cast<int>(k) + 1;
        const std::string where = std::string(plan->programs) + " (code " +
                                  std::to_string(code) + "), card " + std::to_string(ordinal) +
                                  " " + std::string(name);
        if (cards::is_liste(name)) {
          EXPECT_NE(cards::TYPLIS(code, ordinal), 0)
              << where << ": the list table has no row for it (its rows are in liste.cpp's "
              << "TYPE_*, NAMES_KEPT and NO_IDENTIFIER and cards.cpp's UNILIS_ROWS and "
              << "LISFOR_ROWS)";
          continue;
        }
        // The table keeps rows of its own beyond a program's cards; a card of another kind
        // that holds one is a LISTE card that moved.
        if (name.empty()) continue;
        EXPECT_FALSE(cards::TYPLIS(code, ordinal) != 0 || cards::NOMSEC(code, ordinal) ||
                     cards::IDFACU(code, ordinal) || cards::LISFOR(code, ordinal))
            << where << " is no LISTE card, but the list table holds it (its rows are in "
            << "liste.cpp's TYPE_*, NAMES_KEPT and NO_IDENTIFIER and cards.cpp's UNILIS_ROWS "
            << "and LISFOR_ROWS)";
      }
    }
  }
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
