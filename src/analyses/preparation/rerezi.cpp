// REREZI: the doubling of a table of marks.
#include "analyses/preparation/rerezi.h"
#include "cards/program_cards.h"
#include "cards/labels_preparation.h"

#include <algorithm>

#include "analyses/preparation/frame.h"
#include "analyses/preparation/imprec.h"
#include "workfiles/checked_int.h"
#include "workfiles/integer_table_file.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "opener/defuni.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace preparation {

namespace {

constexpr std::string_view TITLE = " REREZILEMENT D'UN TABLEAU DE NOTES (REREZI)";
constexpr cards::Programs PROGRAM = "REREZI";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::rerezi::OPTION_LABEL;
using cards::labels::rerezi::PARAM_LABEL;
constexpr int CARD_PARAM = cards::REREZI_CARDS.ordinal("PARAM"),
              CARD_OPTION = cards::REREZI_CARDS.ordinal("OPTION"),
              CARD_NOTES = cards::REREZI_CARDS.ordinal("NOTES"),
              CARD_LISTE = cards::REREZI_CARDS.ordinal("LISTE");

using listing::at;

// read_cards fills the counts, DDLECT the rest. The first NQ names and table columns are the marks
// and the next NQ their complements in the same order, so question q is paired with column NQ + q.
struct Rerezi {
  int NI = 0, NQ = 0, LECIJ = 0, STIJ = 0, NOUT = 0;
  std::vector<int> notes;               // maximum mark of each question
  std::vector<std::string> names, ids;  // 2 NQ column names, row identifiers
  std::vector<int> table;               // rows read x 2 NQ, stored by columns
};

// NQ is checked before the data unit is opened. NI is not checked: zero or less makes DDLECT read
// no row and fail.
Next read_cards(Frame& f, Rerezi& r, int& status) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  r.NI = v.get<"NI">();
  r.NQ = v.get<"NQ">();
  r.LECIJ = v.get<"LECIJ">();
  r.STIJ = v.get<"STIJ">();
  if (r.NQ < 1) {
    refuse_value(f, "NQ", r.NQ, "(AU MOINS 1)");
    return Next::Error;
  }
  const Next opened = open_data_unit(f, r.LECIJ, status);
  if (opened != Next::Go) return opened;
  cards::Keywords<OPTION_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTION, o) != 0) return Next::Error;
  r.NOUT = o.get<"NOUT">();
  return Next::Go;
}

// DDLECT: NOTES, LISTE, the names of the doubled columns, and the rows doubled.
bool DDLECT(Frame& f, Rerezi& r) {
  if (read_list(f, "NOTES (NOTES MAXIMALES DES NQ QUESTIONS) :", CARD_NOTES, r.NQ, r.notes) !=
      Next::Go)
    return false;
  const size_t NQ = at(r.NQ);
  r.names.assign(NQ, std::string(4, ' '));
  // data_row takes the row format from this place in the run state, so the LISTE card is read
  // before the rows.
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,I) :",
                             .card = CARD_LISTE,
                             .nnames = r.NQ,
                             .names = r.names,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return false;
  for (size_t q = 0; q < NQ; ++q) {
    r.names[q].resize(4, ' ');
    // Three characters and a minus name the complement: MATH gives MAT-. The loop is bounded by NQ
    // and not by names.size(), which grows at each pass.
    r.names.push_back(r.names[q].substr(0, 3) + "-");
  }
  std::vector<int> row(NQ), rows;  // rows: row after row while reading
  std::string ident;
  int read = 0;
  for (; read < r.NI; ++read) {
    const Row got = data_row(f, ident, std::span<int>(row), r.NQ);
    if (got == Row::Bad) return false;
    if (got == Row::End) break;
    r.ids.push_back(ident);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  // NI becomes the count of rows really read, and the table below is sized and strided by that
  // value.
  if (!take_rows_read(f, read, r.NI, f.data_unit)) return false;
  const size_t NI = at(r.NI);
  r.table.assign(2 * NQ * NI, 0);
  for (size_t i = 0; i < NI; ++i)
    for (size_t q = 0; q < NQ; ++q) {
      // With NQ = 2, NI = 3 and a maximum of 20, a mark of 7 in row 1 of question 0 goes to
      // table[1], and 20 - 7 = 13 to table[7]. The difference is taken in double, so it cannot
      // overflow an int before checked_int sees it.
      const int x = rows[i * NQ + q];
      r.table[q * NI + i] = x;
      // A mark above its maximum gives a negative value, written as it is.
      if (!checked_int(f.rs, static_cast<double>(r.notes[q]) - x, r.table[(NQ + q) * NI + i],
                       r.ids[i], r.names[NQ + q]))
        return false;
    }
  return true;
}

Next run(Frame& f, Rerezi& r, int MEMOIR, int& status, Words& need) {
  Next next = read_cards(f, r, status);
  if (next != Next::Go) return next;
  const Words NI = std::max(r.NI, 0), NQ = r.NQ;
  // Set from the announced counts, a negative NI taken as 0, before any row is read. 100 rows of
  // 10 questions give 100 + 50 + 2000 = 2150 words.
  need = NI + Words(5) * NQ + Words(2) * NQ * NI;
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  if (!DDLECT(f, r)) return Next::Error;
  const int NJ = 2 * r.NQ;
  // A negative NOUT, like 0, prints no table.
  if (r.NOUT > 0) IMPREC(f.rs, r.ids, r.names, r.table, r.NI, NJ, r.NI, r.NOUT);
  // This result is the program's own: an output unit that cannot be opened gives Return even
  // though the listing is already printed. NI serves as both row count and row dimension, since
  // the table has no spare rows.
  return write_output(f, r.STIJ, status, [&](int unit) {
    DDECRI(f.rs, r.NI, NJ, r.names, r.ids, r.table, r.NI, unit);
  });
}

}  // namespace

}  // namespace preparation

// The Rerezi lives inside the body, so nothing carries over from one call to the next. run sets
// need through the reference, even when the memory check then stops it.
void REREZI(RunState& rs, int& MEMOIR, int& status) {
  using namespace preparation;
  run_program(rs, PROGRAM_CODE, TITLE, MEMOIR, [&](Frame& f, Words& need) {
    Rerezi r;
    return run(f, r, MEMOIR, status, need);
  });
}
