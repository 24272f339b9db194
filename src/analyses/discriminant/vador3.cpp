/*
 * Runs a discriminant analysis between several groups on the factors of a correspondence analysis,
 * from the parameter cards to the listings and an optional model file. Sample rows and group
 * centres pass through one scratch file, ITRAV1, and their coordinates through a second, ITRAV2.
 * Both keep the order base, test, anonymous, centres, and ITRAV2 ends with the columns. Later
 * passes find records by position alone, so each must read or skip exactly what comes first and
 * rewind when done. NF can still drop once the eigenvalues are known, but not after ITRAV2 is
 * written, because it fixes the record length there.
 */
#include "analyses/discriminant/vador3.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analyses/discriminant/correspondence.h"
#include "analyses/discriminant/frame.h"
#include "analyses/discriminant/qualitative_ca.h"
#include "analyses/discriminant/several_group.h"
#include "cards/program_cards.h"
#include "cards/labels_discriminant.h"
#include "workfiles/fmtstd.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "listing/diagon.h"
#include "cards/reader_state.h"
#include "numeric/need.h"
#include "listing/plotpt.h"
#include "opener/defuni.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace listing;
using namespace numeric;
using namespace workfiles;

namespace discriminant {
namespace {

using program::put_a;
using program::put_i;

constexpr cards::Programs PROGRAM = "VADOR3";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr std::string_view BANNER[] = {" Z E V A N - 89", "",
                                       " ANALYSE DISCRIMINANTE ENTRE PLUSIEURS GROUPES SUR ",
                                       "VARIABLES QUALITATIVES (VADOR3)", ""};
using cards::labels::vador3::OPTIONS_LABEL;
using cards::labels::vador3::PARAM_LABEL;
constexpr std::string_view GRBASE_LABEL = "GRBASE (EFFECTIFS DES NG GROUPES DE BASE) :";
constexpr std::string_view GRTEST_LABEL = "GRTEST (EFFECTIFS DES NG GROUPES-TEST) :";
constexpr std::string_view LISTE_BASE_LABEL = "LISTE (LECTURE DES INDIVIDUS DE BASE - A,F) :";
constexpr std::string_view LISTE_TEST_LABEL = "LISTE (LECTURE DES INDIVIDUS TEST - A,F) :";
constexpr std::string_view LISTE_ANON_LABEL = "LISTE (LECTURE DES INDIVIDUS ANONYMES - A,F) :";
constexpr int CARD_PARAM = cards::VADOR3_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::VADOR3_CARDS.ordinal("OPTIONS"),
              CARD_GROUPES = cards::VADOR3_CARDS.ordinal("GROUPES"),
              CARD_GRBASE = cards::VADOR3_CARDS.ordinal("GRBASE"),
              CARD_GRTEST = cards::VADOR3_CARDS.ordinal("GRTEST"),
              CARD_GRAPHE = cards::VADOR3_CARDS.ordinal("GRAPHE"),
              CARD_LISTE = cards::VADOR3_CARDS.ordinal("LISTE"),
              CARD_LISTE_TEST = cards::VADOR3_CARDS.ordinal("LISTE_TEST"),
              CARD_LISTE_ANON = cards::VADOR3_CARDS.ordinal("LISTE_ANON");
// centre_table prints NG + 1 columns, so this limit gives nine, the widest layout it handles.
constexpr int MAX_GROUPS = 8;
constexpr size_t ROW_FORMAT_LENGTH = 800;  // the test and anonymous row formats

using listing::at;
std::string blanks(int n) { return std::string(at(n), ' '); }

// One run of the program: parameters, the tables of the correspondence analysis and the
// listings. Groups, columns and factors are numbered from 0.
struct Vador3 {
  explicit Vador3(RunState& rs) : f(rs, PROGRAM_CODE) {}

  program::Frame f;
  discriminant::Samples s;
  int NJ = 0, NG = 0, NF = 0, NPAS = 0, STCOEF = 0;
  int LTEST = 0, LANON = 0, IOUT = 0, IMPFI = 0, NGR = 0, IMPI = 0;
  // Stays 0 unless STCOEF is 1 and DEFUNI opens the model file; STOMOD takes 0 to mean that there
  // is nothing to write.
  int IUC = 0;
  Words NEED;

  // Passed to DIAGON in analyse(); AIDDA3 multiplies it by PTOT to get the denominator of the INR
  // column.
  double INTOT = 0.0;
  program::PlotRequests GRAF{};
  // NOMG holds the names from the GROUPES card only until ECHDA3 has written the centres, then
  // "GR1.", "GR2." and so on, which are also the identifiers of the centre records.
  std::vector<std::string> NOMG, NOMJ;
  std::optional<discriminant::QualitativeCA> ca;  // the tables of the analysis
  std::string FMTTST, FMTANO;
  std::optional<program::ScratchFile> ITRAV1, ITRAV2;

  int NIB() const { return s.size[BASE]; }
  int NIT() const { return s.size[TEST]; }
  int NIA() const { return s.size[ANONYMOUS]; }
  // Widened before the additions, so that three large sample sizes cannot overflow an int.
  long long NITOT() const { return static_cast<long long>(NIB()) + NIT() + NIA(); }
  bool narrow() const { return f.rs.unites.LARGIM == 80; }

  Next run(int& MEMOIR, int& status);
  Next cards(int& status);
  Next check_params();
  Next ECHDA3();
  Next read_plot_requests();
  void centre_table();
  void list_samples();
  Next analyse();
  void keep_factors_with_inertia();
  void COODA3();
  void AIDDA3();
  void GRADA3();
  Next discriminate();
  void STOMOD(const discriminant::SeveralGroupResult& r);
};

// Reads the parameter and option cards, in the order they must stand in the input, and settles NF
// and NPAS. Refusals come before any table is sized from the values.
Next Vador3::cards(int& status) {
  if (program::start_program(f, BANNER, status) != Next::Go) return Next::Return;
  if (discriminant::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  s.size = {v.get<"NIB">(), v.get<"NIT">(), v.get<"NIA">()};
  NJ = v.get<"NJ">();
  NG = v.get<"NG">();
  NF = v.get<"NF">();
  NPAS = v.get<"NPAS">();
  s.switch_ = {v.get<"LECIB">(), v.get<"LECIT">(), v.get<"LECIA">()};
  STCOEF = v.get<"STCOEF">();
  if (NG > MAX_GROUPS) return discriminant::refuse_group_count(f, NG);
  if (check_params() != Next::Go) return Next::Error;
  // The default comes after check_params, which has already refused NF >= NJ and NJ < 2, so NF
  // ends between 1 and NJ - 1. NJ = 4 gives 3 factors, NJ = 12 gives 5.
  if (NF <= 0) NF = std::min(NJ - 1, 5);
  // Each step enters one factor, so there cannot be more steps than factors; zero or a negative
  // value asks for all of them.
  if (NPAS > NF || NPAS <= 0) NPAS = NF;
  const discriminant::SwitchRules rules{.empty_unread = false, .strict = true};
  Next next = discriminant::open_sample_units(f, s, status, rules);
  if (next != Next::Go) return next;
  if (STCOEF == 1) {
    DEFUNI(f.rs, "ECRI", "OUVE", IUC, 1, status);
    if (status != 0) return Next::Return;
  }
  cards::Keywords<OPTIONS_LABEL> o;
  if (discriminant::read_group_options<PROGRAM>(
          f, CARD_OPTIONS,
          {.LTEST = LTEST, .LANON = LANON, .IOUT = IOUT, .IMPFI = IMPFI, .NGR = NGR},
          o) != Next::Go)
    return Next::Error;
  IMPI = o.get<"IMPI">();
  // Every value of IMPI except 2 turns this flag on, including the 0 of a field left blank.
  f.rs.discriminant.IMPIND = IMPI != 2;
  if (NGR < 0)
    return program::refuse_value(f, " NOMBRE DE DEMANDES DE GRAPHIQUE NGR NEGATIF :", NGR);
  return Next::Go;
}

// Parameters the analysis cannot run with: no group, fewer than two columns (no factor),
// more factors than the columns give, negative sample sizes.
Next Vador3::check_params() {
  // ECHDA3 reads base_groups[0] without a test and relies on this refusal of NG < 1.
  if (NG < 1) return program::refuse_value(f, " NOMBRE DE GROUPES NG NUL OU NEGATIF :", NG);
  if (NJ < 2) return program::refuse_value(f, " IL FAUT AU MOINS DEUX COLONNES (NJ) :", NJ);
  // NF is still the value of the card here, so a 0 or a negative number passes and receives its
  // default afterwards.
  if (NF >= NJ) {
    std::string l = " NOMBRE DE FACTEURS NF =";
    put_i(l, NF, 6);
    l += " : IL DOIT ETRE INFERIEUR A NJ =";
    put_i(l, NJ, 6);
    return program::refuse(f, {"", l});
  }
  if (NIB() < 0) return program::refuse_value(f, " NOMBRE D'ELEMENTS DE BASE NEGATIF :", NIB());
  return discriminant::check_sample_counts(f, s);
}

// Controls the whole run: cards, memory estimate, scratch files, then the samples and the
// analysis. The scratch files are opened only after the memory check has passed.
Next Vador3::run(int& MEMOIR, int& status) {
  Next next = cards(status);
  if (next != Next::Go) return next;
  // The larger of the end of the factor stage and the end of the engine's tables.
  const Words NG1 = Words(NG) + 1;
  // Points of the largest possible plot: all columns, all individuals and all group centres. The
  // sums are made in Words from the first operand on, so that large tables do not overflow int.
  const Words NPTS = Words(NJ) + Words(NITOT()) + NG;
  // Words of the tables that both stages need. With NJ = 10, NG = 3 and NF = 5 this is 13 + 30 +
  // 30 + 100 + 5 = 178; 100 individuals then give NPTS = 113 and factor_end = 178 + 10 + 5 + 339 =
  // 532.
  const Words W0 = Words(4) * NG + 1 + Words(3) * NJ + Words(NG) * NJ + Words(NJ) * NJ + NF;
  const Words factor_end = W0 + NJ + NF + Words(3) * NPTS;
  const Words engine_end = W0 + NF + Words(2) * NF * NG1 + Words(NF) * NF + NF +
                           Words(8) * NPAS * NPAS + Words(7) * NPAS + 1 + Words(2) * NG * NG +
                           Words(3) * NG + Words(2) * NIB();
  NEED = max(factor_end + DIAGON_WORK(NJ, NF + 1), engine_end);
  next = program::check_memory(f, NEED, MEMOIR);
  if (next != Next::Go) return next;
  ITRAV1.emplace(f.rs, f.row_scratch);
  ITRAV2.emplace(f.rs, f.factor_scratch);
  return program::guarded(f, [&] {
    if (ECHDA3() != Next::Go) return Next::Error;
    f.page_eject();
    return analyse();
  });
}

// ---- Cards and samples --------------------------------------------------------------------

Next Vador3::read_plot_requests() {
  // Unused requests must be zero: GRADA3 goes through the whole array and recognises an empty one
  // by its axis number 0.
  for (auto& r : GRAF) r.fill(0);
  if (NGR == 0) return Next::Go;
  return discriminant::read_plot_card(f, CARD_GRAPHE, NGR, NF, "VADOR389:", "NF", GRAF);
}

// Reads the group, plot and list cards, then the samples, filling the tables of the analysis on
// the way. The centres are appended to ITRAV1 before the tables are normalised and the listings
// printed.
Next Vador3::ECHDA3() {
  if (discriminant::read_group_names(f, CARD_GROUPES, NG, NOMG) != Next::Go) return Next::Error;
  s.base_groups.assign(at(NG), 0);
  if (program::read_list_card(f, "16I5", GRBASE_LABEL, CARD_GRBASE, NG, s.base_groups) != 0)
    return Next::Error;
  if (discriminant::check_group_sizes(f, s.base_groups, NIB(),
                                      " ERREUR DANS LES EFFECTIFS DES GROUPES DE BASE - STOP") !=
      Next::Go)
    return Next::Error;
  // The sizes stay at zero when there is no test sample, and no GRTEST card is then expected in
  // the input.
  s.test_groups.assign(at(NG), 0);
  if (NIT() > 0) {
    if (program::read_list_card(f, "16I5", GRTEST_LABEL, CARD_GRTEST, NG, s.test_groups) != 0)
      return Next::Error;
    if (discriminant::check_group_sizes(f, s.test_groups, NIT(),
                                        " ERREUR DANS LES EFFECTIFS DES GROUPES TEST - STOP", true,
                                        true) != Next::Go)
      return Next::Error;
  }
  if (read_plot_requests() != Next::Go) return Next::Error;

  if (discriminant::read_liste(f, LISTE_BASE_LABEL, CARD_LISTE, NJ, NOMJ) != Next::Go)
    return Next::Error;
  std::string& FMT1 = reader_state(f.rs).liste.FMTLEC[0];
  // The test rows use the format of the base rows unless LTEST announces a card of their own,
  // which then replaces this text.
  FMTTST = FMT1.substr(0, ROW_FORMAT_LENGTH);
  std::vector<std::string> unused(1, std::string(4, ' '));
  if (LTEST != 0 && program::read_card(f, {.code = "LIST",
                                           .label = LISTE_TEST_LABEL,
                                           .card = CARD_LISTE_TEST,
                                           .names = unused,
                                           .text = FMTTST}) != 0)
    return Next::Error;
  FMTANO = FMT1.substr(0, ROW_FORMAT_LENGTH);
  if (LANON != 0 && program::read_card(f, {.code = "LIST",
                                           .label = LISTE_ANON_LABEL,
                                           .card = CARD_LISTE_ANON,
                                           .names = unused,
                                           .text = FMTANO}) != 0)
    return Next::Error;

  ca.emplace(NJ, NG);
  // The group of the next base row, by the running total of the group sizes.
  int group = 0;
  // Row numbers must arrive in increasing order, since group and group_end only move forward. With
  // sizes 3, 0, 2 the end starts at 3; row 3 passes over the empty group 1, whose end is also 3,
  // and lands in group 2, whose end is 5.
  long long group_end = s.base_groups[0];
  discriminant::SampleReading how;
  how.masses = true;
  how.formats = {std::span<char>(), std::span<char>(FMTTST), std::span<char>(FMTANO)};
  how.anonymous_may_be_short = false;
  // The position must stay after the last sample row, because the centre records are written next
  // on the same file.
  how.rewind = false;
  // Called for each row read. The row total becomes the one lead real of the record, for all three
  // samples, but only base rows are added to the tables, so test and anonymous individuals have no
  // influence on the factors.
  how.on_row = [&](int sample, int row, std::span<const double> x, std::vector<double>& head) {
    double total = 0.0;
    for (double v : x) total += v;
    head.push_back(total);
    if (sample != BASE) return;
    while (row >= group_end && group + 1 < NG) group_end += s.base_groups[at(++group)];
    ca->add(group, x, total);
  };
  if (discriminant::read_samples(f, s, NJ, how) != Next::Go) return Next::Error;

  // The group centres after the samples; from here on the groups are named after them.
  std::vector<double> centre(at(NJ));
  for (int g = 0; g < NG; ++g) {
    std::string ident = "GR" + std::to_string(g + 1) + ".";
    ca->centre(g, centre);
    // One lead real, as in the sample records, so that COODA3 can read rows and centres in the
    // same loop.
    const double head[1] = {ca->GK[at(g)]};
    program::check_io(f.rs, *ITRAV1, ITRAV1->write(ident, head, centre));
    NOMG[at(g)] = ident;
  }
  discriminant::rewind(f, *ITRAV1);
  // The centres above are taken before this call, and the table printed below after it.
  ca->normalise();
  centre_table();
  if (IOUT != 0) list_samples();
  return Next::Go;
}

// ---- Listings of the samples --------------------------------------------------------------

void Vador3::centre_table() {
  f.line(std::string(1, f.rs.unites.CSAUT) + "TABLEAU DES CENTRES DE GRAVITE");
  f.line(" " + std::string(31, '-'));
  blank_lines(f, 2);
  // Up to nine columns of a group repeat: a shorter row ends on the next column's "!".
  const bool open_end = NG + 1 < 9;
  std::string l = blanks(9);
  for (const auto& name : NOMG) {
    l += "! ";
    put_a(l, name, 4);
    l += blanks(4);
  }
  if (open_end)
    l += "!";
  else
    l.resize(l.size() - 4);
  f.line(l);
  f.line(" " + std::string(8 + 10 * at(NG + 1), '-'));
  for (int j = 0; j < NJ; ++j) {
    l = blanks(3);
    put_a(l, NOMJ[at(j)], 4);
    l += blanks(2);
    for (int g = 0; g <= NG; ++g) {
      l += "!";
      // GKJ is stored with the group index running fastest, hence the stride NG; the pass g == NG
      // prints the extra column.
      put_f(l, g < NG ? ca->GKJ[at(g + NG * j)] : ca->CJ[at(j)], 9, 1);
    }
    if (open_end) l += "!";
    f.line(l);
  }
}

// Prints the rows of the three samples in blocks of columns that fit the page. ITRAV1 must be at
// its start on entry and is left there.
void Vador3::list_samples() {
  // A line takes 10 characters before the values and 5 for each value: 12 columns make 70
  // characters, 24 make 130.
  const int NC = narrow() ? 12 : 24;
  // Rounds up: NJ = 30 with NC = 12 gives 29 / 12 + 1 = 3 blocks, of 12, 12 and 6 columns.
  const int blocks = (NJ - 1) / NC + 1;
  std::vector<double> x(at(NJ));
  double total[1];
  std::string ident;
  auto header = [&](int j1, int j2) {
    f.line("");
    f.line(blanks(9) + "!");
    std::string l = blanks(9) + "!";
    for (int j = j1; j < j2; ++j) {
      l += " ";
      put_a(l, NOMJ[at(j)], 4);
    }
    f.line(l);
  };
  auto rule = [&](int j1, int j2) {
    f.line(blanks(9) + "!");
    f.line(" " + std::string(9 + 5 * at(j2 - j1), '-'));
  };
  // Reads the next count records from wherever ITRAV1 stands, so successive calls run through
  // successive groups. Whole records are read even though only columns j1 to j2 - 1 are printed.
  auto rows = [&](int count, int j1, int j2) {
    for (int i = 0; i < count; ++i) {
      program::check_io(f.rs, *ITRAV1, ITRAV1->read(ident, total, x));
      std::string l = blanks(4);
      put_a(l, ident, 4);
      l += " !";
      for (int j = j1; j < j2; ++j) put_f(l, x[at(j)], 5, 1);
      f.line(l);
    }
  };
  // One sample: per block of columns, the header, then its groups (or one rule when it has
  // none), rereading the scratch file from its start.
  auto sample = [&](int skipped, const std::vector<int>* groups, int count) {
    for (int b = 0; b < blocks; ++b) {
      const int j1 = b * NC, j2 = std::min(NJ, (b + 1) * NC);
      header(j1, j2);
      discriminant::skip_records(f, *ITRAV1, skipped);
      if (groups) {
        for (int n : *groups) {
          rule(j1, j2);
          rows(n, j1, j2);
        }
      } else {
        rule(j1, j2);
        rows(count, j1, j2);
      }
      discriminant::rewind(f, *ITRAV1);
    }
  };
  f.line(std::string(1, f.rs.unites.CSAUT) + "ECHANTILLON DE BASE");
  f.line(" " + std::string(19, '-'));
  f.line("");
  sample(0, &s.base_groups, NIB());
  if (NIT() != 0) {
    blank_lines(f, 4);
    f.line(" ECHANTILLON TEST");
    f.line(" " + std::string(16, '-'));
    f.line("");
    sample(NIB(), &s.test_groups, NIT());
  }
  if (NIA() != 0) {
    blank_lines(f, 4);
    f.line(" ECHANTILLON ANONYME");
    f.line(" " + std::string(19, '-'));
    f.line("");
    // The anonymous rows have no groups, hence the null pointer: the sample is printed under a
    // single rule.
    sample(NIB() + NIT(), nullptr, NIA());
  }
}

// ---- Correspondence analysis --------------------------------------------------------------

Next Vador3::analyse() {
  std::vector<double> D(at(NJ)), E(at(NJ));
  std::vector<int> IW(at(NJ));
  int IERR = 0;
  // One vector more than the factors is asked for, because the first solution of a correspondence
  // analysis is the trivial one. NF < NJ keeps NF + 1 within the order of the matrix.
  DIAGON(f.rs, ca->SJJ, ca->VP, D, E, IW,
         {.N = NJ, .LDA = NJ, .NPRT = NJ, .NVEC = NF + 1, .IMP = 0, .ITRIV = 1}, IERR, INTOT);
  if (IERR != 0) {
    // The eigenvalues were not found: nothing after this could be computed.
    program::diagonalisation_failure(f);
    return Next::Error;
  }
  keep_factors_with_inertia();
  COODA3();
  AIDDA3();
  GRADA3();
  return discriminate();
}

// A table of Q questions has NJ - Q factors of inertia: NF (by default NJ - 1) may ask for
// more. Those factors are 0 on every row, a constant the discriminant cannot take, so NF and
// NPAS come down to the factors that carry inertia, with a note.
void Vador3::keep_factors_with_inertia() {
  int kept = 0;
  while (kept < NF && discriminant::factor_scale(ca->VP[at(kept + 1)], ca->VP[0]) > 0.0) ++kept;
  // When no factor at all qualifies, NF is left as it was and no note is printed.
  if (kept == NF || kept == 0) return;
  f.line("");
  std::string l = " NOMBRE DE FACTEURS NF RAMENE DE";
  put_i(l, NF, 4);
  l += " A";
  put_i(l, kept, 4);
  l += " : LES AUTRES FACTEURS SONT D'INERTIE NULLE";
  f.line(l);
  NF = kept;
  NPAS = std::min(NPAS, NF);
}

// The stepwise discriminant analysis on the factors, then the model file.
Next Vador3::discriminate() {
  discriminant::SeveralGroupInput in;
  in.NG = NG;
  in.NV = NF;
  in.NPAS = NPAS;
  in.NIB = NIB();
  in.NIT = NIT();
  in.NIA = NIA();
  in.NB = s.base_groups;
  in.NT = s.test_groups;
  in.NOMG = NOMG;
  discriminant::SeveralGroupEngine engine(f, *ITRAV2, {.factors = true}, in);
  // The means must succeed before the steps run, and the result is taken only after PASDIS.
  if (engine.MOYECT() != Next::Go) return Next::Error;
  engine.PASDIS();
  STOMOD(engine.result());
  return Next::Go;
}

// STOMOD: the model file: the factors entered, the group means on every factor, and the
// inverse total covariance of the entered factors at the final step. Entries past the final
// step, when the steps ended early, are zeros.
void Vador3::STOMOD(const discriminant::SeveralGroupResult& r) {
  if (IUC == 0) return;
  std::string fmt;
  FMTST7(f.rs, "INTE", fmt);
  std::vector<int> IENT(at(NPAS), 0);
  // The engine numbers factors from 0 and the file from 1, so a 0 in the file marks a step that
  // was not done.
  for (int p = 0; p < r.K; ++p) IENT[at(p)] = r.IENT[at(p)] + 1;
  ECRINT(f.rs, NPAS, IENT, IUC, fmt);
  FMTST7(f.rs, "DIST", fmt);
  std::vector<double> buf(at(std::max(NF, NPAS)));
  for (int g = 0; g < NG; ++g) {
    // The means have NG + 1 rows per factor; only the first NG, those of the groups, are written.
    for (int fa = 0; fa < NF; ++fa) buf[at(fa)] = r.XMOY[at(g) + at(NG + 1) * at(fa)];
    ECRDIS(f.rs, NF, buf, IUC, fmt);
  }
  for (int p = 0; p < NPAS; ++p) {
    for (int q = 0; q < NPAS; ++q) buf[at(q)] = r.TINVP[at(p) + at(NPAS) * at(q)];
    ECRDIS(f.rs, NPAS, buf, IUC, fmt);
  }
  int err = 0;
  DEFUNI(f.rs, "ECRI", "FERM", IUC, 1, err);
}

// COODA3: coordinates of the columns, then of every row by the transition formula, and
// their chi-square values, onto the coordinate file.
void Vador3::COODA3() {
  ca->columns(NF);
  std::vector<double> CTRJ(at(NJ), 0.0), FL(at(NF)), x(at(NJ));
  std::string ident;
  double srow[1];
  const long long records = NITOT() + NG;
  for (long long r = 0; r < records; ++r) {
    program::check_io(f.rs, *ITRAV1, ITRAV1->read(ident, srow, x));
    // CTRJ is passed for base rows only, so the chi-square values later written for the columns
    // leave out the test and anonymous rows and the centres.
    const double chi2 =
        ca->row(x, srow[0], FL, r < NIB() ? std::span<double>(CTRJ) : std::span<double>());
    const double head[2] = {chi2, srow[0]};
    program::check_io(f.rs, *ITRAV2, ITRAV2->write(ident, head, FL));
  }
  for (int j = 0; j < NJ; ++j) {
    for (int fa = 0; fa < NF; ++fa) FL[at(fa)] = ca->column(j, fa);
    const double head[2] = {CTRJ[at(j)], ca->CJ[at(j)]};
    program::check_io(f.rs, *ITRAV2, ITRAV2->write(NOMJ[at(j)], head, FL));
  }
  discriminant::rewind(f, *ITRAV1);
  discriminant::rewind(f, *ITRAV2);
}

// AIDDA3: the aids to interpretation of every element on the factors, in thousandths.
void Vador3::AIDDA3() {
  // A line takes 25 characters plus 15 per factor: 3 factors make 70 and 7 make 130. Factors past
  // this number are not printed but still count in QLT.
  const int NFP = std::min(NF, narrow() ? 3 : 7);
  std::vector<double> lambda(at(NF)), FL(at(NF)), SCTR(at(NF));
  for (int fa = 0; fa < NF; ++fa) lambda[at(fa)] = ca->VP[at(fa)] * ca->VP[at(fa)];
  const double PTOT = ca->PTOT;
  const std::array<int, 5> count = {NIB(), NIT(), NIA(), NG, NJ};
  constexpr std::array<std::string_view, 5> LABEL = {"BASE", "TEST", "ANO.", "GR. ", " J  "};
  int first = 0;
  // Unless IMPFI is 1 the tables start at the centres, and the records of all the individuals must
  // be skipped to reach them.
  if (IMPFI != 1) {
    first = 3;
    discriminant::skip_records(f, *ITRAV2, static_cast<int>(NITOT()));
  }
  std::string rule_tail = "----*----*" + std::string(14, '-');
  for (int fa = 0; fa < NFP; ++fa) rule_tail += std::string(15, '-');
  const std::string rule = " " + rule_tail;
  std::string ident;
  double head[2];
  for (int set = first; set < 5; ++set) {
    if (count[at(set)] == 0) continue;
    std::fill(SCTR.begin(), SCTR.end(), 0.0);
    double inertia = 0.0;
    // Starting at 50 makes the first element print the heading; it is repeated after every 50
    // lines.
    int counter = 50;
    for (int k = 1; k <= count[at(set)]; ++k) {
      ++counter;
      program::check_io(f.rs, *ITRAV2, ITRAV2->read(ident, head, FL));
      const double d = head[0], w = head[1];
      if (counter == 51) {
        counter = 1;
        if (set == 3) {
          blank_lines(f, 4);
          f.line(rule);
        } else {
          f.line(std::string(1, f.rs.unites.CSAUT) + rule_tail);
        }
        std::string l = blanks(5) + "!";
        put_a(l, LABEL[at(set)], 4);
        l += "! QLT POID INR!";
        for (int fa = 1; fa <= NFP; ++fa) {
          put_i(l, fa, 3);
          l += "#F  COR CTR!";
        }
        f.line(l);
        f.line(rule);
      }
      double QLT = 0.0;
      std::string cells;
      for (int fa = 0; fa < NF; ++fa) {
        const double fl2w = FL[at(fa)] * FL[at(fa)] * w;
        // COR is the share of the element's chi-square value that the factor explains. A
        // coordinate of 0.3 with w = 2 and d = 0.5 gives 1000 x 0.18 / 0.5 = 360. The test on d
        // avoids a division by zero for an element without inertia.
        const double COR = d > 0.0 ? 1000.0 * fl2w / d : 1000.0 * fl2w;
        const double den = lambda[at(fa)] * PTOT;
        // CTR is the element's share of the factor's inertia: 0.18 against lambda = 0.09 and PTOT
        // = 100 gives 1000 x 0.18 / 9 = 20.
        const double CTR = den > 0.0 ? 1000.0 * fl2w / den : 0.0;
        QLT += COR;
        SCTR[at(fa)] += CTR;
        if (fa < NFP) {
          put_i(cells, program::nint(1000.0 * FL[at(fa)]), 5);
          put_i(cells, program::half_up(COR), 5);
          put_i(cells, program::half_up(CTR), 4);
          cells += "!";
        }
      }
      const double tot = INTOT * PTOT;
      const double INR = tot > 0.0 ? 1000.0 * d / tot : 0.0;
      inertia += INR;
      std::string l = " ";
      put_i(l, k, 4);
      l += "!";
      put_a(l, ident, 4);
      l += "!";
      put_i(l, program::half_up(QLT), 4);
      put_i(l, program::half_up(PTOT != 0.0 ? 1000.0 * w / PTOT : 0.0), 5);
      put_i(l, program::half_up(INR), 4);
      l += "!";
      f.line(l + cells);
    }
    f.line(rule);
    // The blanks place the sums under the INR and CTR columns; QLT, POID, coordinates and COR are
    // not summed.
    std::string l = " " + blanks(4) + "!" + blanks(4) + "!" + blanks(8);
    put_i(l, program::half_up(inertia), 5);
    l += "!";
    for (int fa = 0; fa < NFP; ++fa) {
      l += blanks(8);
      put_i(l, program::half_up(SCTR[at(fa)]), 6);
      l += "!";
    }
    f.line(l);
    f.line(rule);
  }
  discriminant::rewind(f, *ITRAV2);
}

// GRADA3: the requested planes of the elements.
void Vador3::GRADA3() {
  // Each element is taken at most once per plot, so this size holds any choice of sets.
  const size_t NPTS = at(NJ) + at(NITOT()) + at(NG);
  std::vector<std::string> LABP(NPTS);
  std::vector<double> XP(NPTS), YP(NPTS), FL(at(NF));
  std::vector<int> ix(NPTS), iy(NPTS);
  std::string ident;
  double head[2];
  for (const auto& q : GRAF) {
    const int X = q[0], Y = q[1], GI = q[2], GJ = q[3];
    // Skips empty requests, and also those that name a factor dropped when NF was lowered.
    if (X < 1 || Y < 1 || X > NF || Y > NF) continue;
    int NCHAR = q[5], OPT = q[6], NPAGE = q[7];
    // The four tests together read GI as follows: 0 draws base and test, 1 base, 2 test and
    // anonymous, 3 the centres, 4 base and centres, 5 everything, 6 or more base, test and
    // centres.
    const bool base = GI <= 1 || GI == 4 || GI >= 5;
    const bool test = GI <= 0 || GI == 2 || GI == 5 || GI >= 6;
    const bool anonymous = GI == 2 || GI == 5;
    const bool centres = GI >= 3;
    discriminant::rewind(f, *ITRAV2);
    int n = 0;
    // Consumes exactly count records whether the set is drawn or not, so the next call starts at
    // its own set. The calls below must therefore keep the order of the file.
    auto take = [&](bool drawn, int count, auto label) {
      for (int r = 0; r < count; ++r) {
        if (!drawn) {
          discriminant::skip_records(f, *ITRAV2, 1);
          continue;
        }
        program::check_io(f.rs, *ITRAV2, ITRAV2->read(ident, head, FL));
        // Axes are numbered from 1 on the card and from 0 in the record.
        XP[at(n)] = FL[at(X - 1)];
        YP[at(n)] = FL[at(Y - 1)];
        LABP[at(n)] = label(r, ident);
        ++n;
      }
    };
    // The label of a base or test individual: its mark and its group's number.
    auto member = [](char mark, const std::vector<int>& sizes) {
      // Holds a reference to the group sizes, which belong to s and outlive the plot; r is the
      // rank within the sample, not within the file.
      return [mark, &sizes](int r, const std::string&) {
        return discriminant::member_label(mark, sizes, r);
      };
    };
    auto own = [](int, const std::string& id) { return id; };
    take(base, NIB(), member('B', s.base_groups));
    if (NIT() != 0) take(test, NIT(), member('T', s.test_groups));
    if (NIA() != 0) take(anonymous, NIA(), own);
    take(centres, NG, own);
    if (GJ != 0) take(true, NJ, own);
    if (q[8] != 0) NPAGE = -NPAGE;
    // A plane with a single point, or none, is not plotted.
    if (n > 1)
      PLOTPT(f.rs, n, XP, YP, {.h = X, .v = Y, .NCHAR = NCHAR, .NPAGE = NPAGE, .OPT = OPT}, ix, iy,
             LABP, f.title);
  }
  discriminant::rewind(f, *ITRAV2);
}

}  // namespace
}  // namespace discriminant

// The struct above is local to this source, so the other programs reach the analysis through this
// function alone.
void VADOR3(RunState& rs, int& MEMOIR, int& status) {
  program::run_struct<discriminant::Vador3>(rs, MEMOIR, status);
}
