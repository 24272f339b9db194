/*
 * Assigns individuals to the nearest of several groups in the factor space of a correspondence
 * analysis of the group sums. The samples are read once: base rows add to their group's sums, and
 * every row goes to a first scratch file with its total. The groups are then diagonalised, and the
 * coordinates of groups, variables, base, test and anonymous individuals are written in that order
 * to a second scratch file. The factor tables, the planes and the assignment each reread that file
 * in sequence, so its order and the position left by each reader must be kept.
 */
#include "analyses/discriminant/baryc3.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analyses/discriminant/frame.h"
#include "analyses/discriminant/group_ca.h"
#include "cards/program_cards.h"
#include "cards/labels_discriminant.h"
#include "listing/diagon.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/need.h"
#include "listing/plotpt.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace listing;
using namespace numeric;

namespace discriminant {
namespace {

using program::put_a;
using program::put_i;

constexpr cards::Programs PROGRAM = "BARYC3";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr std::string_view BANNER[] = {
    " Z E V A N - 89 -", "",
    " ANALYSE DISCRIMINANTE BARYCENTRIQUE ENTRE PLUSIEURS GROUPES (BARYC3)", ""};
using cards::labels::baryc3::OPTIONS_LABEL;
using cards::labels::baryc3::PARAM_LABEL;
constexpr std::string_view GRBASE_LABEL = "GRBASE (EFFECTIFS DES NG GROUPES DE BASE) :";
constexpr std::string_view GRTEST_LABEL = "GRTEST (EFFECTIFS DES NG GROUPES-TEST) :";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DES INDIVIDUS DE BASE - A,F) :";
// Used for both GRBASE and GRTEST when the sizes do not agree with the sample's count.
constexpr std::string_view GROUP_SUM_MESSAGE = " ERREUR DANS LES EFFECTIFS DES GROUPES : STOP";
constexpr std::string_view GROUP_NOTE = "(ENTRE PARENTHESES : NUMERO DU GROUPE CONSIDERE)";
// Looked up by name in this program's own card table, whose order need not match that of BARYC2.
constexpr int CARD_PARAM = cards::BARYC3_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::BARYC3_CARDS.ordinal("OPTIONS"),
              CARD_GROUPES = cards::BARYC3_CARDS.ordinal("GROUPES"),
              CARD_GRBASE = cards::BARYC3_CARDS.ordinal("GRBASE"),
              CARD_GRTEST = cards::BARYC3_CARDS.ordinal("GRTEST"),
              CARD_GRAPHE = cards::BARYC3_CARDS.ordinal("GRAPHE"),
              CARD_LISTE = cards::BARYC3_CARDS.ordinal("LISTE");
constexpr int MAX_GROUPS = 8;
// Bands of 24 variables (12 at printer width 80), framed with '!', values in F5.1 after the
// row total on each scratch record.
constexpr discriminant::GroupSampleListing SAMPLE_LISTING = {24, 12, '!', '-', 1, 0, 5, 1, 1};

using listing::at;
std::string blanks(int n) { return std::string(at(n), ' '); }
std::string dashes(int n) { return std::string(at(n), '-'); }

// One run of the program. Groups, variables, factors and individuals are numbered from 0.
struct Baryc3 {
  explicit Baryc3(RunState& rs) : f(rs, PROGRAM_CODE) {}

  program::Frame f;
  discriminant::Samples s;
  // NGM is NG - 1, the number of factors kept: centring the groups takes away one dimension. It
  // sizes each coordinate record.
  int NJ = 0, NG = 0, NGM = 0;
  int LTEST = 0, LANON = 0, IOUT = 0, IMPFI = 0, NGR = 0, IDIST = 0;
  Words NEED;

  program::PlotRequests GRAF{};
  std::vector<std::string> NOMG, NOMV;  // group names then "TOT.", variable names
  // Empty until BA3LEC knows NG and NJ; analyse() and all it calls need it filled.
  std::optional<discriminant::GroupCA> ca;
  // B changes meaning on the way: BA3LEC stores the matrix, DIAGON replaces it, and BA3COO hands
  // the eigenvectors to the analysis.
  std::vector<double> B, VAL;  // the matrix of the group profiles, then its eigenvectors
  double TRACE = 0.0;
  // Optional so that they can be built after the cards and the memory check; every later step
  // dereferences them without a test.
  std::optional<program::ScratchFile> rows, coords;

  int NIB() const { return s.size[BASE]; }
  int NIT() const { return s.size[TEST]; }
  int NIA() const { return s.size[ANONYMOUS]; }
  // Widened before adding, so three large samples do not overflow int.
  long long NTOT() const { return static_cast<long long>(NIB()) + NIT() + NIA(); }
  bool narrow() const { return f.rs.unites.LARGIM == 80; }

  Next run(int& MEMOIR, int& status);
  Next cards(int& status);
  Next BA3LEC();
  Next read_plot_requests();
  void centre_table();
  Next analyse();
  void BA3COO();
  void BA3AID();
  void BA3GRA();
  void BA3AFF();
  void BA3AFB(bool base, std::vector<int>& TAB);
  void BA3AFA();
  void classification_table(bool base, const std::vector<int>& TAB, int count);
  void distance_line(const std::string& ident, int best, bool shifted, std::span<const double> D);
};

// ---- Cards --------------------------------------------------------------------------------

Next Baryc3::cards(int& status) {
  if (program::start_program(f, BANNER, status) != Next::Go) return Next::Return;
  if (discriminant::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  s.size = {v.get<"NIB">(), v.get<"NIT">(), v.get<"NIA">()};
  NJ = v.get<"NJ">();
  NG = v.get<"NG">();
  s.switch_ = {v.get<"LECIB">(), v.get<"LECIT">(), v.get<"LECIA">()};
  if (discriminant::check_sample_counts(f, s) != Next::Go) return Next::Error;
  if (NIB() < 0) return program::refuse_value(f, " NOMBRE D'ELEMENTS DE BASE NEGATIF :", NIB());
  if (NJ <= 0) return program::refuse_value(f, " NOMBRE DE VARIABLES NJ NUL OU NEGATIF :", NJ);
  Next next = discriminant::open_sample_units(f, s, status);
  if (next != Next::Go) return next;
  cards::Keywords<OPTIONS_LABEL> o;
  // The options are written straight into the run's fields; only IDIST has to be fetched from the
  // keywords afterwards.
  if (discriminant::read_group_options<PROGRAM>(
          f, CARD_OPTIONS,
          {.LTEST = LTEST, .LANON = LANON, .IOUT = IOUT, .IMPFI = IMPFI, .NGR = NGR},
          o) != Next::Go)
    return Next::Error;
  IDIST = o.get<"IDIST">();
  // NG is bounded here, after OPTIONS but before it sizes an array or a card list.
  if (NG > MAX_GROUPS) return discriminant::refuse_group_count(f, NG);
  // One group leaves no factor to place the individuals on.
  if (NG < 2) return program::refuse_value(f, " IL FAUT AU MOINS DEUX GROUPES (NG) :", NG);
  NGM = NG - 1;
  return Next::Go;
}

Next Baryc3::run(int& MEMOIR, int& status) {
  Next next = cards(status);
  if (next != Next::Go) return next;
  // Sizes are turned into Words first, so the products G * J and G * G are not made in int.
  const Words G(NG), J(NJ), NTOTW = Words(NIB()) + NIT() + NIA();
  const Words common = G * G + Words(4) * G;
  const Words E1 = common + G * G + Words(4) * G + Words(3) * J + G * J;
  const Words E2 = common + G * G + Words(2) * G + Words(3) * J + Words(2) * G * J;
  const Words E3 = common + Words(6) * (NG - 1);  // NG is at least 2 here
  const Words E4 = common + Words(3) * G + Words(3) * J + Words(3) * NTOTW;
  const Words E5 = common + Words(2) * G * G + Words(2) * G;
  // The need is the largest of five terms, not their sum. With NG = 3, NJ = 10 and 50 individuals
  // they are 102, 126, 33, 210 and 45, so NEED is 210.
  NEED = max(max(max(E1, E2), max(E3, E4)), E5);
  next = program::check_memory(f, NEED, MEMOIR);
  if (next != Next::Go) return next;
  rows.emplace(f.rs, f.row_scratch);
  coords.emplace(f.rs, f.factor_scratch);
  return program::guarded(f, [&] {
    if (BA3LEC() != Next::Go) return Next::Error;
    return analyse();
  });
}

Next Baryc3::read_plot_requests() {
  // BA3GRA walks the whole of GRAF and skips a request whose axes are below 1, so unused entries
  // must be zero.
  for (auto& r : GRAF) r.fill(0);
  // A negative NGR asks for no plane and 0 for the default ones; only a positive value reads a
  // GRAPHE card.
  if (NGR < 0) {
    NGR = 0;
    return Next::Go;
  }
  if (NGR == 0) {
    // The first factor against each of the others: groups, variables and individuals.
    NGR = NG - 2;
    for (int r = 0; r < NGR; ++r)
      GRAF[at(r)] = {1, r + 2, 3, 1, 0, 4, 3, NTOT() > 100 ? 2 : 1, 0, 0};
    return Next::Go;
  }
  return discriminant::read_plot_card(f, CARD_GRAPHE, NGR, NGM, "BARYC389:", "NG-1", GRAF);
}

// ---- Samples ------------------------------------------------------------------------------

Next Baryc3::BA3LEC() {
  if (discriminant::read_group_names(f, CARD_GROUPES, NG, NOMG) != Next::Go) return Next::Error;
  // A group may have no base individual (it then stands at the origin and takes no one in
  // the assignment); a negative size is refused.
  s.base_groups.assign(at(NG), 0);
  if (program::read_list_card(f, "16I5", GRBASE_LABEL, CARD_GRBASE, NG, s.base_groups) != 0)
    return Next::Error;
  if (discriminant::check_group_sizes(f, s.base_groups, NIB(), GROUP_SUM_MESSAGE, false, true) !=
      Next::Go)
    return Next::Error;
  // The sizes stay at zero when there is no test sample, and no GRTEST card is then read.
  s.test_groups.assign(at(NG), 0);
  if (NIT() != 0) {
    if (program::read_list_card(f, "16I5", GRTEST_LABEL, CARD_GRTEST, NG, s.test_groups) != 0)
      return Next::Error;
    if (discriminant::check_group_sizes(f, s.test_groups, NIT(), GROUP_SUM_MESSAGE, false, true) !=
        Next::Go)
      return Next::Error;
  }
  if (read_plot_requests() != Next::Go) return Next::Error;
  if (discriminant::read_liste(f, LISTE_LABEL, CARD_LISTE, NJ, NOMV) != Next::Go)
    return Next::Error;
  // An empty sample passes 0 for its format option, whatever the OPTIONS card holds.
  if (discriminant::read_sample_formats(f, NIT() != 0 ? LTEST : 0, NIA() != 0 ? LANON : 0,
                                        cards::BARYC3_CARDS.ordinal("LISTE_TEST"),
                                        cards::BARYC3_CARDS.ordinal("LISTE_ANON")) != Next::Go)
    return Next::Error;

  ca.emplace(NG, NJ);
  // The current group and its end are kept outside the callback, so they carry over from row to
  // row; this relies on base rows arriving in ascending order.
  int group = 0;
  long long group_end = s.base_groups[0];
  discriminant::SampleReading how;
  how.masses = true;
  auto& FMTLEC = reader_state(f.rs).liste.FMTLEC;
  for (size_t k = 0; k < 3; ++k)
    how.formats[k] = std::span<char>(FMTLEC[k].data(), FMTLEC[k].size());
  how.test_word = "ELEMENTS TESTS";
  how.anonymous_may_be_short = false;
  // Every row's total is added to its record head, for BA3COO to read back, before non-base rows
  // leave. The loop then steps over empty groups: with sizes 3, 0, 2, row 3 passes from group 0 to
  // group 2, whose end is 5. The test on NG stops it at the last group.
  how.on_row = [&](int sample, int row, std::span<const double> x, std::vector<double>& head) {
    double t = 0.0;
    for (double v : x) t += v;
    head.push_back(t);
    if (sample != BASE) return;
    while (row >= group_end && group + 1 < NG) group_end += s.base_groups[at(++group)];
    ca->add(group, x);
  };
  if (discriminant::read_samples(f, s, NJ, how) != Next::Go) return Next::Error;
  if (IOUT != 0) discriminant::list_group_samples(f, *rows, s, NOMV, NOMG, NJ, SAMPLE_LISTING);
  centre_table();
  // The matrix is taken only now because the sums are complete once all base rows are in.
  B = ca->profile_matrix();
  return Next::Go;
}

void Baryc3::centre_table() {
  f.line(std::string(1, f.rs.unites.CSAUT) + "TABLEAU DES CENTRES DE GRAVITES");
  f.line(" " + dashes(31));
  discriminant::ValueRange range;
  // Group values and totals go into one range, so a single power of ten serves the whole table.
  for (const std::vector<double>* t : {&ca->M, &ca->CT})
    for (double v : *t) range.add(v);
  const int power = discriminant::listing_power(range, 6, 1);
  if (power != 0) f.line("");
  discriminant::scale_line(f, power, "TOUTES LES VALEURS SONT MULTIPLIEES");
  blank_lines(f, power != 0 ? 1 : 2);
  std::string l = blanks(9);
  // NOMG has NG + 1 names, the last heading the totals. Each column takes 7 characters after a
  // margin of 9, which is where the rule's 8 + 7 (NG + 1) dashes after one blank come from.
  for (const auto& name : NOMG) l += "! " + name + " ";
  f.line(l);
  f.line(" " + dashes(8 + 7 * (NG + 1)));
  for (int j = 0; j < NJ; ++j) {
    l = blanks(3);
    put_a(l, NOMV[at(j)], 4);
    l += blanks(2);
    for (int g = 0; g < NG; ++g) {
      l += '!';
      put_f(l, program::at_print_scale(ca->M[at(g) + at(NG) * at(j)], 0, power), 6, 1);
    }
    l += '!';
    put_f(l, program::at_print_scale(ca->CT[at(j)], 0, power), 6, 1);
    f.line(l);
  }
}

// ---- Correspondence analysis of the groups ------------------------------------------------

Next Baryc3::analyse() {
  blank_lines(f, 5);
  VAL.assign(at(NG), 0.0);
  std::vector<double> D(at(NG)), E(at(NG));
  std::vector<int> IW(at(NG));
  int IERR = 0;
  // B enters as the matrix and leaves as its eigenvectors, with the eigenvalues in VAL and their
  // sum in TRACE; D, E and IW are work space.
  DIAGON(f.rs, B, VAL, D, E, IW, {.N = NG, .LDA = NG, .NPRT = NG, .NVEC = NG, .IMP = 0, .ITRIV = 1},
         IERR, TRACE);
  if (IERR != 0) {
    // Without the eigenvectors there is no factor to place anything on.
    program::diagonalisation_failure(f);
    return Next::Error;
  }
  // BA3COO must come first, since it writes the coordinate file that the three others read.
  BA3COO();
  BA3AID();
  BA3GRA();
  BA3AFF();
  return Next::Go;
}

// BA3COO: the coordinates and chi-square terms of the groups, the variables and every
// individual, onto the coordinate file.
void Baryc3::BA3COO() {
  ca->coordinates(B, VAL);
  std::vector<double> F(at(NGM)), x(at(NJ));
  // Each record holds the identifier, the chi-square term and the weight, then the NGM
  // coordinates. F is captured by reference, so it must be filled before each call.
  auto put = [&](const std::string& ident, double chi2, double weight) {
    const double head[2] = {chi2, weight};
    program::check_io(f.rs, *coords, coords->write(ident, head, F));
  };
  for (int g = 0; g < NG; ++g) {
    for (int a = 0; a < NGM; ++a) F[at(a)] = ca->GF[at(g) + at(NG) * at(a)];
    put(NOMG[at(g)], ca->group_chi2[at(g)], ca->GT[at(g)]);
  }
  for (int j = 0; j < NJ; ++j) {
    for (int a = 0; a < NGM; ++a) F[at(a)] = ca->MF[at(j) + at(NJ) * at(a)];
    put(NOMV[at(j)], ca->variable_chi2[at(j)], ca->CT[at(j)]);
  }
  std::string ident;
  double t[1];
  for (long long i = 0; i < NTOT(); ++i) {
    program::check_io(f.rs, *rows, rows->read(ident, t, x));
    // The call fills F with the individual's coordinates and returns its chi-square term. Test and
    // anonymous rows go through it too, though they took no part in the sums.
    const double chi2 = ca->row(x, t[0], F);
    put(ident, chi2, t[0]);
  }
  // Both files go back to their first record, as BA3AID starts reading without rewinding.
  discriminant::rewind(f, *rows);
  discriminant::rewind(f, *coords);
}

// BA3AID: the factor tables of the groups and the variables and, with IMPFI, of the
// individuals of each sample.
void Baryc3::BA3AID() {
  // TRACE is relative to a total of 1; multiplied by TOTAL it is on the scale of the chi-square
  // terms in the record heads.
  const double TOTAL = ca->TOTAL, CHI2 = TRACE * TOTAL;
  std::vector<double> lambda(at(NGM));
  for (int a = 0; a < NGM; ++a) lambda[at(a)] = ca->s[at(a)] * ca->s[at(a)];
  program::ElementAids aids;
  // With F = 0.5, P = 40, lambda = 0.25, TOTAL = 200 and INR = 12.5, x is 10, the contribution 10
  // / 50 = 0.2 and the quality term 10 / 12.5 = 0.8. Zero divisors are tested so that no ratio
  // becomes infinite. The result refers to one shared object, overwritten by the next call.
  auto of = [&](const double(&head)[2], std::span<const double> F) -> const program::ElementAids& {
    const double INR = head[0], P = head[1];
    aids.reset(NGM);
    for (int a = 0; a < NGM; ++a) {
      const double x = F[at(a)] * F[at(a)] * P;
      const double den = lambda[at(a)] * TOTAL;
      aids.CTR[at(a)] = den > 0.0 ? x / den : 0.0;
      aids.COR[at(a)] = INR > 0.0 ? x / INR : x;
      aids.QLT += aids.COR[at(a)];
    }
    aids.POID = TOTAL != 0.0 ? P / TOTAL : 0.0;
    aids.INR = CHI2 > 0.0 ? INR / CHI2 : 0.0;
    return aids;
  };
  const int count[5] = {NG, NJ, NIB(), NIT(), NIA()};
  constexpr std::string_view LABEL[5] = {"GR. ", "J   ", "BASE", "TEST", "ANO."};
  // The sets are in file order, so stopping after two leaves the individuals unread; the closing
  // rewind makes that harmless to the next reader.
  const int sets = IMPFI != 0 ? 5 : 2;
  for (int k = 0; k < sets; ++k) {
    if (count[k] <= 0) continue;
    program::FactorTablePrinter table(f, LABEL[k], NGM);
    table.marked_rules();
    std::vector<double> F(at(NGM));
    std::string ident;
    double head[2];
    for (int e = 0; e < count[k]; ++e) {
      program::check_io(f.rs, *coords, coords->read(ident, head, F));
      table.add(of(head, F).line(e + 1, ident, F));
    }
    table.finish();
  }
  discriminant::rewind(f, *coords);
}

// BA3GRA: the planes asked for: groups, variables, and the individuals marked by their sample
// and group (the anonymous ones by their identifiers).
void Baryc3::BA3GRA() {
  const size_t NPT = at(NG) + at(NJ) + at(NTOT());
  std::vector<std::string> labels;
  std::vector<double> X, Y, F(at(NGM));
  std::vector<int> ix, iy;
  std::string ident;
  double head[2];
  for (const auto& q : GRAF) {
    const int h = q[0], v = q[1], GI = q[2], GJ = q[3];
    if (h < 1 || v < 1 || h > NGM || v > NGM) continue;
    // The arrays are sized for every point once, at the first usable request, then reused by the
    // later planes.
    if (labels.empty()) {
      labels.resize(NPT);
      X.resize(NPT);
      Y.resize(NPT);
      ix.resize(NPT);
      iy.resize(NPT);
    }
    // Each plane rereads the file from the start, wherever the previous one stopped.
    discriminant::rewind(f, *coords);
    size_t n = 0;
    auto take = [&](bool drawn, int count, const std::function<std::string(int)>& label) {
      for (int r = 0; r < count; ++r) {
        program::check_io(f.rs, *coords, coords->read(ident, head, F));
        // The record is read before this test because points that are not drawn must still be
        // passed over to reach the next set.
        if (!drawn) continue;
        X[n] = F[at(h - 1)];
        Y[n] = F[at(v - 1)];
        labels[n] = label(r);
        ++n;
      }
    };
    // Returns the identifier of the record just read, so take() must ask for the label after the
    // read.
    auto own = [&](int) { return ident; };
    auto member = [&](char mark, const std::vector<int>& sizes) {
      return [mark, &sizes](int r) { return discriminant::member_label(mark, sizes, r); };
    };
    take(GI != 2, NG, own);
    take(GJ != 0, NJ, own);
    // GI = 1 draws the groups without the individuals and GI = 2 the individuals without the
    // groups; other values draw both. GJ = 0 leaves out the variables.
    if (GI != 1) {
      take(true, NIB(), member('B', s.base_groups));
      if (NIT() != 0) take(true, NIT(), member('T', s.test_groups));
      if (NIA() != 0) take(true, NIA(), own);
    }
    // A single point has no extent to scale a plane on.
    if (n < 2) continue;
    // A non-zero q[8] is passed on as a negative page count.
    int NCHAR = q[5], OPT = q[6], NPAGE = q[8] != 0 ? -q[7] : q[7];
    PLOTPT(f.rs, static_cast<int>(n), X, Y,
           {.h = h, .v = v, .NCHAR = NCHAR, .NPAGE = NPAGE, .OPT = OPT}, ix, iy, labels, f.title);
  }
  discriminant::rewind(f, *coords);
}

// ---- Assignment ---------------------------------------------------------------------------

void Baryc3::BA3AFF() {
  discriminant::rewind(f, *coords);
  std::vector<double> F(at(NGM));
  std::string ident;
  double head[2];
  // These reads only move past the group records: the assignment takes the group points from
  // ca->GF. Skipping the NJ variables then leaves the file at the first base individual.
  for (int g = 0; g < NG; ++g) program::check_io(f.rs, *coords, coords->read(ident, head, F));
  discriminant::skip_records(f, *coords, NJ);
  std::vector<int> TAB;
  // The order base, test, anonymous is that of the file; each call reads exactly its own sample
  // and leaves the next one in place.
  BA3AFB(true, TAB);
  if (IDIST != 1) f.page_eject();
  classification_table(true, TAB, NIB());
  if (NIT() != 0) {
    BA3AFB(false, TAB);
    classification_table(false, TAB, NIT());
  }
  if (NIA() != 0) BA3AFA();
}

void Baryc3::classification_table(bool base, const std::vector<int>& TAB, int count) {
  blank_lines(f, 2);
  if (base) {
    f.line(blanks(10) + " TABLEAU DE CLASSEMENT DE L'ECHANTILLON DE BASE");
    f.line(blanks(11) + dashes(46));
  } else {
    f.line(blanks(10) + " TABLEAU DE CLASSEMENT DE L'ECHANTILLON TEST");
    f.line(blanks(11) + dashes(43));
  }
  blank_lines(f, 2);
  f.line(blanks(20) + "GROUPE D'AFFECTATION");
  f.line("");
  std::string l = blanks(20);
  for (int g = 0; g < NG; ++g) l += "  " + NOMG[at(g)];
  f.line(l);
  f.line("");
  f.line(" GROUPE D'ORIGINE");
  long long well = 0;
  for (int o = 0; o < NG; ++o) {
    f.line("");
    l = blanks(13) + NOMG[at(o)] + blanks(3);
    // Only the NG real groups are printed. The unassigned, in column NG of TAB, do not appear, so
    // a row can add up to less than its group's size.
    for (int a = 0; a < NG; ++a) put_i(l, TAB[at(o) + at(NG) * at(a)], 6);
    f.line(l);
    well += TAB[at(o) + at(NG) * at(o)];
  }
  blank_lines(f, 2);
  l = " POURCENTAGE DE BIEN CLASSES : ";
  // The divisor is the whole sample, unassigned included; an empty sample gives 0 instead of a
  // division by zero.
  put_f(l, count > 0 ? static_cast<double>(well) * 100.0 / count : 0.0, 7, 2);
  f.line(l);
  blank_lines(f, 3);
}

// An individual's assignment and its squared distances to the groups: the first ncol on its
// line, the others on continuation lines. A shifted assignment (misclassified, or none)
// stands one column further right.
void Baryc3::distance_line(const std::string& ident, int best, bool shifted,
                           std::span<const double> D) {
  // At width 80, eight groups take lines of 3, 3 and 2 distances; otherwise 7 and 1.
  const int per_line = narrow() ? 3 : 7;
  auto pairs = [&](std::string& l, int h1, int h2) {
    for (int h = h1; h < h2; ++h) {
      put_f(l, D[at(h)], 8, 3);
      l += " (";
      put_i(l, h + 1, 2);
      l += ") ";
    }
  };
  std::string l = blanks(6);
  put_a(l, ident, 4);
  l += blanks(8);
  // The shift is taken back from the blanks that follow: 5 + 7 and 6 + 6 both make 12, so the
  // distances start after 30 characters, the margin used for continuation lines.
  put_i(l, best, shifted ? 6 : 5);
  l += blanks(shifted ? 6 : 7);
  const int first = std::min(NG, per_line);
  pairs(l, 0, first);
  f.line(l + blanks(3));
  for (int h = first; h < NG; h += per_line) {
    l = blanks(30);
    pairs(l, h, std::min(NG, h + per_line));
    f.line(l);
  }
}

// BA3AFB: the base (or test) individuals, group of origin by group of origin, assigned to
// the nearest group point; a tie leaves the individual unassigned (NG + 1).
void Baryc3::BA3AFB(bool base, std::vector<int>& TAB) {
  // One extra column receives the ties. With NG = 3, a tie returns 4, and an individual of the
  // first group is then counted at 0 + 3 * 3 = 9.
  TAB.assign(at(NG) * at(NG + 1), 0);
  if (IDIST != 0) {
    if (base) {
      blank_lines(f, 3);
      f.line(std::string(1, f.rs.unites.CSAUT) + blanks(9) +
             "  AFFECTATION ET DISTANCES DES INDIVIDUS DE L'ECHANTILLON DE BASE ");
    } else {
      f.line(std::string(1, f.rs.unites.CSAUT) + blanks(9) +
             "  AFFECTATION ET DISTANCES DES INDIVIDUS DE L'ECHANTILLON TEST ");
    }
  }
  f.line(blanks(16) + std::string(GROUP_NOTE));
  blank_lines(f, 2);
  const std::vector<int>& sizes = base ? s.base_groups : s.test_groups;
  std::vector<double> c(at(NGM)), D(at(NG));
  std::string ident;
  double head[2];
  for (int o = 0; o < NG; ++o) {
    // Group headings go with IDIST = 1 only, while any non-zero value prints the distance lines.
    if (IDIST == 1) {
      blank_lines(f, 3);
      std::string l = blanks(5) + "GROUPE";
      put_i(l, o + 1, 3);
      f.line(l + blanks(3) + "AFFECTATION" + blanks(4) + "DISTANCES A CHAQUE GROUPE");
      f.line(blanks(7) + NOMG[at(o)]);
      blank_lines(f, 2);
    }
    // Origin comes from position alone, so the sizes must add up to the sample's count for the
    // file to end on the next sample.
    for (int i = 0; i < sizes[at(o)]; ++i) {
      program::check_io(f.rs, *coords, coords->read(ident, head, c));
      // Fills D with the distances printed below. The base sizes are passed for the test sample
      // too, because a group without base individuals has no point of its own to be near to.
      const int best = discriminant::nearest_group(ca->GF, NG, NGM, c, D, true, s.base_groups);
      ++TAB[at(o) + at(NG) * at(best - 1)];
      if (IDIST != 0) distance_line(ident, best, best != o + 1, D);
    }
  }
}

// BA3AFA: the anonymous individuals, each to the first nearest group point.
void Baryc3::BA3AFA() {
  f.line(blanks(10) + "AFFECTATION ET DISTANCES DES INDIVIDUS ANONYMES ");
  f.line(blanks(9) + std::string(GROUP_NOTE));
  blank_lines(f, 5);
  f.line(blanks(5) + "INDIVIDU" + blanks(4) + "AFFECTATION" + blanks(4) +
         "DISTANCES A CHAQUE GROUPE");
  blank_lines(f, 3);
  std::vector<double> c(at(NGM)), D(at(NG));
  std::string ident;
  double head[2];
  for (int i = 0; i < NIA(); ++i) {
    program::check_io(f.rs, *coords, coords->read(ident, head, c));
    // The lines are printed whatever IDIST is, and never shifted, as there is no group of origin
    // to compare with.
    distance_line(ident, discriminant::nearest_group(ca->GF, NG, NGM, c, D, false, s.base_groups),
                  false, D);
  }
}

}  // namespace
}  // namespace discriminant

void BARYC3(RunState& rs, int& MEMOIR, int& status) {
  program::run_struct<discriminant::Baryc3>(rs, MEMOIR, status);
}
