// VIZEVU: the cards, the reading of the logical table onto the scratch unit with its data
// listing, and the loop over the chosen distance indices.
#include "analyses/preparation/vizevu.h"
#include "cards/program_cards.h"
#include "cards/labels_preparation.h"

#include <algorithm>
#include <cmath>

#include "analyses/preparation/frame.h"
#include "analyses/preparation/vizevu_indices.h"
#include "listing/histva.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace listing;
using namespace workfiles;

namespace preparation {

namespace {

// The cards fill a VizevuRun, the memory need is checked against it, and the table is copied once
// to a scratch unit, which each chosen index then reads again from its first row. That order
// matters: the need depends on the sizes and chosen indices from the cards, and the indices depend
// on the rows DLGLEC has written. Each pass over the scratch file ends with a rewind, so the next
// reader can start without positioning it.
constexpr cards::Programs PROGRAM = "VIZEVU";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::vizevu::OPTIONS_LABEL;
using cards::labels::vizevu::PARAM_LABEL;
constexpr int CARD_PARAM = cards::VIZEVU_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::VIZEVU_CARDS.ordinal("OPTIONS"),
              CARD_DISTANCES = cards::VIZEVU_CARDS.ordinal("DISTANCES"),
              CARD_LISTE = cards::VIZEVU_CARDS.ordinal("LISTE");
constexpr int INDICES = 12;

// Entry k - 1 is the title of index k, so the order must follow the index numbers that
// distance_index switches on.
constexpr std::string_view TITLES[INDICES] = {
    "INDICE DE DISTANCE DE JACCARD",
    "INDICE DE DISTANCE DE SOKAL ET SNEATH",
    "INDICE DE DISTANCE DE CZEKANOWSKY",
    "INDICE DE DISTANCE DE KULCZINSKY - 1 -",
    "INDICE DE DISTANCE DE KULCZINSKY - 2 -",
    "INDICE DE DISTANCE DE SOKAL ET MICHENER",
    "INDICE DE DISTANCE DE OCHAI",
    "INDICE DE DISTANCE DE RUSSEL ET RAO",
    "DISTANCE DU CHI 2  BENZECRI",
    "DISTANCE EUCLIDIENNE USUELLE",
    "INDICE DE DISTANCE DE ROGERS ET TANIMOTO",
    "INDICE EUCLIDIEN PONDERE",
};

using listing::at;

// Next::Error follows a refused card or value, while the result of open_data_unit is passed on
// unchanged with its status. The data unit is opened between the PARAM and OPTIONS cards.
Next read_cards(Frame& f, VizevuRun& r, int& status) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  r.NI = v.get<"NI">();
  r.NJ = v.get<"NJ">();
  int LECIJ = v.get<"LECIJ">();
  r.STDIS = v.get<"STDIS">();
  // With fewer than two columns there is no pair, and the statistics would divide by 0.
  if (r.NJ < 2) {
    refuse_value(f, "NJ", r.NJ, "(AU MOINS 2)");
    return Next::Error;
  }
  const Next opened = open_data_unit(f, LECIJ, status);
  if (opened != Next::Go) return opened;
  // The number of column pairs, 10 for NJ = 5. Widening comes before the product because NJ =
  // 70000 already gives 2449965000 pairs, more than a 32-bit int holds.
  r.P = static_cast<long long>(r.NJ) * (r.NJ - 1) / 2;
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  r.NOUT = o.get<"NOUT">();
  r.IDIST = o.get<"IDIST">();
  r.NC = o.get<"NC">();
  // Only the upper bound is refused: NC of 0 or below passes, and distance_index then leaves out
  // the histogram and the table of class numbers.
  if (r.NC > HISTVA_MAX_CLASSES) {
    refuse_value(f, "NC", r.NC, "(AU PLUS 1000)");
    return Next::Error;
  }
  std::vector<int> d;
  if (read_list(f, "DISTANCES (NUMEROS DES DISTANCES CHOISIES) :", CARD_DISTANCES, INDICES, d) !=
      Next::Go)
    return Next::Error;
  r.chosen.fill(false);
  // Numbers outside 1 to 12 are ignored and duplicates collapse, so a card with 10, 3, 3, 0
  // selects indices 3 and 10, run in that ascending order.
  for (int k = 0; k < INDICES; ++k)
    if (d[at(k)] >= 1 && d[at(k)] <= INDICES) r.chosen[at(d[at(k)] - 1)] = true;
  return Next::Go;
}

// The need in words: identifiers and row totals, four tables of NJ words, the distances,
// the class counts, and the common zeros of indices 1 to 3.
Words need_of(const VizevuRun& r) {
  const Words P = r.P;
  // Negative NI or NC count as 0 so that they cannot lower the need. With NI = 100, NJ = 10 and NC
  // = 8, P is 45 and the sum is 200 + 40 + 45 + 8 = 293 words, or 338 when one of indices 1 to 3
  // is chosen.
  Words need = Words(2) * Words(std::max(r.NI, 0)) + Words(4) * r.NJ + P + std::max(r.NC, 0);
  if (r.chosen[0] || r.chosen[1] || r.chosen[2]) need += P;
  return need;
}

void listing_scale_line(const Frame& f, int power) {
  f.line("");
  std::string l = " LES VALEURS SONT MULTIPLIEES PAR 10 **(";
  listing::put_exponent(l, power, 3);
  f.line(l + ")");
  f.line("");
}

// DLGLEC: the LISTE card, the rows copied to the scratch unit, and the first NOUT rows
// listed as scaled integers. false after the message of a card error or of no row read.
bool DLGLEC(Frame& f, VizevuRun& r) {
  r.names.assign(at(r.NJ), std::string(4, ' '));
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :",
                             .card = CARD_LISTE,
                             .nnames = r.NJ,
                             .names = r.names,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return false;
  // Four characters plus the two blanks of the heading match the six-wide values printed below.
  for (auto& n : r.names) n.resize(4, ' ');
  program::ScratchFile file(f.rs, r.scratch);
  std::vector<double> row(at(r.NJ));
  int read = 0;
  std::string ident;
  for (; read < r.NI; ++read) {
    const Row got = data_row(f, ident, row, r.NJ);
    if (got == Row::Bad) return false;
    if (got == Row::End) break;
    r.ids.push_back(ident);
    // The maximum covers every row read, listed or not, because the Euclidean index derives its
    // scaling from it.
    for (double x : row) r.largest = std::max(r.largest, std::fabs(x));
    program::check_io(f.rs, file, file.write("", row));
  }
  if (!take_rows_read(f, read, r.NI, f.data_unit)) return false;
  program::check_io(f.rs, file, file.rewind());
  if (r.NOUT <= 0) return true;
  r.NOUT = std::min(r.NOUT, r.NI);
  // Only the listed rows set the printing scale, unlike r.largest, so a large value further down
  // does not shrink the listing.
  double XMAX = 0.0;
  for (int i = 0; i < r.NOUT; ++i) {
    program::check_io(f.rs, file, file.read(ident, row));
    for (double x : row) XMAX = std::max(XMAX, std::fabs(x));
  }
  program::check_io(f.rs, file, file.rewind());
  const int IPOW = scale_power(XMAX);
  f.line(program::after(f.rs.unites.CSAUT, "TABLEAU DES DONNEES"));
  f.line("");
  f.line("");
  if (IPOW != 0) listing_scale_line(f, IPOW);
  const double scale = std::pow(10.0, IPOW);
  const int size = f.rs.unites.LARGIM == 80 ? 12 : 20;
  // Rounds up without an empty last block: 45 columns by 20 give 44 / 20 + 1 = 3 blocks, and 40
  // columns give 2.
  const int blocks = (r.NJ - 1) / size + 1;
  for (int b = 0; b < blocks; ++b) {
    const int c1 = b * size, c2 = std::min(c1 + size, r.NJ);
    f.line("");
    f.line("");
    std::string h = "     ";
    for (int c = c1; c < c2; ++c) h += "  " + r.names[at(c)];
    f.line(h);
    for (int i = 0; i < r.NOUT; ++i) {
      program::check_io(f.rs, file, file.read(ident, row));
      std::string l = " " + r.ids[at(i)];
      for (int c = c1; c < c2; ++c) put_i(l, program::nint(row[at(c)] * scale), 6);
      f.line(l);
    }
    // Each block of columns rereads the same NOUT rows, and after the last block the first index
    // must also find the file at its start.
    program::check_io(f.rs, file, file.rewind());
  }
  return true;
}

Next run(Frame& f, VizevuRun& r, int MEMOIR, int& status, Words& need) {
  Next next = read_cards(f, r, status);
  if (next != Next::Go) return next;
  need = need_of(r);
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  DEFUNI(f.rs, "TRAV", "OUVE", r.scratch, 1, status);
  if (status != 0) return Next::Return;
  if (!DLGLEC(f, r)) return Next::Error;
  r.ordinal = 1;
  // An index that cannot be computed prints its message and returns from distance_index, and the
  // loop goes on to the next chosen one.
  for (int k = 1; k <= INDICES; ++k) {
    if (!r.chosen[at(k - 1)]) continue;
    f.line(program::after(f.rs.unites.CSAUT, TITLES[k - 1]));
    f.line("");
    f.line("");
    distance_index(f, r, k);
  }
  return Next::Go;
}

}  // namespace

}  // namespace preparation

void VIZEVU(RunState& rs, int& MEMOIR, int& status) {
  using namespace preparation;
  run_program(rs, PROGRAM_CODE, " CALCUL DE DISTANCES A PARTIR DE DONNEES LOGIQUES (VIZEVU)",
              MEMOIR, [&](Frame& f, Words& need) {
                // The run state is created anew inside the callback, so nothing in it carries over
                // between calls.
                VizevuRun r;
                return run(f, r, MEMOIR, status, need);
              });
}
