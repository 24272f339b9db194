#pragma once
// The parameter-card reader: every program reads its cards through LECCAR, one card per
// call, in the free statement language (statements named by their first word and ended by
// ";") or, once a run's first card is not a title, in the fixed-column form.
//
// Card state lives in reader_state(rs).cards (card_state.h): the latches, the statement
// reader's line, and the label blocks LIBPRG / LIBSUB / LIBAUX.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_state.h"

struct RunState;

namespace cards {

// LECCAR status words.
constexpr int CARD_OK = 0;
constexpr int CARD_END = 1;     // the card input ended, or a line of it could not be read
constexpr int CARD_NAME = 2;    // wrong or malformed card name; also a program's bad label
constexpr int CARD_VALUES = 3;  // an error in the card's values
constexpr int CARD_LISTE = 18;  // an error in a LISTE card

// How a card is read: the counts of values the caller's tables take, the units, and which
// program and card it is.
struct CardRead {
  bool batch = true;  // the flag DEBPRG returns (true)
  int nival = 0;      // integer values: ival[0..nival-1]
  int nrval = 0;      // real values (8F10 cards; weights of a LISTE card)
  int nnames = 0;     // four-character names (20A4 cards; the variables of a LISTE card)
  int ientr = 0;      // card input unit
  int iimpr = 0;      // listing unit
  int noprg = 0;      // program code
  int nocart = 0;     // card ordinal (1 for the program's first card)
};

// LECCAR: reads the next card, which must be the one the label names (its first word, four
// characters significant), echoes it on the listing and returns its values.
//   code_label  the 4-character format code ("A80 ", "16I5", "80I1", "20A4", "8F10",
//               "40I2", "BIZA", "LIST") followed by the 80-character label, as one text:
//               "16I5PARAM (PARAMETRES GENERAUX) : NI,NJ,NF,NI2,NJ2,LECIJ,STFI,STFJ"
//   read        the counts of ival, rval and names, the units and the card (CardRead)
//   ival        integer values: ival[0..nival-1]
//   rval        real values
//   names       four-character names
//   text        the title of an A80 card (80 characters); the run-time format of a LISTE
//               card (up to 1200 characters, as long as the text given; its first four
//               characters are read as a type mark by some LISTE cards); the line read in
//               the fixed-column form (its first 80 characters)
//   ierr        out: CARD_OK or one of the codes above, its lines already on the listing;
//               the program reads no further card after a non-zero one and ends.
// Each span must hold at least its count; the counts are not changed.
// Stops the process (rt::ProcessStop) on a keyword or value of more than 10 characters, an
// integer list longer than nival (but see LECLIS), an external-base card without an
// external unit, and a failed external dictionary.
void LECCAR(RunState& rs, std::string_view code_label, const CardRead& read, std::span<int> ival,
            std::span<double> rval, std::span<std::string> names, std::span<char> text, int& ierr);
// Same, with the format code and the label apart.
void LECCAR(RunState& rs, std::string_view code, const CardRead& read, std::string_view label,
            std::span<int> ival, std::span<double> rval, std::span<std::string> names,
            std::span<char> text, int& ierr);

// ERRPAR: writes the line (two for 15 and 16) of a parameter-reading error code on iimpr.
void ERRPAR(RunState& rs, int code, int iimpr);
// ERRPRG: writes the page eject and "ARRET DU PROGRAMME - ERREUR-PROGRAMME NUMERO" with the
// code on the listing IIMPR, and returns.
void ERRPRG(RunState& rs, int code);

// UNILIS: data unit (11-14) of the LISTE card of a program code and card ordinal, else 0.
int UNILIS(int noprg, int nocart);
// REQCAR: row (from 1) of the request card of a program code and card ordinal, else 0; the
// request cards are those of the programs' plans (program_cards.h).
int REQCAR(int noprg, int nocart);
// REGCHI: fixed-column regrouping kind (1-5) of a request card, else 0.
int REGCHI(int noprg, int nocart);
// LISFOR: the LISTE card is a single record-format line in the fixed-column form.
bool LISFOR(int noprg, int nocart);

// --- The statement reader and the free-form value readers --------------------------------

// LECREP: the next piece of the card input's current statement into piece (its length is
// the count): from its first non-blank character to the ";" that ends the statement, or to
// column 80. Letters are raised (accent mode of ACCENT), comments blanked, each new line
// echoed on the listing when batch and echo are both on. Returns 0, or 1 when the unit is
// not open, the input ends, or a line cannot be read (its lines already written on IIMPR).
// reader_state(rs).cards.terminator tells whether the piece ended its statement.
int LECREP(RunState& rs, std::string& piece, int unit, bool batch, bool echo);

// NOMINS: splits the card name (1 to 10 characters, before a blank or ";") off the piece;
// the piece keeps what follows, its leading blanks dropped. Returns 0, or 1.
int NOMINS(std::string& piece, std::string& name);

// Parse of a card label.
struct LabelParse {
  std::string card;                 // card name, 10 characters blank-padded
  std::vector<std::string> values;  // value names, 10 characters each
  bool names_form = false;          // names follow the ":"; false: ":" alone (a list)
};
// ANALIB: parses an 80-character label expecting `expected` value names. Returns 0; 1 for
// a label without a blank after its card name or with a name over 10 characters; 2 for
// fewer names than expected; 3 for no ":".
int ANALIB(std::string_view label, int expected, LabelParse& parse);

// How DECRIP reads the values of a statement.
struct ValueRead {
  int nival = 0;       // integer values taken: ival[0..nival-1]
  int nrval = 0;       // real values taken: rval[0..nrval-1]
  bool reals = false;  // the values are reals (into rval), otherwise integers (into ival)
  int ientr = 0;       // card input unit
  int iimpr = 0;       // listing unit
  bool batch = true;   // the flag DEBPRG returns
  bool echo = false;   // the lines read are echoed on the listing
};

// DECRIP: keyword=value items of the statement whose rest is in piece, up to its ";", into
// ival[0..nv-1] (or rval when reals), by the value names. Returns 0 or its ERRPAR code
// (written). Stops the process on a keyword or value over 10 characters.
int DECRIP(RunState& rs, std::string& piece, const std::vector<std::string>& value_names,
           const ValueRead& read, std::span<int> ival, std::span<double> rval);

// LECLIS: a positional list up to ";": integers (n*v repeats, a-b intervals) into
// ival[0..nival-1], or exactly nnames four-character names (V1-V12 series) when names.
// Returns 0 or its ERRPAR code (written); 1 without a line when the names overflow.
// Stops the process on more integers than nival, unless the card state's count_excess is
// set: the integers beyond are then dropped and counted in its list_count.
int LECLIS(RunState& rs, std::string& piece, int nival, std::span<int> ival, int nnames,
           std::span<std::string> names, bool want_names, int ientr, int iimpr, bool batch,
           bool echo);

// LECREQ: the requests of a request card (the first already matched, in piece), each a
// statement of the card's name, laid out in groups of 10 (or 5) in ival. Returns 0, or 1
// and 2 (written), or 3 (DECRIP's line written).
int LECREQ(RunState& rs, std::string& piece, std::span<int> ival, int nival,
           const std::vector<std::string>& value_names, int ientr, int iimpr, bool batch,
           std::string_view card4, int row, bool echo);

// CONVEN: decimal digits with an optional leading "-" to an integer (empty: 0). Returns 0,
// or 1 for any other character, a misplaced "-", or a value outside 32 bits.
int CONVEN(std::string_view text, int& value);
// VALCHI: "0"-"9" give 0-9, "-" gives 10, any other character -1.
int VALCHI(char c);

// --- The fixed-column form ----------------------------------------------------------------

// LECLIG: the next line of the card input into text's first 80 characters, echoed when
// batch and echo, comments blanked. Returns 0, or 1 at the end of the input or when the
// line cannot be read.
int LECLIG(RunState& rs, std::span<char> text, int ientr, int iimpr, bool batch, bool echo);

// LECFIX: one card of format index 1-8 (order of the codes above) in the fixed-column form.
// Returns 0, 1 when the card input ends (or a line cannot be read), 3 for a field that is
// not a number of its kind (its line written).
// tescar and impcar are the card state's latches (test mode, echo).
int LECFIX(RunState& rs, int format_index, const CardRead& read, bool tescar, bool impcar,
           std::span<int> ival, std::span<double> rval, std::span<std::string> names,
           std::span<char> text);

// ENTREE2: one card in the free form; called by LECCAR only. Returns the internal result
// 0 (read), 2 (label unfit), 3 (input ended), 4 (card name), 5 (values), 6 (LISTE card).
// first: the program's first card, whose label is parsed into `parse` and whose statement
// is already in piece.
int ENTREE2(RunState& rs, int format_index, const CardRead& read, std::string_view label,
            std::span<int> ival, std::span<double> rval, std::span<std::string> names,
            std::span<char> text, bool first, LabelParse& parse, std::string& piece);

}  // namespace cards
