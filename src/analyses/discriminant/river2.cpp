/*
 * Discriminates between two groups described by qualitative modalities, by way of a correspondence
 * analysis. DA2LEC reads the samples and feeds the base rows to a ModalityTable, which is
 * diagonalised into factors. DA2COO writes the factor coordinates of rows, groups and modalities
 * to a second scratch file; DA2AID prints aids from it, DA2GRA plots it, and TwoGroupAnalysis
 * steps through the factors as if they were variables. DA2MOD finally turns the function of the
 * factors back into one coefficient per modality. These stages depend on the record order DA2COO
 * sets and on the file being rewound after use.
 */
#include "analyses/discriminant/river2.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analyses/discriminant/frame.h"
#include "analyses/discriminant/modality_table.h"
#include "analyses/discriminant/two_group_listing.h"
#include "cards/program_cards.h"
#include "cards/labels_discriminant.h"
#include "program/grafac.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "listing/plotpt.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "state/program.h"
#include "state/run_state.h"

using numeric::Words;

using namespace cards;
using namespace listing;
using namespace workfiles;

namespace {

using discriminant::ANONYMOUS;
using discriminant::BASE;
using discriminant::blank_lines;
using discriminant::Next;
using discriminant::put_f;
using discriminant::TEST;
using program::put_a;
using program::put_i;

constexpr cards::Programs PROGRAM = "RIVER2";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::river2::OPTIONS_LABEL;
using cards::labels::river2::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DES INDIVIDUS DE BASE - A,F) :";
constexpr int CARD_PARAM = cards::RIVER2_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::RIVER2_CARDS.ordinal("OPTIONS"),
              CARD_GRBASE = cards::RIVER2_CARDS.ordinal("GRBASE"),
              CARD_GRTEST = cards::RIVER2_CARDS.ordinal("GRTEST"),
              CARD_GRAPHE = cards::RIVER2_CARDS.ordinal("GRAPHE"),
              CARD_LISTE = cards::RIVER2_CARDS.ordinal("LISTE");

// Places in a plot request of the GRAPHE card.
constexpr int REQ_X = 0, REQ_Y = 1, REQ_GI = 2, REQ_GJ = 3, REQ_NCHAR = 5, REQ_OPT = 6,
              REQ_NPAGE = 7, REQ_CADRE = 8;

// Blocks of 24 modalities (12 at printer width 80), framed with '!', values in F5.1.
constexpr discriminant::SampleListing SAMPLE_LISTING = {24, 12, '!', '-', 1, 0, 5, 1, false, 5};
// The same phrases as in RAZUD2, worded for factors, since the analysis receives factors in place
// of variables.
constexpr discriminant::TwoGroupWords WORDS = {
    " FACTEUR ",
    " FACTEURS ENTRES :    ",
    "FACTEUR NUMERO : ",
    " IL Y A AU MOINS UN FACTEUR D'ECART-TYPE",
    " AUCUN FACTEUR NE PEUT ENTRER AU PAS",
    " : LES FACTEURS RESTANTS SONT COMBINAISONS LINEAIRES",
    " DES FACTEURS ENTRES - FIN DES PAS",
};

using listing::at;
std::string blanks(int n) { return std::string(at(n), ' '); }

// One run of the program. Modalities and factors are numbered from 0.
struct River2 {
  explicit River2(RunState& rs) : f(rs, PROGRAM_CODE) {}

  program::Frame f;
  discriminant::Samples s;
  int NJ = 0, NF = 0, NPAS = 0, STCOEF = 0;
  int LTEST = 0, LANON = 0, IOUT = 0, IMPFI = 0, NGR = 0, IMPI = 0;
  int coef_unit = 0;  // ECRI 1 when STCOEF is 1
  Words NEED;
  program::PlotRequests requests{};

  std::vector<std::string> NOMJ;  // modality names
  std::vector<std::string> NOMF;  // factor names "F1  ", "F2  ", ...
  // Optional because its size NJ is known only once the cards are read; DA2LEC creates it.
  std::optional<discriminant::ModalityTable> table;
  int base_rows = 0;  // base rows seen while reading

  int NIB() const { return s.size[BASE]; }
  int NIT() const { return s.size[TEST]; }
  int NIA() const { return s.size[ANONYMOUS]; }
  int NTOT() const { return NIB() + NIT() + NIA(); }

  Next run(int& MEMOIR, int& status);
  Next cards(int& status);
  Next check_counts();
  Next DA2LEC();
  Next read_plot_requests();
  void centres_table();
  Next diagonalise();
  void DA2COO();
  void DA2AID();
  void DA2GRA();
  void DA2MOD(const discriminant::TwoGroupAnalysis& analysis);
};

// ---- Cards ------------------------------------------------------------------------------

Next River2::check_counts() {
  if (NJ < 2) {
    // One modality, or none, leaves no factor to compute.
    std::string l = " NOMBRE DE MODALITES NJ INFERIEUR A 2 :";
    put_i(l, NJ, 8);
    return program::refuse(f, {"", l});
  }
  // The default is 5 factors or as many as the table allows: NJ = 4 gives 3, NJ = 20 gives 5. A
  // value above NJ - 1 is refused below, not lowered.
  if (NF < 1) NF = std::min(NJ - 1, 5);
  if (NF > NJ - 1) {
    // The table of NJ modalities has at most NJ - 1 non-trivial factors.
    std::string l = " NOMBRE DE FACTEURS NF SUPERIEUR A NJ - 1 :";
    put_i(l, NF, 8);
    return program::refuse(f, {"", l});
  }
  // NF is final and at least 1 by now, so NPAS ends between 1 and NF. A missing value gives one
  // step here, whereas RAZUD2 takes it to mean all of them.
  if (NPAS > NF) NPAS = NF;
  if (NPAS < 1) NPAS = 1;
  return Next::Go;
}

Next River2::cards(int& status) {
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  // Two scratch files are needed at once: row_scratch keeps the rows as read, and factor_scratch
  // receives their coordinates while the rows are being reread in DA2COO.
  DEFUNI(f.rs, "TRAV", "OUVE", f.row_scratch, 1, status);
  if (status != 0) return Next::Return;
  DEFUNI(f.rs, "TRAV", "OUVE", f.factor_scratch, 2, status);
  if (status != 0) return Next::Return;
  f.line(" Z E V A N - 89");
  f.line("");
  f.line(" ANALYSE DISCRIMINANTE ENTRE DEUX GROUPES SUR VARIABLES ");
  f.line(" QUALITATIVES (RIVER2)");
  f.line("");
  if (discriminant::read_title(f) != Next::Go) return Next::Error;

  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  s.size = {v.get<"NIB">(), v.get<"NIT">(), v.get<"NIA">()};
  NJ = v.get<"NJ">();
  NF = v.get<"NF">();
  NPAS = v.get<"NPAS">();
  s.switch_ = {v.get<"LECIB">(), v.get<"LECIT">(), v.get<"LECIA">()};
  STCOEF = v.get<"STCOEF">();
  if (discriminant::check_sample_counts(f, s) != Next::Go) return Next::Error;
  // Placed before the sample units are opened, so a refused NJ or NF opens none of them. It also
  // settles NF and NPAS for everything that follows.
  if (check_counts() != Next::Go) return Next::Error;
  Next next = discriminant::open_sample_units(f, s, status);
  if (next != Next::Go) return next;
  // With another value coef_unit stays 0, which DA2MOD takes as the sign that no coefficients are
  // to be written.
  if (STCOEF == 1) {
    DEFUNI(f.rs, "ECRI", "OUVE", coef_unit, 1, status);
    if (status != 0) return Next::Return;
  }

  cards::Keywords<OPTIONS_LABEL> o;
  if (discriminant::read_group_options<PROGRAM>(
          f, CARD_OPTIONS,
          {.LTEST = LTEST, .LANON = LANON, .IOUT = IOUT, .IMPFI = IMPFI, .NGR = NGR},
          o) != Next::Go)
    return Next::Error;
  IMPI = o.get<"IMPI">();
  // A request for 12 plots becomes 8 and a negative one 0; 0 turns off both the reading of the
  // GRAPHE card and the plotting.
  NGR = std::clamp(NGR, 0, 8);
  f.rs.discriminant.IMPIND = IMPI != 2;

  if (discriminant::read_groups(f, s, CARD_GRBASE, CARD_GRTEST) != Next::Go) return Next::Error;
  return Next::Go;
}

Next River2::run(int& MEMOIR, int& status) {
  Next next = cards(status);
  if (next != Next::Go) return next;
  // The input and correspondence analysis layout, whose shared area holds the plot tables
  // (3 N2) or the six per-factor vectors of the aids (6 NF), whichever is larger; and the
  // stepwise layout after the first NF eigenvalues.
  const Words nj2 = Words(NJ) * NJ;
  // One place for each point a plot can hold: the modalities, the rows of the three samples and
  // the two group rows. DA2GRA sizes its vectors in the same way.
  const Words N2 = Words(NJ) + NIB() + NIT() + NIA() + 2;
  const Words first = nj2 + Words(6) * NJ + Words(2) * NF + max(Words(3) * N2, Words(6) * NF);
  const Words second =
      nj2 + Words(5) * NJ + Words(6) * NF + Words(8) * NPAS + Words(3) * NPAS * NPAS + 1;
  // With NJ = 10, NF = 5, NPAS = 3 and 100 rows in all, N2 is 112, first is 100 + 60 + 10 + 336 =
  // 506 and second is 232, so the plots decide the need.
  NEED = max(first, second);
  next = program::check_memory(f, NEED, MEMOIR);
  if (next != Next::Go) return next;
  return program::guarded(f, [&] {
    if (DA2LEC() != Next::Go) return Next::Error;
    f.page_eject();
    if (diagonalise() != Next::Go) return Next::Error;
    // DA2COO must precede the printing, the plots and the stepwise analysis, all of which read the
    // file it writes.
    DA2COO();
    DA2AID();
    DA2GRA();
    program::ScratchFile coords(f.rs, f.factor_scratch);
    // The variables of this analysis are the NF factors, named by NOMF and read from the factor
    // file. The stages before it leave that file rewound.
    discriminant::TwoGroupAnalysis analysis(f, coords, s, NOMF, NF, 2, WORDS);
    if (analysis.moments() != Next::Go) return Next::Error;
    analysis.steps(NPAS);
    DA2MOD(analysis);
    return Next::Go;
  });
}

// ---- Input ------------------------------------------------------------------------------

Next River2::read_plot_requests() {
  // Cleared even when no plot is asked for. A request left at 0 has no valid axis, and DA2GRA
  // passes over it.
  for (auto& r : requests) r.fill(0);
  if (NGR <= 0) return Next::Go;
  if (discriminant::read_plot_card(f, CARD_GRAPHE, NGR, NF, "RIVER289:", "NF", requests) !=
      Next::Go)
    return Next::Error;
  if (!plot_pages_valid(f, requests)) return Next::Error;
  return Next::Go;
}

Next River2::DA2LEC() {
  // The GRAPHE card is read ahead of LISTE, so this call order is also the order of the cards.
  if (read_plot_requests() != Next::Go) return Next::Error;
  if (discriminant::read_liste(f, LISTE_LABEL, CARD_LISTE, NJ, NOMJ) != Next::Go)
    return Next::Error;
  if (discriminant::read_sample_formats(f, LTEST, LANON, cards::RIVER2_CARDS.ordinal("LISTE_TEST"),
                                        cards::RIVER2_CARDS.ordinal("LISTE_ANON")) != Next::Go)
    return Next::Error;

  table.emplace(NJ);
  discriminant::SampleReading how;
  how.masses = true;
  auto& FMTLEC = reader_state(f.rs).liste.FMTLEC;
  // One format per sample. The spans are views on the reader's own buffers, not copies, so those
  // buffers must stay in place while the rows are read.
  for (size_t k = 0; k < 3; ++k)
    how.formats[k] = std::span<char>(FMTLEC[k].data(), FMTLEC[k].size());
  how.on_row = [&](int sample, int, std::span<const double> x, std::vector<double>&) {
    // Test and anonymous rows must not weigh on the factors; they are projected afterwards in
    // DA2COO.
    if (sample != BASE) return;
    // The group comes from the position alone: with sizes 30 and 20, base rows 0 to 29 go to group
    // 0 and the rest to group 1. The base rows must therefore arrive sorted by group, and the
    // counter moves after the test.
    table->add(base_rows < s.base_groups[0] ? 0 : 1, x);
    ++base_rows;
  };
  if (discriminant::read_samples(f, s, NJ, how) != Next::Go) return Next::Error;
  // Needs the complete column totals, so it waits until the last row is in. The group sums printed
  // next are separate and unaffected.
  table->normalise();
  centres_table();
  if (IOUT != 0) {
    program::ScratchFile rows(f.rs, f.row_scratch);
    discriminant::list_samples(f, rows, s, NOMJ, NJ, SAMPLE_LISTING);
  }
  return Next::Go;
}

void River2::centres_table() {
  f.line(std::string(1, f.rs.unites.CSAUT) + "TABLEAU DES CENTRES DE GRAVITE");
  f.line(std::string(31, '-'));
  blank_lines(f, 2);
  f.line(blanks(9) + "! GR1.    ! GR2.    ");
  f.line(std::string(30, '-'));
  for (int j = 0; j < NJ; ++j) {
    std::string l = blanks(3);
    put_a(l, NOMJ[at(j)], 4);
    l += blanks(2);
    for (int k = 0; k < 2; ++k) {
      l += '!';
      // The figures are group totals per modality, not means. Each takes 9 columns after its '!',
      // which lines up with the heading and gives the 30 columns of the rule.
      put_f(l, table->d(k, j), 9, 1);
    }
    l += '!';
    f.line(l);
  }
}

// ---- Factors ----------------------------------------------------------------------------

Next River2::diagonalise() {
  // A non-zero status leaves no usable eigenvectors, so the run stops before coordinates are drawn
  // from them.
  if (table->diagonalise(f.rs, NF, 0) != 0) {
    program::diagonalisation_failure(f);
    return Next::Error;
  }
  table->coordinates();
  return Next::Go;
}

// Writes one record per point: a label, two leading values (distance and mass) and the NF
// coordinates. The order is base, test and anonymous rows, the two groups, then the modalities;
// DA2AID and DA2GRA count on it to find their place.
void River2::DA2COO() {
  program::ScratchFile rows(f.rs, f.row_scratch);
  program::ScratchFile coords(f.rs, f.factor_scratch);
  std::vector<double> x(at(NJ)), F(at(NF)), contribution(at(NJ), 0.0);
  std::string ident;
  // One row: its coordinates, its chi-square distance, and for a base row its terms in the
  // modalities' contributions.
  auto project = [&](std::string_view id, std::span<const double> row, bool base) {
    double d2 = 0.0;
    // Base rows alone pass the contribution vector, where their chi-square terms add up by
    // modality. An empty span keeps the other rows, and the group rows made from the same data,
    // out of those sums.
    const double sum =
        table->project(row, F, d2, base ? std::span<double>(contribution) : std::span<double>());
    const double head[2] = {d2, sum};
    program::check_io(f.rs, coords, coords.write(id, head, F));
  };
  for (int r = 0; r < NTOT(); ++r) {
    discriminant::read_record(f, rows, ident, x);
    project(ident, x, r < NIB());
  }
  for (int k = 0; k < 2; ++k) {
    // A group is projected like an ordinary row, its sums over the modalities taking the place of
    // the values.
    for (int j = 0; j < NJ; ++j) x[at(j)] = table->d(k, j);
    project(k == 0 ? "GR1." : "GR2.", x, false);
  }
  for (int j = 0; j < NJ; ++j) {
    for (int a = 0; a < NF; ++a) F[at(a)] = table->g(j, a);
    // A modality's distance is the sum gathered over the base rows, so these records can be
    // written only after that loop is over. Its mass is its column total.
    const double head[2] = {contribution[at(j)], table->C[at(j)]};
    program::check_io(f.rs, coords, coords.write(NOMJ[at(j)], head, F));
  }
  discriminant::rewind(f, rows);
  // Left at the start, because DA2AID reads from the first record without rewinding.
  discriminant::rewind(f, coords);

  NOMF.assign(at(NF), std::string());
  for (int a = 0; a < NF; ++a) {
    std::string n = "F" + std::to_string(a + 1);
    n.resize(4, ' ');
    NOMF[at(a)] = n;
  }
}

// Walks the factor file once, in the order DA2COO wrote it, and prints a table for each kind of
// point that is present and asked for. The printed aids are rebuilt from the two leading values
// and the coordinates.
void River2::DA2AID() {
  program::ScratchFile coords(f.rs, f.factor_scratch);
  const double T = table->T;
  // Total inertia scaled by the grand total, to match the stored distances, which carry the mass
  // of their row.
  const double Q = table->PHI2 * T;
  std::vector<double> F(at(NF));
  double head[2] = {0.0, 0.0};
  std::string ident;
  program::ElementAids aids;
  constexpr std::array<std::string_view, 5> LABEL = {"BASE", "TEST", "ANO.", "GR. ", "J   "};
  // Must follow the order of the records in the file, as LABEL does.
  const std::array<int, 5> count = {NIB(), NIT(), NIA(), 2, NJ};
  for (int kind = 0; kind < 5; ++kind) {
    const int n = count[at(kind)];
    if (kind < 3 && IMPFI != 1) {
      // Unprinted rows still have to be passed over, or the group and modality tables would start
      // on the wrong record. Those two tables are printed whatever IMPFI is.
      discriminant::skip_records(f, coords, n);
      continue;
    }
    if (n == 0) continue;
    program::FactorTablePrinter printer(f, LABEL[at(kind)], NF);
    printer.marked_rules();
    // The group rows follow what precedes them on the same page.
    if (kind == 3) printer.same_page(4);
    for (int r = 1; r <= n; ++r) {
      program::check_io(f.rs, coords, coords.read(ident, head, F));
      const double d2 = head[0], w = head[1];
      aids.reset(NF);
      for (int a = 0; a < NF; ++a) {
        const double lambda = table->MU[at(a)] * table->MU[at(a)];
        // With w = 2, F = 0.5, d2 = 1, an eigenvalue of 0.25 and T = 100, k is 0.5, so CTR = 0.5 /
        // 25 = 0.02 and COR = 0.5. The mass is in k because it is in d2 as well.
        const double k = w * F[at(a)] * F[at(a)];
        aids.CTR[at(a)] = lambda * T > 0.0 ? k / (lambda * T) : 0.0;
        aids.COR[at(a)] = d2 > 0.0 ? k / d2 : k;
        // The sum of the squared correlations over the NF factors kept; it tells how much of the
        // point's distance they account for.
        aids.QLT += aids.COR[at(a)];
      }
      aids.POID = T > 0.0 ? w / T : 0.0;
      aids.INR = Q > 0.0 ? d2 / Q : 0.0;
      printer.add(aids.line(r, ident, F));
    }
    printer.finish();
  }
  discriminant::rewind(f, coords);
}

// ---- Plots ------------------------------------------------------------------------------

void River2::DA2GRA() {
  // Draws each requested pair of factors by rereading the factor file from its start. The points
  // are chosen by kind, and the modalities can be added to them.
  if (NGR <= 0) return;
  program::ScratchFile coords(f.rs, f.factor_scratch);
  // The most points one request can gather; add writes at n without a check, so this size has to
  // cover all the kinds together.
  const size_t N2 = at(NJ + NTOT() + 2);
  std::vector<std::string> labels(N2, std::string(4, ' '));
  std::vector<double> x(N2), y(N2), F(at(NF));
  std::vector<int> ix(N2), iy(N2);
  double head[2];
  std::string ident;
  // Which kinds of rows a GI value draws: base, test, anonymous, group rows.
  auto draws = [](int GI, int kind) {
    static constexpr bool TABLE[7][4] = {{true, true, false, false}, {true, false, false, false},
                                         {false, true, true, false}, {false, false, false, true},
                                         {true, false, false, true}, {true, true, true, true},
                                         {true, true, false, true}};
    if (GI < 0 || GI > 9) return false;
    // Values 6 to 9 share the last row, which draws base, test and group points. A value outside 0
    // to 9 draws no rows, though the modalities may still be plotted.
    return TABLE[std::min(GI, 6)][kind];
  };
  for (const auto& q : requests) {
    const int X = q[REQ_X], Y = q[REQ_Y];
    // Axes are numbered from 1 on the card, so an empty request, with both at 0, is passed over
    // here.
    if (X < 1 || Y < 1 || X > NF || Y > NF) continue;
    discriminant::rewind(f, coords);
    size_t n = 0;
    auto add = [&](std::string_view label) {
      // Takes the coordinates from F, the record just read, so add must be called before the next
      // read.
      x[n] = F[at(X - 1)];
      y[n] = F[at(Y - 1)];
      labels[n].assign(label.substr(0, 4));
      labels[n].resize(4, ' ');
      ++n;
    };
    const int GI = q[REQ_GI];
    auto pass = [&](int kind, int count, int first_group, char letter) {
      for (int i = 0; i < count; ++i) {
        // The record is read before deciding whether to draw it, which keeps the file in step for
        // the kinds that follow.
        program::check_io(f.rs, coords, coords.read(ident, head, F));
        if (!draws(GI, kind)) continue;
        // Base and test points are labelled by sample and group: with 30 rows in the first group,
        // base row 29 is "B1" and row 30 is "B2". The other kinds keep their own identifier.
        if (kind == 0 || kind == 1)
          add(std::string(1, letter) + (i < first_group ? "1  " : "2  "));
        else
          add(ident);
      }
    };
    pass(0, NIB(), s.base_groups[0], 'B');
    // The first test group's size is looked up only when there is a test sample, since the list
    // may otherwise be empty.
    pass(1, NIT(), NIT() > 0 ? s.test_groups[0] : 0, 'T');
    pass(2, NIA(), 0, ' ');
    pass(3, 2, 0, ' ');
    // The modalities are the last records, so they can be left unread when they are not wanted.
    if (q[REQ_GJ] != 0)
      for (int j = 0; j < NJ; ++j) {
        program::check_io(f.rs, coords, coords.read(ident, head, F));
        add(NOMJ[at(j)]);
      }
    // A single point, or none, gives no plot.
    if (n < 2) continue;
    int nchar = q[REQ_NCHAR];
    int opt = q[REQ_OPT];
    // The frame option travels as the sign of the page count.
    int npage = q[REQ_CADRE] != 0 ? -q[REQ_NPAGE] : q[REQ_NPAGE];
    PLOTPT(f.rs, static_cast<int>(n), std::span(x).first(n), std::span(y).first(n),
           {.h = X, .v = Y, .NCHAR = nchar, .NPAGE = npage, .OPT = opt}, std::span(ix).first(n),
           std::span(iy).first(n), std::span(labels).first(n), f.title);
  }
  discriminant::rewind(f, coords);
}

// ---- Function by modality ---------------------------------------------------------------

void River2::DA2MOD(const discriminant::TwoGroupAnalysis& analysis) {
  // One place more than the modalities: by_modality fills the first NJ, and the last is kept for
  // the constant when the coefficients are written.
  std::vector<double> A(at(NJ) + 1, 0.0);
  // Rewrites the function of the entered factors on the modalities. With a constant of 0.5 and
  // coefficients 1 and -0.4 on the two modalities a row has, its total being 2, the function is
  // 0.5 + (1 - 0.4) / 2 = 0.8.
  table->by_modality(analysis.COEFL, analysis.IENT, A);
  const double b0 = analysis.CLAST;

  f.line(std::string(1, f.rs.unites.CSAUT) +
         "FONCTION LINEAIRE DISCRIMINANTE EN FONCTION DES MODALITES");
  f.line(" " + std::string(67, '-'));
  f.line("");
  f.line(" MODALITES!" + blanks(2) + "COEFFICIENTS");
  f.line(" " + std::string(24, '-'));
  std::string l = " CONSTANTE!";
  put_f(l, b0, 12, 4);
  f.line(l);
  for (int j = 0; j < NJ; ++j) {
    l = " ";
    put_a(l, NOMJ[at(j)], 4);
    l += blanks(5) + "!";
    put_f(l, A[at(j)], 12, 4);
    f.line(l);
  }

  if (coef_unit == 0) return;
  // The constant goes after the modality coefficients, so the file holds NJ + 1 values.
  A[at(NJ)] = b0;
  std::string fmt;
  FMTST7(f.rs, "DIST", fmt);
  ECRDIS(f.rs, NJ + 1, A, coef_unit, fmt);
  int error = 0;
  // The number is kept for the message below, because coef_unit is handed to the closing call and
  // then reset to 0.
  const int unit = coef_unit;
  DEFUNI(f.rs, "ECRI", "FERM", coef_unit, 1, error);
  coef_unit = 0;
  blank_lines(f, 3);
  l = " ON A ECRIT";
  put_i(l, NJ + 1, 3);
  l += " COEFFICIENTS SUR L'UNITE";
  put_i(l, unit, 3);
  f.line(l);
}

}  // namespace

void RIVER2(RunState& rs, int& MEMOIR, int& status) {
  program::run_struct<River2>(rs, MEMOIR, status);
}
