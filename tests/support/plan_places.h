#pragma once
// A card as the programs name it in the tests: the code of its program and its place in the
// program's plan, both taken by name as the sources take them, so that a card added to a plan
// moves the tests with the programs (a name the table or the plan lacks stops the build).
#include <string_view>

#include "cards/program_cards.h"
#include "state/program.h"

namespace plan_places {

struct PlanPlace {
  int noprg;   // the program's code
  int nocart;  // the card's place in its plan, from 1
};

consteval PlanPlace card_of(std::string_view program, const cards::CardPlan& plan,
                            std::string_view card) {
  return {program_code(program), plan.ordinal(card)};
}

}  // namespace plan_places
