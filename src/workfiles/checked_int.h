#pragma once
// A value that a program writes as an integer (a file of integers, an integer margin)
// passes this one conversion: out of the range of a four-byte integer, the program ends
// with a message naming the row and the variable, never with a wrapped or clamped number.
#include <string_view>

struct RunState;

namespace workfiles {

// The integer part (toward zero) of v into out, when it lies within the int range.
// Otherwise (or when v is not a number) writes on the listing, after an empty line,
// " VALEUR HORS DES LIMITES D'UN ENTIER : LIGNE " row ", VARIABLE " variable (each without
// its trailing blanks), then
// " ARRET DU PROGRAMME", and returns false: the caller ends the program on an error.
bool checked_int(RunState& rs, double v, int& out, std::string_view row, std::string_view variable);

}  // namespace workfiles
