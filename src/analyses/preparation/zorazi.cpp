// ZORAZI: the rearrangement of a table by its margins.
#include "analyses/preparation/zorazi.h"
#include "cards/program_cards.h"
#include "cards/labels_preparation.h"

#include <algorithm>
#include <cmath>

#include "analyses/preparation/frame.h"
#include "workfiles/checked_int.h"
#include "workfiles/integer_table_file.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/sorts.h"
#include "opener/defuni.h"
#include "runtime/format.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace numeric;
using namespace workfiles;

namespace preparation {

namespace {

constexpr std::string_view TITLE =
    " REARRANGEMENT DU TABLEAU DES DONNEES EN FONCTION DES MARGES (ZORAZI)";
constexpr cards::Programs PROGRAM = "ZORAZI";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::zorazi::OPTION_LABEL;
using cards::labels::zorazi::PARAM_LABEL;
constexpr int CARD_PARAM = cards::ZORAZI_CARDS.ordinal("PARAM"),
              CARD_OPTION = cards::ZORAZI_CARDS.ordinal("OPTION"),
              CARD_LISTE = cards::ZORAZI_CARDS.ordinal("LISTE");

using listing::at;

// The table stays in input order throughout. The rearrangement exists only as two lists of
// positions, which the listing and the output file both follow, so they cannot disagree on the
// order.
struct Zorazi {
  int NI = 0, NJ = 0, LECIJ = 0, STIJ = 0, IOUT = 0;
  std::vector<std::string> names, ids;
  std::vector<int> table;                 // rows read x NJ, row after row, input order
  // Position k of a sorted margin belongs to the input row or column named at position k of the
  // matching order list; changing one without the other breaks the pairing.
  std::vector<int> row_sum, col_sum;      // sorted increasing
  std::vector<int> row_order, col_order;  // 1-based input positions in the new order
  int value(int row, int col) const {     // input row and column, from 1
    return table[at(row - 1) * at(NJ) + at(col - 1)];
  }
};

Next read_cards(Frame& f, Zorazi& z, int& status) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  z.NI = v.get<"NI">();
  z.NJ = v.get<"NJ">();
  z.LECIJ = v.get<"LECIJ">();
  z.STIJ = v.get<"STIJ">();
  // At least one column is required: the listing counts its blocks from NJ - 1 and takes the
  // largest column margin, which needs a margin to exist.
  if (z.NJ < 1) {
    refuse_value(f, "NJ", z.NJ, "(AU MOINS 1)");
    return Next::Error;
  }
  const Next opened = open_data_unit(f, z.LECIJ, status);
  if (opened != Next::Go) return opened;
  cards::Keywords<OPTION_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTION, o) != 0) return Next::Error;
  z.IOUT = o.get<"IOUT">();
  return Next::Go;
}

// ROLECT: the LISTE card, the rows, the margins sorted by TRIENT.
bool ROLECT(Frame& f, Zorazi& z) {
  z.names.assign(at(z.NJ), std::string(4, ' '));
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,I) :",
                             .card = CARD_LISTE,
                             .nnames = z.NJ,
                             .names = z.names,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return false;
  for (auto& n : z.names) n.resize(4, ' ');
  const size_t NJ = at(z.NJ);
  std::vector<int> row(NJ), rows;
  std::string ident;
  int read = 0;
  for (; read < z.NI; ++read) {
    const Row got = data_row(f, ident, std::span<int>(row), z.NJ);
    if (got == Row::Bad) return false;
    if (got == Row::End) break;
    z.ids.push_back(ident);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  if (!take_rows_read(f, read, z.NI, f.data_unit)) return false;
  const size_t NI = at(z.NI);
  z.table = std::move(rows);
  // Margins are added in a wider type because valid cells can have a sum beyond an int: two cells
  // of 2,000,000,000 make 4,000,000,000. checked_int then decides whether each total can be kept
  // as an int.
  std::vector<long long> rs(NI, 0), cs(NJ, 0);
  for (size_t i = 0; i < NI; ++i)
    for (size_t j = 0; j < NJ; ++j) {
      const int x = z.table[i * NJ + j];
      rs[i] += x;
      cs[j] += x;
    }
  z.row_sum.resize(NI);
  z.col_sum.resize(NJ);
  for (size_t i = 0; i < NI; ++i)
    if (!checked_int(f.rs, static_cast<double>(rs[i]), z.row_sum[i], z.ids[i], "SOMME"))
      return false;
  for (size_t j = 0; j < NJ; ++j)
    if (!checked_int(f.rs, static_cast<double>(cs[j]), z.col_sum[j], "SOMME", z.names[j]))
      return false;
  z.row_order.resize(NI);
  z.col_order.resize(NJ);
  // Column sums 7, 2, 5 become 2, 5, 7 with the order 2, 3, 1: the new first column is the second
  // one read. Rows are treated the same way, independently of the columns.
  TRIENT(z.NI, z.row_sum, z.row_order);
  TRIENT(z.NJ, z.col_sum, z.col_order);
  return true;
}

// The power of ten of a listed quantity: values are only ever divided; none for a largest
// value of 0 or below.
int divide_power(int largest) { return std::min(scale_power(largest), 0); }

// v * 10^K rounded to the nearest integer, halves away from zero (for counts, which are not
// negative, the same as adding one half and truncating).
long long shown(long long v, int K) { return scaled(static_cast<double>(v), K); }

void power_note(const Frame& f, std::string_view what, int K) {
  if (K == 0) return;
  std::string l = " LES ";
  l += what;
  l += " SONT MULTIPLIEES PAR  10**(";
  listing::put_exponent(l, K, 3);
  f.line(l + ")");
}

// ROIMPR: the rearranged table with its margins.
void ROIMPR(Frame& f, const Zorazi& z) {
  // Cells, row margins and column margins each get their own power of ten, so printed cells need
  // not add up to the printed margins. The largest values start from 0, which leaves a table
  // without positive cells undivided.
  int MX = 0;
  for (int x : z.table) MX = std::max(MX, x);
  const int MR = std::max(0, *std::max_element(z.row_sum.begin(), z.row_sum.end()));
  const int MC = std::max(0, *std::max_element(z.col_sum.begin(), z.col_sum.end()));
  const int KX = divide_power(MX), KR = divide_power(MR), KC = divide_power(MC);
  f.line(program::after(f.rs.unites.CSAUT, "TABLEAU DES DONNEES REORDONNEES"));
  f.line("");
  power_note(f, "VALEURS DU TABLEAU", KX);
  power_note(f, "MARGES EN LIGNE", KR);
  power_note(f, "MARGES EN COLONNE", KC);
  // A line has 11 leading characters and 6 per column: 71 characters for 10 columns on a listing
  // 80 wide, 131 for 20 columns otherwise.
  const int size = f.rs.unites.LARGIM == 80 ? 10 : 20;
  // Rounds up to whole blocks: with 20 columns per block, NJ = 20 gives 1 block and NJ = 21 gives
  // 2, the second holding a single column.
  const int blocks = (z.NJ - 1) / size + 1;
  for (int b = 0; b < blocks; ++b) {
    const int k1 = b * size, k2 = std::min(k1 + size, z.NJ);
    f.line("");
    f.line("");
    std::string l(11, ' ');
    for (int k = k1; k < k2; ++k) l += "  " + z.names[at(z.col_order[at(k)] - 1)];
    f.line(l);
    f.line("");
    l.assign(11, ' ');
    // The margins are already sorted, so they are read directly at k, whereas names and cells must
    // go through col_order. Using the order list here as well would rearrange the margins twice.
    for (int k = k1; k < k2; ++k) put_i(l, shown(z.col_sum[at(k)], KC), 6);
    f.line(l);
    f.line("");
    f.line("");
    for (int r = 0; r < z.NI; ++r) {
      const int input = z.row_order[at(r)];
      l = " " + z.ids[at(input - 1)] + " ";
      put_i(l, shown(z.row_sum[at(r)], KR), 4);
      l += ' ';
      for (int k = k1; k < k2; ++k) put_i(l, shown(z.value(input, z.col_order[at(k)]), KX), 6);
      f.line(l);
    }
  }
}

// ROECRI: the rows and columns in their new orders, then the names written.
void ROECRI(Frame& f, const Zorazi& z, int unit) {
  // Builds each output row on request from the input table, so no rearranged copy is held. The
  // identifier is fetched through the same input position as the cells, which keeps the two
  // together.
  const auto row_of = [&](int k, std::string& ident, std::span<int> values) {
    const int input = z.row_order[at(k)];
    ident = z.ids[at(input - 1)];
    for (size_t c = 0; c < values.size(); ++c) values[c] = z.value(input, z.col_order[c]);
  };
  // A nonzero result ends the writing here, so names are not added after rows that failed.
  if (write_integer_rows(f.rs, "PART", z.NI, z.NJ, unit, row_of) != 0) return;
  std::vector<std::string> names(at(z.NJ));
  for (size_t k = 0; k < names.size(); ++k) names[k] = z.names[at(z.col_order[k] - 1)];
  names_written(f, 3, unit, z.NI, z.NJ, names);
}

Next run(Frame& f, Zorazi& z, int MEMOIR, int& status, Words& need) {
  Next next = read_cards(f, z, status);
  if (next != Next::Go) return next;
  // A negative NI counts as 0, so that it cannot lower the estimate. With NI = 10 and NJ = 5 the
  // need is 20 + 30 + 50 = 100, checked before any row is read.
  const Words NI = std::max(z.NI, 0), NJ = z.NJ;
  need = Words(4) * NJ + Words(3) * NI + NI * NJ;
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  if (!ROLECT(f, z)) return Next::Error;
  // The listing is optional and changes nothing in z, so the output file is the same with or
  // without it.
  if (z.IOUT != 0) ROIMPR(f, z);
  return write_output(f, z.STIJ, status, [&](int unit) { ROECRI(f, z, unit); });
}

}  // namespace

}  // namespace preparation

void ZORAZI(RunState& rs, int& MEMOIR, int& status) {
  using namespace preparation;
  // The state is created inside the call, so nothing carries over from one run to the next. need
  // is filled through its reference before the memory check, so the caller has the figure even
  // when that check refuses the run.
  run_program(rs, PROGRAM_CODE, TITLE, MEMOIR, [&](Frame& f, Words& need) {
    Zorazi z;
    return run(f, z, MEMOIR, status, need);
  });
}
