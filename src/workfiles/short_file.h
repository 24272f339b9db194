#pragma once
// The message of a file that ended before the records a program needs from it.
#include <string_view>

struct RunState;

namespace workfiles {

// Where the message breaks: nowhere; before " (UNITE" and the unit; or after " SUR LE
// FICHIER", the second line starting " DES " and the file's words.
enum class ShortForm { OneLine, TwoLines, FileOnSecondLine };

// Writes on the listing, after an empty line, " ON A LU", the records read (6 columns),
// " ENREGISTREMENTS SUR LE FICHIER DES ", the file's words ("DONNEES", "PARAMETRES DE
// L'ARBRE" ...), then " (UNITE", the unit (3 columns) and " ) - STOP", on the same line or
// on the next one. `more` ends the file's words ahead of " (UNITE" (" DE BASE",
// " AVEC PONDERATION" ...); in the two-line form it opens the unit's line.
void short_file(RunState& rs, int read, std::string_view file, int unit, ShortForm form,
                std::string_view more = {});

// A table that ended before the `announced` rows (NI) and is analysed on the rows it holds:
// after an empty line, " ATTENTION : ON A LU", the rows read, " LIGNES SUR LES", NI (each in
// 6 columns, or whole after a blank when wider), " ANNONCEES (NI) - UNITE" and the unit
// (3 columns); the same on the console after the program's name.
void rows_short_of_announced(RunState& rs, int read, int announced, int unit);

// A table read to its announced rows (NI) whose file holds more rows, read through the
// external readers: after an empty line, " ATTENTION : ON A LU", NI, " LIGNES (NI) ET LE
// FICHIER EN A", the rows left, " DE PLUS, NON LUES - UNITE" and the unit; the same on the
// console after the program's name. Nothing when the file holds no more rows.
void rows_beyond_announced(RunState& rs, int announced, int unit);

}  // namespace workfiles
