#pragma once
// The LISTE card: variable lists (bracketed form, name lists, FLISTE) and the run-time
// reading formats they build.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/liste_state.h"
#include "cards/program_cards.h"

struct RunState;

namespace cards {

// Delivers the next piece of the current statement (letters raised, leading blanks dropped,
// the final ";" included when the statement ends in it). Returns 0, or non-zero when the
// card input cannot be read (its own lines already written).
using PieceReader = std::function<int(std::string& piece)>;

// TYPLIS: value type of the list of a program's card (0: the pair is unknown).
int TYPLIS(int noprg, int nocart);
// IDFACU: lists whose first variable is not an identifier.
bool IDFACU(int noprg, int nocart);
// NOMSEC: lists whose names are not returned to the program.
bool NOMSEC(int noprg, int nocart);

// What DESFMT is asked: the names expected, the program and card, and the units.
struct ListRequest {
  int expected = 0;             // names expected of the card
  int noprg = 0;                // the program's code
  int nocart = 0;               // the card's ordinal
  int list_unit = 0;            // the data unit of this card (11 to 14), or 0
  int iimpr = 0;                // listing unit, for every message
  int nweights = 0;             // weights asked: one per name when nweights == expected > 1
  bool weights_wanted = false;  // the card gives weights, even for a list of one name
};

// DESFMT: reads the list that follows a list card's name and builds the table's run-time
// format (always 1200 characters), the variable names and their weights.
//   given_name    first four characters of the card's name as written ("LIST", "FLIS",
//                 "SASX", "SPSS", "EXCE")
//   piece         at entry, what follows the card's name in the current statement piece
//   next_piece    the statement reader, for the following pieces
//   fmt           out: the run-time format text: its first 1200 characters are written
//                 (all of a shorter text); a FMTLEC text or a program's own text
//   names         out: the variable names (4 characters), expected of them
//   request       the names expected, the program and card, the units (ListRequest)
//   fliste_marks  per unit 11 to 14: that unit's card was written FLISTE
//   name_list     in/out: the card is read as a name list (set by the card reader for an
//                 external-base card; set here for a FLISTE card)
//   weights       out: one weight per name when nweights == expected > 1
//   status        out: 0, or 1 when the card is rejected (messages written)
// Lists whose names are not returned (NOMSEC) and whose caller passes an expected count of
// 1 while it reads or writes whole rows with the format (the test and anonymous tables of
// the several-group discriminant analysis on factor coordinates, the written tables of the
// recodings and of the cross-tabulation): the card names every variable of the row, as any
// LISTE card does, e.g. LISTE IDEN(1,4) F1(5,8,2) F2(13,8,2) F3(21,8,2); for a row of three
// values. The names are counted up to the expected count and not returned; every variable
// described adds its field to the format, so the format covers the whole row, and no
// difference between the names and the count is reported. A card naming no variable besides
// the identifier describes no value and is refused. (examples/liste_whole_row.par)
// An external-base card reads the dictionary that the card reader loaded for the card's unit
// (DICEXT, EXTDIC); when no reader of that kind of base is available
// (RunState.external) the card is rejected with a message saying so.
// Some failures of the name-list form stop the process (rt::ProcessStop).
void DESFMT(RunState& rs, std::string_view given_name, std::string& piece,
            const PieceReader& next_piece, std::span<char> fmt, std::span<std::string> names,
            const ListRequest& request, const std::array<bool, 4>& fliste_marks, bool& name_list,
            std::span<double> weights, int& status);

// The description of a bracketed list: one entry per described variable (the identifier
// first when there is one) and the end of each record of an observation.
struct ListDescription {
  std::vector<int> start;        // start column
  std::vector<int> width;        // width
  std::vector<int> decimals;     // decimals, or -1 for the exponent form
  std::vector<int> record_ends;  // per record: number of the last variable in it (1-based)
};

// GENFMT: writes the record format of a bracketed list into fmt from its first character,
// blanks after it (1200 characters, or all of a shorter text). type: ListType; ident: the first variable is the row's identifier.
// Stops the process when the text would pass 1200 characters.
void GENFMT(RunState& rs, int iimpr, const ListDescription& desc, int type, bool ident,
            std::span<char> fmt, int& status);

// AJONUM: appends the decimal digits of value (0-999, no leading zeros; 0 appends nothing).
void AJONUM(RunState& rs, int iimpr, std::string& text, int& length, int value);
// AJOCAR: appends one character; a text already 1200 long stops the process.
void AJOCAR(RunState& rs, int iimpr, std::string& text, int& length, char c);

}  // namespace cards
