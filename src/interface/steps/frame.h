#pragma once
// The frame every step procedure follows: the checks of a procedure step against what its
// program accepts (PROC parameters, statements, statement options), the accessors of the
// step's lists and data-set dictionaries, and the lines and cards a procedure writes: `$F`
// lines on the step file, the program's cards on the card file NNN.5.
#include <array>
#include <string>
#include <vector>

#include "cards/card_label.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/procedures.h"
#include "interface/work_area.h"
#include "state/interface_state.h"
#include "state/run_state.h"

// What a step procedure permits (1) or refuses (0).
struct StepPermissions {
  std::array<int, 12> params{};                  // PROC parameters, in the order of the step tables
  std::array<int, 5> statements{};               // statement kinds 1 to 5
  std::array<std::array<int, 20>, 5> numeric{};  // (kind - 1, option - 1)
  std::array<std::array<int, 20>, 5> flags{};    // (kind - 1, flag option - 1)
};

// Statement kinds of the step tables.
enum StatementKind { KIND_TITRE = 1, KIND_PARAM, KIND_GRAPHE, KIND_REGRES, KIND_AIDES };

// An 8-byte value counts as given when it is neither blanks nor the missing-value marker,
// and reads as a real of at least 1e-30.
bool value_given(const Value8& v);

// VERFZV: reports the given PROC parameters the procedure does not permit; returns 0.
int VERFZV(RunState& rs, const std::array<Value8, 12>& values, int count,
           const std::array<int, 12>& permitted);
// VERINS: 1 (and the note of the permitted statements) when a recorded statement's kind is
// outside 1..nkinds or not permitted, else 0.
int VERINS(RunState& rs, const std::array<int, 20>& kinds, int count,
           const std::array<int, 5>& permitted, int nkinds);
// VERFIN: 1 (and a note per statement) when a statement uses an option its kind does not
// permit here, else 0.
int VERFIN(RunState& rs, const StepPermissions& permitted);

// The checks every procedure runs first: the PROC parameters (VERFZV, notes only), then the
// statements (VERINS) and their options (VERFIN), each of which stops the run on a fault.
void step_checks(RunState& rs, const StepPermissions& permitted);

// LISDON: 1 when the data set of the current data-set slot is named, else 0.
int LISDON(const RunState& rs);
// NAMES: variable j of list `list` (1 to 8) of the current data set, or, for a list of 0 or
// less, variable j of the current data set's dictionary: its name (8 characters), its type
// (2 character, 1 numeric) and its length attribute. Misuse stops the run.
void NAMES(RunState& rs, int list, int j, std::string& name, int& type, int& length);
// NAMEV: as NAMES, with the variable's five labels (blank: the dictionaries hold none).
void NAMEV(RunState& rs, int list, int j, std::string& name, std::array<std::string, 5>& labels);
// RECNOM: the first four characters of the names of variables 1 to n of the list into
// words first, first + 1, ... of names, each checked against the expected type (1 numeric,
// 2 character); returns 1 at the first variable of another type (names before it stored).
int RECNOM(RunState& rs, int list, int n, int expected, NameView& names, int first);
// A list of the current data set whose variables must be numbers (weights, inertias, a
// tree's columns): the first character variable gives `note` at `level` (ERRPRC).
void numeric_list(RunState& rs, int list, Note note, int& level);
// VERCAH: 5 when variables 1 to 5 of the list are the numeric _NUM _P _A _B _D, else 0.
int VERCAH(RunState& rs, int list);

// The step's three digits, as its file names carry them ("001").
std::string step_digits_text(const RunState& rs);
// The directory prefix of the generated files, at its given length.
std::string step_prefix(const RunState& rs);
// The step-file line of input k ("$F1k=NNN.Lk") or output k ("$F2k=NNN.Ek").
void step_input_line(RunState& rs, int k);
void step_output_line(RunState& rs, int k);
// The file name of input k under the directory prefix (directory + NNN.Lk).
std::string step_input_file(const RunState& rs, int k);

// Cards on the card file, in the card reader's fixed-column form.
void card_text(RunState& rs, const std::string& line);
// Integer cards: 16 values per line, 5 columns each.
void card_integers(RunState& rs, const std::vector<int>& values);
// A keyword card of the step's program, each value given by its keyword's name in the label
// the program reads the card under (cards/program_labels.h):
//   card_keywords<cards::labels::clacah::PARAM_LABEL>(step, rs, cards::keyword<"NI">(NI), ...);
// The values go in the label's order, 5 columns each; a label that does not name the step's
// program, a name the label lacks, a name given twice or a keyword left out before the last
// one given stops the build.
template <const cards::CardLabel& Label, cards::Programs P, cards::KeywordName... Names>
void card_keywords(StepFor<P>, RunState& rs, cards::KeywordValue<Names, int>... values) {
  static_assert(Label.read_by(P), "the card's label is another program's");
  const auto row = cards::written_values<Label>(values...);
  card_integers(rs, std::vector<int>(row.begin(), row.end()));
}
// One-digit cards: one digit per column, 80 per line.
void card_digits(RunState& rs, const std::vector<int>& digits);
// Name cards: 20 four-character names per line, words 1 to n of names.
void card_names(RunState& rs, const NameView& names, int n);

// The in-line card file NNN.35 of the step's PARMCARD statement (unit 35, left rewound by
// the parser): reads n integers in free form, from as many lines as needed, into values.
// False when the file is not there, ends first, or holds a value that is not an integer;
// the caller gives its PARMCARDS note and stops.
constexpr int PARMCARD_UNIT = 35;
bool parmcard_integers(RunState& rs, int n, std::vector<int>& values);
// True when unit 35 holds this step's in-line card file (an earlier step's file stays
// connected when this step has no PARMCARD statement).
bool parmcard_of_step(RunState& rs);

// An integer right-aligned in w columns; asterisks when it does not fit.
std::string int_field(long long v, int w);
// A value of a card of the program, right-aligned in its w columns. A value that does not fit
// would reach the program as asterisks: the note names it and the step is refused
// (StepRefused is thrown); the other steps are still prepared and run.
std::string card_field(RunState& rs, long long v, int w);
// The same for a real in Fw.d.
std::string card_fixed_field(RunState& rs, double v, int w, int d);
// Thrown when one step cannot be prepared, after its note: the step generator leaves that
// step out and goes on with the next.
struct StepRefused {};
// The debug traces of the step procedures, on the interface listing under -T.
void step_trace(RunState& rs, const std::string& text);
// Stops the interface run: note code 0 at level 2.
[[noreturn]] void step_stop(RunState& rs);
