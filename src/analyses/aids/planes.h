#pragma once
// What REPCAH and REPPAR share besides the inertia ellipse: their input switches and units,
// the message of a short input file, and the refusal of a parameter out of its range.
#include <string_view>

#include "program/frame.h"

namespace aids {

// Checks an input switch once 0 has become 1: 1 and 2 (and -1 when allowed) pass; any other
// value is refused with its message.
bool input_switch_ok(const program::Frame& f, std::string_view name, int value,
                     bool none_allowed = false);
// Opens an input: 2 the card input, 1 the LECT unit of the ordinal, anything else none (0).
program::Next open_plane_input(program::Frame& f, int sw, int ordinal, int& unit, int& status);
// " ON A LU" with the count, " ENREGISTREMENTS SUR LE FICHIER DES ", the file's name and
// " (UNITE" with the unit and " ) - STOP", on one line or with the unit on a second one.
void short_input(const program::Frame& f, int read, std::string_view file, int unit, bool one_line);
// The message of a parameter outside first ... last; the program then ends.
void out_of_range(const program::Frame& f, std::string_view name, long long value, long long first,
                  long long last);

}  // namespace aids
