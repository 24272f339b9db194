#pragma once
// The message of a file that ended before the records a program needs from it.
#include <string_view>

struct RunState;

// Where " (UNITE" and the unit stand: after the file's words, or on a line of their own.
enum class ShortForm { OneLine, TwoLines };

// Writes on the listing, after an empty line, " ON A LU", the records read (6 columns),
// " ENREGISTREMENTS SUR LE FICHIER DES ", the file's words ("DONNEES", "PARAMETRES DE
// L'ARBRE" ...), then " (UNITE", the unit (3 columns) and " ) - STOP", on the same line or
// on the next one.
void short_file(RunState& rs, int read, std::string_view file, int unit, ShortForm form);
