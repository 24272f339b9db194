#pragma once
// The program frame that every family builds on: the standard parameters and cards, the
// frame's steps and messages, the entry sequence that runs them, the row and factor scratch
// records, the band layout of tables with one column per variable, and the factor tables of
// the listing.
//
// A program of the standard cards is one main routine that fills a Program with its own
// parts and calls run_program, which runs the frame in order: the standard cards (start, TITRE,
// PARAM, the data and FACT units, OPTIONS), the factor bound, the need and its check,
// ORGAN and the plot requests with the plot need, LISTE, then the program's analysis,
// guarded against tables that cannot be had, and the end the analysis asks for. The
// analysis ends with factor_outputs, which tests each output option on its own. A
// program whose cards are its own (ANADIS, DSCORR, the classification and aid programs)
// is one call of the other skeleton, run_program(rs, code, banner, MEMOIR, ...): DEBPRG,
// its banner, then its body (cards, need, reading, listing), guarded, and the end the body
// asks for; the body calls the steps it shares with the standard cards one by one.
//
//   void ANCOMP(RunState& rs, int& MEMOIR, int& status) {
//     int IPOND = 0;
//     program::Program prog{202, BANNER, PARAM};
//     prog.own = {{PARAM_LABEL.place("IPOND"), &IPOND}};
//     prog.factor_bound = [](const Params& p) { return std::min<long long>(p.NI, p.NJ); };
//     prog.need = [](const Params& p) { return Words(7) * p.NJ + 2 + ...; };
//     prog.analyse = [&](Frame& f, Params& p, const Options& o, const Entry& e) { ... };
//     program::run_program(rs, prog, MEMOIR, status);
//   }
//
// Every need is counted in Words (numeric/need.h) and checked by check_memory: a need
// beyond MEMOIR asks the launcher for a re-run, a need beyond what MEMOIR can hold ends
// the program with a message. Another family (classification, discriminant analysis,
// regression) builds its frame the same way: a struct of its programs' own parts, one run
// function for its sequence, Words for every need, and each option tested alone.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cards/card_label.h"
#include "listing/table.h"
#include "numeric/need.h"
#include "runtime/format.h"
#include "runtime/record.h"
#include "runtime/stop.h"

struct RunState;

namespace program {

// A program counts its needs in words of the work array.
using numeric::clamp_int;
using numeric::Fit;
using numeric::fit;
using numeric::Words;

// Standard parameters of the PARAM card; every keyword not given is 0.
struct Params {
  int NI = 0;     // rows of the data table, active first, then supplementary
  int NJ = 0;     // columns of the data table
  int NF = 0;     // factors asked for, lowered to what the table allows
  int NI2 = 0;    // supplementary rows: the last NI2 rows
  int NJ2 = 0;    // supplementary columns, marked by the ORGAN card
  int LECIJ = 0;  // data input switch: 0 or 1 text file, 2 after the cards, 3 binary table
  int STFI = 0;   // row factors to FACT files: 0 none, 1 active, 2 supplementary, 3 both
  int STFJ = 0;   // column factors to FACT files, likewise
  int NI1 = 0;    // active rows, NI - NI2
  int NJ1 = 0;    // active columns, NJ - NJ2
};

// Options of the OPTIONS card; every keyword not given is 0.
struct Options {
  int IOUT = 0;   // print the data table itself (and, in some programs, the matrix)
  int IMPVP = 0;  // print level of the eigenvalues
  int IMPFI = 0;  // row factor table: 0 none, 1 active, 2 supplementary, other both
  int IMPFJ = 0;  // column factor table, likewise
  int NGR = 0;    // plot requests on the GRAPHE card, at most 8
};

// Plot requests of the GRAPHE card: 8 requests of 10 integers (X, Y, GI, GJ, 0, NCHAR, OPT,
// NPAGE, CADRE, 0).
using PlotRequests = std::array<std::array<int, 10>, 8>;

// How a frame step lets the program go on.
enum class Next {
  Go,      // carry on with the next step
  Error,   // error end: FINPRG only, after the message
  Memory,  // lack of memory: ABANDO, MEMOIR set to the need, no FINPRG
  Return,  // a failed open: return at once, the status word set by DEFUNI
};

// The units and card-reading context of one run of a program.
struct Frame {
  Frame(RunState& run, int program_code) : rs(run), noprg(program_code) {}

  RunState& rs;
  int noprg;                                 // program code handed to the card reader
  bool MODBAT = true;                        // batch flag from DEBPRG
  int row_scratch = 0;                       // TRAV ordinal 1
  int factor_scratch = 0;                    // TRAV ordinal 2
  int data_unit = 0;                         // LECT / LBIN ordinal 1, or the card input
  std::array<int, 4> fact_units{};           // ECRI ordinals 1-4, 0 when not opened
  std::string title = std::string(80, ' ');  // the TITRE card's text

  int listing() const;
  // Writes one line on the listing.
  void line(std::string_view text) const;
  // Writes a line in the free output form on the listing.
  void free_line(std::initializer_list<rt::OutItem> items) const;
  // Writes a page-eject line.
  void page_eject() const;
};

// Fortran edits used by the listing layouts: Iw (right-aligned, w asterisks when the value
// does not fit) and Aw (cut or blank-padded on the right).
void put_i(std::string& out, long long value, int w);
void put_a(std::string& out, std::string_view text, int w);
// Rounds to the nearest integer, halves away from zero (values beyond the integer range are
// clamped, so that they print as asterisks).
long long nint(double v);
// The integer part, toward zero, of v + 1/2 (the margin prints): the nearest integer only
// for a value that cannot be negative (weights, shares, squared cosines); a value that can
// be negative (a mean, a coordinate, a correlation, a difference) rounds with nint.
long long half_up(double v);
// Power-of-ten exponent NINT(3 - log10(v)) for a positive reference value; 0 otherwise.
int decimal_print_scale(double v);
// The same for the value v 2^-p2, of which a program holds v (a table of far units worked
// on multiplied by 2^p2).
int decimal_print_scale(double v, int p2);
// v 2^-p2 10^n, the value of which a program holds v, at the scale n a listing prints it;
// a power of ten beyond the reals (10^324 for subnormal values, 10^647 for their squares) is
// applied in steps.
double at_print_scale(double v, int p2, int n);

// A text after one leading character (a blank, or the page-eject character).
std::string after(char lead, std::string_view text);
// A rule of n dashes after one leading character.
std::string rule(char lead, size_t n);
// Writes on the listing the lines that a listing format makes of items.
void write_lines(const Frame& f, const rt::Format& fmt, std::span<const rt::OutItem> items);
inline void write_lines(const Frame& f, const rt::Format& fmt,
                        std::initializer_list<rt::OutItem> items) {
  write_lines(f, fmt, std::span<const rt::OutItem>(items.begin(), items.size()));
}
// A line of text followed by an exponent of ten in I3, I4 below -99 (the scale notes over
// the tables).
void exponent_line(const Frame& f, std::string_view text, int n);

using cards::CardLabel;

// A count of a card read taken from the card's label: the label's keywords for a keyword
// card ("16I5" for integers, "8F10" for reals) whose label has them, 1 otherwise.
inline constexpr int COUNT_OF_LABEL = -1;

// One card read, by name: the card's format code, label and ordinal, and where its values go.
//   program::read_card(f, {.code = "16I5", .label = PARAM_LABEL, .card = CARD_PARAM, .ival = v});
struct CardRequest {
  std::string_view code;       // "A80 ", "16I5", "80I1", "20A4", "8F10", "40I2", "BIZA", "LIST"
  CardLabel label;             // the card's label, checked when the program is built
  int card = 0;                // the card's ordinal in the program (1 for its first card)
  int nival = COUNT_OF_LABEL;  // integer values read into ival
  std::span<int> ival = {};
  int nnames = 1;  // four-character names read into names (20A4, LIST)
  std::span<std::string> names = {};
  std::span<char> text = {};   // a title's text, or the row format a LISTE card builds
  int nrval = COUNT_OF_LABEL;  // real values read into rval (8F10; a LISTE's weights)
  std::span<double> rval = {};
};

// Reads one card through the card reader. A count of 1 with an empty span reads into a
// variable of the call's own, which nothing else uses. Returns the card status word.
int read_card(Frame& f, const CardRequest& r);

// Reads a keyword card into its values, under the label they were made for, as the program
// (or the programs of a shared frame) Reader: a label that does not name Reader among the
// programs that read its card stops the build.
//   program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v);
template <cards::Programs Reader, const CardLabel& Label, typename Value>
int read_keywords(Frame& f, std::string_view code, int card, cards::Keywords<Label, Value>& v) {
  static_assert(Label.read_by(Reader), "the card's label is another program's");
  if constexpr (std::is_same_v<Value, double>)
    return read_card(f, {.code = code, .label = Label, .card = card, .rval = v.values()});
  else
    return read_card(f, {.code = code, .label = Label, .card = card, .ival = v.values()});
}

// Reads a card that holds a positional list of count integers (codes "16I5", "80I1",
// "40I2") into values[0..count-1], as read_card does. A free-form list of more values does
// not stop the run: the card reader counts them, and the card is refused here, ending only
// the program, with the message that too_long writes from the number of values given
// (list_too_long's when none is passed). In the free form values may have fewer places
// than count: the values beyond them are read and dropped. The fixed-column form reads its
// count (values must hold it) and cannot give more. Returns the card status word, or
// CARD_VALUES after a list too long.
int read_list_card(Frame& f, std::string_view code, CardLabel label, int card, int count,
                   std::span<int> values, const std::function<void(int given)>& too_long = {});
// The refusal of a list card longer than its count: an empty line and
// " LA CARTE name DONNE PLUS DE count VALEURS - STOP" (count in I6), name the card's name.
void list_too_long(const Frame& f, std::string_view label, int count);

// The system's line that heads the banners.
inline constexpr std::string_view SYSTEM_LINE = " Z E V A N  - 89 -";
// F3 banner: the system's line and the analysis's title line, e.g.
// " ANALYSE DES CORRESPONDANCES (ANCORR)".
void banner(const Frame& f, std::string_view analysis);
// F1 program start, F2 scratch units, F3 banner. Return when a scratch unit cannot be opened.
Next start_program(Frame& f, std::string_view analysis, int& status);
// The same with a banner of the program's own lines.
Next start_program(Frame& f, std::span<const std::string_view> banner_lines, int& status);

// A refusal: its lines (listing::refusal), the last " ARRET DU PROGRAMME"; the program ends
// on an error.
Next refuse(const Frame& f, const std::vector<std::string>& lines);
// The refusal of a card value: an empty line, the text with the value in I8, and
// " ARRET DU PROGRAMME"; the program ends on an error.
Next refuse_value(const Frame& f, std::string_view text, long long value);
// Runs read, a table reader that stops the process on a row it cannot take: such a stop
// ends only the program, with " ARRET DU PROGRAMME" on the listing after the reader's own
// message. Returns false after a stop.
template <class Read>
bool read_or_stop(const Frame& f, const Read& read) {
  try {
    read();
  } catch (const rt::ProcessStop&) {
    f.line(listing::STOP_LINE);
    return false;
  }
  return true;
}

// F4 title card.
Next read_title(Frame& f);

// A keyword of a program's own on a card the frame reads: its place in the label and where
// its value goes. The place is taken by name when the program is built:
//   {PARAM_LABEL.place("IPOND"), &IPOND}
struct OwnKeyword {
  int place;
  int* value;
};

// The PARAM card of the standard cards: its label and the places in it of the standard
// keywords, found by name when the program is built (a label without one, or one that does
// not name the program reader among its card's readers, does not build). A program that
// counts its columns under other names gives them (ACMULT: NQ, NQ2).
struct ParamCard {
  CardLabel label;
  int NI = 0, NJ = 0, NF = 0, NI2 = 0, NJ2 = 0, LECIJ = 0, STFI = 0, STFJ = 0;
  constexpr ParamCard() = default;
  consteval ParamCard(const cards::Programs& reader, const CardLabel& l, std::string_view nj = "NJ",
                      std::string_view nj2 = "NJ2")
      : label((l.check_read_by(reader), l)),
        NI(l.place("NI")),
        NJ(l.place(nj)),
        NF(l.place("NF")),
        NI2(l.place("NI2")),
        NJ2(l.place(nj2)),
        LECIJ(l.place("LECIJ")),
        STFI(l.place("STFI")),
        STFJ(l.place("STFJ")) {}
};

// F5 parameter card: the standard keywords into p, the program's own into their variables.
Next read_params(Frame& f, const ParamCard& card, Params& p, std::span<const OwnKeyword> own = {});
// F6 data input switch and F7 factor-file units.
Next open_data_and_outputs(Frame& f, Params& p, int& status);
// F8 options card.
Next read_options(Frame& f, Options& o);
// F1 to F8 in their order: start, title, PARAM card (with the program's own keywords, as
// read_params reads them), data and factor-file units, options card.
Next read_standard_cards(Frame& f, std::string_view analysis, const ParamCard& param, Params& p,
                         Options& o, int& status, std::span<const OwnKeyword> own = {});
// F9: NF lowered to bound (computed in 64 bits from the card values); below 1 (or with a
// negative count of supplementary rows or columns, or an empty table) writes the
// incompatibility message and ends.
Next reduce_factors(Frame& f, Params& p, long long bound);
// F10 message of a work array too small for the parameters.
void memory_message(const Frame& f);
// Go when need fits MEMOIR; Memory when a re-run with a larger MEMOIR can give it (after the
// F10 message when cards_message is set); Error, after a message, when no MEMOIR can hold
// it.
Next check_memory(const Frame& f, Words need, int MEMOIR, bool cards_message = false);
// F11: column organisation. perm[k] (k from 0) is the data column (from 0) at active-first
// place k. Reads the ORGAN card when NJ2 > 0 and checks the count of supplementary columns;
// hint_line: whether the count message ends with the line on zeros generated at the end.
Next read_organ(Frame& f, const Params& p, std::vector<int>& perm, bool hint_line = true);
// F12: the GRAPHE card when NGR > 0 (lowered to 8), its requests checked against NF: a
// request for a factor beyond NF stops the process. plot_need receives the words that the
// plot tables will take.
Next read_plots(Frame& f, const Params& p, Options& o, PlotRequests& req, Words& plot_need);
// F11 and F12, then the memory check of the plot tables: need is raised to plot_need.
Next read_organ_and_plots(Frame& f, const Params& p, Options& o, std::vector<int>& perm,
                          PlotRequests& req, Words& need, int MEMOIR, bool hint_line = true);
// F14: the LISTE card; names receives the NJ variable names in active-first order.
Next read_liste(Frame& f, const Params& p, const std::vector<int>& perm,
                std::vector<std::string>& names);
// F15: one row of the data table (identifier and n values, data order). false at the end.
bool read_row(Frame& f, std::string& ident, std::span<double> x, int n);
// The message of a data file that yields no row.
void no_rows_message(const Frame& f);
// F16: the row-count checks; p.NI and p.NI1 take the rows actually read. colon: whether the
// line-count message ends with " :".
Next check_row_count(Frame& f, Params& p, int rows_read, bool colon);
// F18: the eigen-solver on the n x n matrix A (lower triangle by columns; its first nvec
// columns receive the unit eigenvectors), the n eigenvalues into VAL, printed at level IMPVP;
// ITRIV and VALSCALE as the eigen-solver takes them. Returns the solver's error status.
int diagonalise(const Frame& f, std::span<double> A, std::vector<double>& VAL, int n, int nvec,
                int IMPVP, double& TRACE, int ITRIV = 0, int VALSCALE = 0);
// F19 message.
void diagonalisation_failure(const Frame& f);
// The elements left out of an analysis for a weight of 0: three empty lines, the heading
// (" LIGNES DE POIDS NUL", or columns), then word, the number (from 1) in 5 columns, five
// blanks and the name, a line per entry of dropped (0-based). Nothing when none.
void dropped_list(const Frame& f, std::string_view heading_text, std::string_view word,
                  const std::vector<int>& dropped, const std::vector<std::string>& names);
// The same, each entry's name given by name(k).
void dropped_list(const Frame& f, std::string_view heading_text, std::string_view word,
                  const std::vector<int>& dropped, const std::function<std::string(int)>& name);
// One line of such a list for a row (0-based) refused rather than left out: " LIGNE", the
// number in 5 columns, five blanks and the name.
void dropped_row_line(const Frame& f, int row, std::string_view name);
// The note on a record of weight 0 passed over because the partition read with it does not
// hold it (an element its classification left out): " LIGNE", the record's number in its
// file in 6 columns, its identifier, the file's kind ("FACTEURS", "DONNEES").
void passed_over_line(const Frame& f, int record, std::string_view id, std::string_view file);
// The head of a line that names a record: " LIGNE", the record (from 1) in 6 columns,
// " (id) DU FICHIER DES " and the file's kind.
std::string record_words(int record, std::string_view id, std::string_view file);
// Whether a record's weight is negative, which no analysis gives: the refusal names the
// record (from 1), its identifier, the file's kind and the value, after an empty line:
// " LIGNE", the record in 6 columns, " (id) DU FICHIER DES ", file, " : POIDS NEGATIF (",
// the value, ") - STOP". A weight of 0 is an element left out, not refused here.
bool negative_weight(const Frame& f, int record, std::string_view id, double weight,
                     std::string_view file);
// The refusal of a weight that its ratio to the largest puts outside the doubles (weights are
// relative: numeric/relative_weights.h), after an empty line: record_words, " : SON POIDS EST
// HORS DES REELS A COTE DU PLUS GRAND", then rt::kFieldOverflowAdvice.
void far_weight(const Frame& f, int record, std::string_view id, std::string_view file);
// The same of a row whose inertia term (its weight as read times its distance) passes the
// doubles.
void far_inertia(const Frame& f, int record, std::string_view id, std::string_view file);
// F21 and F22 with each option tested on its own (IMPFI 1 with IMPFJ -1 prints the rows;
// a sum of two options could be 0, or overflow): print_tables when IMPFI or IMPFJ is not
// 0, the plots when NGR is not 0, the FACT files when STFI or STFJ is not 0.
struct OutputSteps {
  std::function<void()> print_tables, plots, factor_files;
};
void factor_outputs(int IMPFI, int IMPFJ, int NGR, int STFI, int STFJ, const OutputSteps& steps);
// The same for a program of the standard cards: print_tables, then the factor scratch file
// rewound; the plots of the requests; the FACT files from the factor scratch file, whose
// inertias and weights are those of the table times 2^head_scale (the inertias alone when
// weights_scaled is false).
void factor_outputs(Frame& f, const Params& p, const Options& o, const PlotRequests& requests,
                    const std::function<void()>& print_tables, int head_scale = 0,
                    bool weights_scaled = true);
// The same with the factor records in a table (heads: INER and POID) instead of on the
// factor scratch file; they go to that file for the plots.
class RecordTable;
void factor_outputs(Frame& f, const Params& p, const Options& o, const PlotRequests& requests,
                    const std::function<void()>& print_tables, RecordTable& facts,
                    int head_scale = 0, bool weights_scaled = true);
// Work array too small for the plot tables, or the data: ABANDO, then MEMOIR := need.
void end_memory(Frame& f, Words need, int& MEMOIR);
// FINNOR and FINPRG.
void end_normal(Frame& f, Words need, int MEMOIR);
// FINPRG alone.
void end_error(Frame& f);
// Runs the part of a program after its cards. A table that cannot be allocated ends it
// with the message of a lack of memory for what (by default the analysis's tables).
Next guarded(Frame& f, const std::function<Next()>& analyse,
             std::string_view what = " PLACE MEMOIRE INSUFFISANTE POUR LES TABLEAUX DE L'ANALYSE");
// The end that how asks for: FINNOR and FINPRG, ABANDO, FINPRG alone, or nothing (Return).
void end_program(Frame& f, Next how, Words need, int& MEMOIR);

// What the cards give the analysis besides the parameters and options.
struct Entry {
  std::vector<int> perm;           // active-first place -> data column, from ORGAN
  std::vector<std::string> names;  // the NJ variable names, active-first order
  PlotRequests requests{};         // the GRAPHE card's requests
};

// The parts of one program of the standard cards.
struct Program {
  int code = 0;                 // program code on every card
  std::string_view banner;      // F3, e.g. " ANALYSE DES CORRESPONDANCES (ANCORR)"
  ParamCard param;              // F5, the program's PARAM card
  std::vector<OwnKeyword> own;  // F5, the program's own PARAM keywords
  // F9: the bound of NF, in 64 bits from the card values.
  std::function<long long(const Params&)> factor_bound;
  // F9 continued: the program's own checks and lowering of its parameters (may be empty).
  std::function<Next(Frame&, Params&, int& status)> check_params;
  // F10: the words of the work array.
  std::function<Words(const Params&)> need;
  // F11: whether the count message of ORGAN ends with the line on zeros generated.
  bool organ_hint = true;
  // F14: the LISTE card (empty: read_liste).
  std::function<Next(Frame&, const Params&, Entry&)> liste;
  // F15 to F22, ending with factor_outputs. Returns how the program ends.
  std::function<Next(Frame&, Params&, const Options&, const Entry&)> analyse;
};

// The entry sequence of a program of the standard cards, from F1 to F23.
void run_program(RunState& rs, const Program& prog, int& MEMOIR, int& status);

// The entry sequence of a program whose cards are its own: DEBPRG, the banner's lines as
// they stand, then run (its cards, need, reading and listing; it sets need once known),
// then the end that run asks for. With Guard::Whole the whole of run is guarded against
// tables that cannot be had; with Guard::Own run guards the part it chooses (the part after
// its need check), and a table the machine cannot give before it ends the program as the
// dispatcher ends it ("MANQUE DE MEMOIRE DE LA MACHINE").
enum class Guard { Whole, Own };
using ProgramBody = std::function<Next(Frame&, Words& need)>;
void run_program(RunState& rs, int code, std::span<const std::string_view> banner, int& MEMOIR,
                 const ProgramBody& run, Guard guard = Guard::Whole);
inline void run_program(RunState& rs, int code, std::initializer_list<std::string_view> banner,
                        int& MEMOIR, const ProgramBody& run, Guard guard = Guard::Whole) {
  run_program(rs, code, std::span<const std::string_view>(banner.begin(), banner.size()), MEMOIR,
              run, guard);
}
// The same for a body that is one function of the program, run(f, MEMOIR, status, need),
// under the banner's lines or under the banner of one analysis line (banner()).
using ProgramRun = Next (*)(Frame& f, int& MEMOIR, int& status, Words& need);
inline void run_program(RunState& rs, int code, std::initializer_list<std::string_view> banner,
                        int& MEMOIR, int& status, ProgramRun run, Guard guard = Guard::Whole) {
  run_program(
      rs, code, banner, MEMOIR, [&](Frame& f, Words& need) { return run(f, MEMOIR, status, need); },
      guard);
}
inline void run_program(RunState& rs, int code, std::string_view analysis, int& MEMOIR, int& status,
                        ProgramRun run, Guard guard = Guard::Whole) {
  run_program(rs, code, {SYSTEM_LINE, "", analysis, ""}, MEMOIR, status, run, guard);
}

// The entry of a program held in a struct P built on the run state: P owns its frame f,
// runs the whole program in run(MEMOIR, status) (its start, banner and cards included) and
// keeps its need in NEED; then the end that run asks for.
template <class P>
void run_struct(RunState& rs, int& MEMOIR, int& status) {
  P p(rs);
  const Next how = p.run(MEMOIR, status);
  end_program(p.f, how, p.NEED, MEMOIR);
}

// Scratch records on an unformatted sequential unit: an identifier (4 characters) followed
// by reals. Row scratch records hold the row's weight and its NJ values in active-first
// order; factor scratch records hold INER, POID and the NF coordinates. Reals are kept in
// double precision: the scratch files never leave the step.
class ScratchFile {
 public:
  ScratchFile(RunState& rs, int unit) : rs_(rs), unit_(unit) {}
  // Records kept in memory up to `bound` bytes, the file taking them all once they pass it:
  // for a scratch unit that this object alone writes and reads back, from its start. The
  // records and the statuses are those of the file.
  enum class Held { InFile, InMemory };
  ScratchFile(RunState& rs, int unit, Held held, std::size_t bound = kHeldBytes)
      : rs_(rs), unit_(unit), held_(held == Held::InMemory), bound_(bound) {}
  static constexpr std::size_t kHeldBytes = std::size_t{256} << 20;
  int unit() const { return unit_; }
  // Room for the records held: about `records` of `bytes_each` bytes (within the bound).
  void expect(std::size_t records, std::size_t bytes_each);
  // Writes identifier, the reals of head, then those of tail. Returns the I/O status.
  int write(std::string_view ident, std::span<const double> head,
            std::span<const double> tail = {});
  // Reads one record: identifier, head.size() reals into head, then tail.size() into tail.
  // Returns 0, IOSTAT_END, or an error (IOSTAT_BAD_RECORD when the record is short).
  int read(std::string& ident, std::span<double> head, std::span<double> tail = {});
  int skip(int records = 1);
  int rewind();

 private:
  RunState& rs_;
  int unit_;
  // Writes the records held to the file, which takes them from then on.
  int spill();

  std::vector<std::byte> in_;  // the record being read or written
  bool held_ = false;
  std::size_t bound_ = 0;
  std::vector<std::byte> records_;   // the records held, one after the other
  std::vector<std::size_t> starts_;  // where each begins in records_
  std::size_t next_ = 0;             // the record the next read or write meets
};

// Records of one shape, a 4-character identifier, `head` reals and `width` reals (as
// ScratchFile lays them out), kept once in memory in dense arrays, the identifiers in one,
// the heads in another and the values in a third, so that the analysis works on them in
// place. Past `bound` bytes every record goes to the scratch unit as ScratchFile records,
// which are read back a block at a time: a table larger than memory allows still runs. For a
// scratch unit that this object alone writes and reads back, from its start. A failure on the
// unit stops the process as check_io does.
class RecordTable {
 public:
  RecordTable(RunState& rs, int unit, std::size_t head, std::size_t width,
              std::size_t bound = held_bound());
  // The bound a RecordTable takes by default: ScratchFile::kHeldBytes, or what a HeldBound
  // chose.
  static std::size_t held_bound();
  // For the tests that reach the file: while it lives, tables hold at most `bytes` in memory.
  class HeldBound {
   public:
    explicit HeldBound(std::size_t bytes);
    ~HeldBound();
    HeldBound(const HeldBound&) = delete;
    HeldBound& operator=(const HeldBound&) = delete;

   private:
    std::size_t previous_;
  };

  int unit() const { return file_.unit(); }
  std::size_t head() const { return head_; }
  std::size_t width() const { return width_; }
  std::size_t size() const { return count_; }
  bool in_memory() const { return held_; }
  // Room for about that many records (within the bound).
  void expect(std::size_t records);
  // Appends one record.
  void add(std::string_view ident, std::span<const double> head, std::span<const double> values);
  // Appends count records: idents 4 characters each, heads head() reals each, values width()
  // reals each.
  void add(std::size_t count, const char* idents, const double* heads, const double* values);
  // Counts the first n records, which no one will read, without keeping them: for an empty
  // table, whose records then begin at n.
  void leave_out(std::size_t n);
  // Moves the records held to the scratch unit, rewound, for a reader of the unit itself
  // (which finds the records from the first kept).
  void to_file();

  // Records [first, first + count) of the table, in dense arrays.
  struct Block {
    std::size_t first = 0, count = 0;
    const char* idents = nullptr;  // 4 characters each
    const double* heads = nullptr;
    const double* values = nullptr;
    std::size_t head = 0, width = 0;
    std::string_view ident(std::size_t k) const { return {idents + 4 * k, 4}; }
    std::span<const double> head_of(std::size_t k) const { return {heads + head * k, head}; }
    std::span<const double> values_of(std::size_t k) const { return {values + width * k, width}; }
  };
  // Calls fn on the records [first, first + count) in their order, at most `rows` at a time
  // (none of them left out).
  void visit(std::size_t first, std::size_t count, std::size_t rows,
             const std::function<void(const Block&)>& fn);

 private:
  void spill();

  RunState& rs_;
  ScratchFile file_;
  std::size_t head_, width_, bound_;
  bool held_ = true;
  std::size_t count_ = 0;
  std::size_t left_out_ = 0;
  std::vector<char> idents_;
  std::vector<double> heads_, values_;
};

// An I/O failure on a scratch file: the step cannot go on; the message goes to the listing
// and the process stops.
[[noreturn]] void scratch_failure(RunState& rs, int unit, int iostat);
// The same for a non-zero status of an operation on the file.
void check_io(RunState& rs, const ScratchFile& file, int iostat);

// Bands (tables with one column per variable): w columns per band, 11 at printer width 80
// and 19 otherwise, and the number of bands for nj columns.
int band_width(const RunState& rs);
int band_count(int nj, int width);

// The names line of a band of columns [first, last): " NOMJ(J)!" and the names.
std::string names_line(const std::vector<std::string>& names, int first, int last);

// The lower triangle of a square table of n elements in blocks of columns (14, or 25 beyond
// printer width 80): each block's names, a rule, and its rows from the block's first element
// on, value(i, j) rounded in I5. The rule spans the page when page_rule is set, else the
// block's columns.
void print_lower_triangle(const Frame& f, int n, const std::vector<std::string>& names,
                          const std::function<double(int, int)>& value, bool page_rule);

// One element line of a factor table, values in their own units (the printer rounds them to
// thousandths).
struct FactorLine {
  int number = 0;     // number in the whole element set
  std::string ident;  // identifier, 4 characters
  double QLT = 0, POID = 0, INR = 0;
  std::span<const double> coord, COR, CTR;  // per factor, NF values each
};

// Prints one part of a factor table (active or supplementary elements of one element set):
// the page header every 50 lines, the element lines, the totals of INR and CTR.
class FactorTablePrinter {
 public:
  // word: " I1 ", "ISUP", " J1 " or "JSUP"; nf: factors computed.
  FactorTablePrinter(const Frame& f, std::string_view word, int nf);
  void add(const FactorLine& line);
  void finish();
  // The first heading follows what precedes it on the same page, after n empty lines.
  void same_page(int n) { same_page_lines_ = n; }
  // Rules that mark the ends of the number and identifier columns: "----*----*", then
  // dashes.
  void marked_rules();

 private:
  void header();
  int same_page_lines_ = -1;
  const Frame& f_;
  std::string word_;
  int nf_;
  int shown_;
  int lines_ = 0;
  double inr_total_ = 0;
  std::vector<double> ctr_total_;
  std::string dashes_;
};

// The aids of one element of a factor table, in their own units.
struct ElementAids {
  std::vector<double> COR, CTR;  // per factor
  double QLT = 0, POID = 0, INR = 0;

  // COR and CTR set to nf zeros, QLT to 0.
  void reset(int nf);
  // The element's line of the table.
  FactorLine line(int number, std::string_view ident, std::span<const double> coord) const;
};

// Prints count records of the factor scratch file as one part of a factor table (word as
// FactorTablePrinter takes it, elements numbered from first_number), or reads them over
// when print is false. aids gives the aids of a record from its two reals and coordinates.
void print_factor_part(const Frame& f, ScratchFile& facts, std::string_view word, int first_number,
                       int count, bool print, int nf,
                       const std::function<const ElementAids&(const double (&head)[2],
                                                              std::span<const double> F)>& aids);

// The same from a table of factor records (head: the two reals), from its record
// first_record.
void print_factor_part(const Frame& f, RecordTable& facts, std::size_t first_record,
                       std::string_view word, int first_number, int count, bool print, int nf,
                       const std::function<const ElementAids&(const double (&head)[2],
                                                              std::span<const double> F)>& aids);

// Which parts of a factor table an IMPFI / IMPFJ value prints.
inline bool prints_active(int imp) { return imp != 0 && imp != 2; }
inline bool prints_supplementary(int imp) { return imp != 0 && imp != 1; }

}  // namespace program
