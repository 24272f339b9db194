#pragma once
// What the data-preparation programs share: their start (the step's units and the banner),
// the data-unit switch LECIJ, the message of a data file that yields no row, and the power
// of ten of their scaled listings. The programs read their cards through the factorial
// frame's card reader and end through its end steps (FINNOR / FINPRG, ABANDO).
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/frame.h"

namespace preparation {

using numeric::Words;

using program::Frame;
using program::Next;
using program::put_i;

// The entry sequence of a data-preparation program: program::run_program with the banner
// of the system's line, an empty line, the program's title line and an empty line; body
// reads its cards, need, data and outputs, and sets need once known.
void run_program(RunState& rs, int code, std::string_view title, int& MEMOIR,
                 const std::function<Next(Frame&, Words& need)>& body,
                 program::Guard guard = program::Guard::Whole);

// The entry of a recoding program held in a struct P built on the frame, whose run(MEMOIR,
// status) reads its cards and data, guards its own tables past the need check and keeps its
// need in NEED.
template <class P>
void run_recoding(RunState& rs, int code, std::string_view title, int& MEMOIR, int& status) {
  run_program(
      rs, code, title, MEMOIR,
      [&](Frame& f, Words& need) {
        P p(f);
        const Next how = p.run(MEMOIR, status);
        need = p.NEED;
        return how;
      },
      program::Guard::Own);
}
// The data switch of a recoding program: 0 becomes 1; other than 1 or 2 is refused.
Next check_recoding_switch(const Frame& f, int& LECIJ);
// The plan's count n of output variables against the NJ announced: more than NJ is refused
// with the lines of `more` (Error); fewer lowers NJ to n after the lines of `fewer`.
Next settle_output_count(const Frame& f, int n, int& NJ, const rt::Format& more,
                         const rt::Format& fewer);
// The heading of a recoding plan, on a new page.
void recoding_heading(const Frame& f);
// The checks of the recoding programs' counts, in this order: NQ at least 1, NJ and MAXMOD
// not negative, each refused with its value.
Next check_recoding_counts(const Frame& f, int NQ, int NJ, int MAXMOD);
// The units of a recoding program: the data (LECT ordinal 1) when LECIJ is 1, then the
// recoded table (ECRI ordinal 1, into out_unit) when STIJ is positive. Return when one cannot
// be opened.
Next open_recoding_units(Frame& f, int LECIJ, int STIJ, int& out_unit, int& status);

// The output file of a positive STIJ (any positive value), ECRI ordinal 1, opened once its
// table is ready so that a refused input leaves no empty file behind; write receives the
// unit. STIJ of 0 or below writes nothing. Return when the unit cannot be opened.
Next write_output(Frame& f, int STIJ, int& status, const std::function<void(int unit)>& write);

// LECIJ 0 or 1: the text file LECT ordinal 1 (Return when it cannot be opened, the status
// word set); 2: the card input; any other value has no data unit and is refused with a
// message (Error).
Next open_data_unit(Frame& f, int& LECIJ, int& status);

// A card value out of its range: " VALEUR NON PREVUE POUR <name> :" with the value and what
// is allowed, then " ARRET DU PROGRAMME".
void refuse_value(const Frame& f, std::string_view name, long long value, std::string_view allowed);

// Reads a positional list card of at most `limit` integers into values (limit words, zero
// for the places the card leaves empty). A longer list ends the program with a message
// instead of stopping the run. Returns Go, or Error after the message or the card reader's.
Next read_list(Frame& f, program::CardLabel label, int card, int limit, std::vector<int>& values);

// One data row through the table reader, with the LISTE card's format (FMTLEC 1).
enum class Row { Read, End, Bad };
// A row that cannot be read (the reader has named the row and the field) gives Bad after
// " ARRET DU PROGRAMME": this program ends, the run goes on.
Row data_row(Frame& f, std::string& ident, std::span<double> x, int n);
Row data_row(Frame& f, std::string& ident, std::span<int> x, int n);

// " ON A LU" rows " ENREGISTREMENTS SUR LE FICHIER DES DONNEES (UNITE" unit " ) - STOP",
// after an empty line.
void no_rows(const Frame& f, int rows, int unit);
// After the rows of a table are read: NI becomes the rows read, and a table shorter than NI
// is said on the listing and the console; false, after no_rows, when there is no row.
bool take_rows_read(Frame& f, int read, int& NI, int unit);

// After a file of NI rows of NJ values: the heading "SUR LE FICHIER NUMERO" (after `blank`
// empty lines) with the unit and the counts, then the names in the order written, fifteen a
// line, each right-aligned in five columns.
void names_written(const Frame& f, int blank, int unit, int NI, int NJ,
                   std::span<const std::string> names);

// Whether an output format (a LISTE card's) takes one row of an identifier and n integers;
// when not, a message and false: the card describes fewer values than the row holds, and
// writing would stop at the first row with its line half written.
bool takes_row(const Frame& f, std::span<const char> fmt, int n);

// The power of ten that brings the largest absolute value shown to about four digits:
// NINT(3 - log10(xmax)), halves away from zero; 0 when xmax is 0 (nothing to scale).
int scale_power(double xmax);

// x * 10^power rounded to the nearest integer, halves away from zero.
long long scaled(double x, int power);

}  // namespace preparation
