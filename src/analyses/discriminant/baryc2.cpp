/*
 * Separates two groups of individuals along a single barycentric axis. Control goes from the cards
 * through a memory check to one reading of the samples, which sums the base rows by group and
 * leaves the rows on a scratch file. The sums give each variable a coordinate, a second pass over
 * the scratch rows gives each individual one, and the base coordinates fix the threshold that the
 * tables, lists and diagrams share. Individuals are held in the order base, test, anonymous, with
 * group 1 ahead of group 2 in the first two samples, so position alone tells sample and group.
 */
#include "analyses/discriminant/baryc2.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "analyses/discriminant/barycentric.h"
#include "analyses/discriminant/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_discriminant.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "state/program.h"
#include "state/run_state.h"

using numeric::Words;

using namespace cards;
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

constexpr cards::Programs PROGRAM = "BARYC2";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::baryc2::OPTIONS_LABEL;
using cards::labels::baryc2::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DES INDIVIDUS DE BASE - A,F) :";
// Card numbers are looked up by name in the program's card table, so they follow the table if its
// order changes.
constexpr int CARD_PARAM = cards::BARYC2_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::BARYC2_CARDS.ordinal("OPTIONS"),
              CARD_GRBASE = cards::BARYC2_CARDS.ordinal("GRBASE"),
              CARD_GRTEST = cards::BARYC2_CARDS.ordinal("GRTEST"),
              CARD_LISTE = cards::BARYC2_CARDS.ordinal("LISTE");

// Bands of 24 variables (12 at printer width 80), framed with '!', values in F5.1.
constexpr discriminant::SampleListing SAMPLE_LISTING = {24, 12, '!', '-', 1, 0, 5, 1, true, 4};

using listing::at;
std::string blanks(int n) { return std::string(at(n), ' '); }
std::string dashes(int n) { return std::string(at(n), '-'); }

// One run of the program. Individuals and variables are numbered from 0.
struct Baryc2 {
  explicit Baryc2(RunState& rs) : f(rs, PROGRAM_CODE) {}

  program::Frame f;
  discriminant::Samples s;
  int NJ = 0, STCOEF = 0, LTEST = 0, LANON = 0, IOUT = 0, ISORT = 0;
  // Stays 0 when no file was asked for; BA2DIS tests it to decide whether to call BA2STO, which
  // sets it back to 0.
  int coef_unit = 0;  // ECRI 1 when STCOEF is 1
  Words NEED;

  std::vector<std::string> NOMV;  // variable names
  // Filled by BA2LEC from base rows only; test and anonymous rows never influence the axis or the
  // threshold.
  std::vector<double> S;          // base group sums, (g, j) at g + 2 j
  std::vector<double> T;          // row totals
  // ID, T and F share one index over all samples: base from 0, test from NIB, anonymous from NIB +
  // NIT.
  std::vector<std::string> ID;    // identifiers
  std::vector<double> C, F;       // variable and individual coordinates
  // Set once in BA2DIS, before any table, list or diagram reads it.
  double SEUIL = 0.0;

  int NIB() const { return s.size[BASE]; }
  int NIT() const { return s.size[TEST]; }
  int NIA() const { return s.size[ANONYMOUS]; }
  int NTOT() const { return NIB() + NIT() + NIA(); }
  // Group 2 has no accessor: its size is what remains, NIB - NB1 or NIT - NT1.
  int NB1() const { return s.base_groups[0]; }
  int NT1() const { return s.test_groups[0]; }

  Next run(int& MEMOIR, int& status);
  Next cards(int& status);
  Next BA2LEC();
  void BA2DIS();
  void BA2HIS();
  void BA2STO();
  void classification_table(bool base, const int (&M)[2][2], double pct);
  void individual_list(bool base);
  void anonymous_list();
};

// ---- Cards ------------------------------------------------------------------------------

Next Baryc2::cards(int& status) {
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  // The scratch files must be open before the samples are read, since BA2LEC and BA2DIS exchange
  // the rows through them.
  if (discriminant::open_scratch(f, status) != Next::Go) return Next::Return;
  f.line(" Z E V A N - 89");
  f.line("");
  f.line(" ANALYSE DISCRIMINANTE BARYCENTRIQUE ENTRE DEUX GROUPES (BARYC2)");
  f.line("");
  if (discriminant::read_title(f) != Next::Go) return Next::Error;

  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  s.size = {v.get<"NIB">(), v.get<"NIT">(), v.get<"NIA">()};
  NJ = v.get<"NJ">();
  s.switch_ = {v.get<"LECIB">(), v.get<"LECIT">(), v.get<"LECIA">()};
  STCOEF = v.get<"STCOEF">();
  // The counts are checked before any sample unit is opened or any array is sized from them.
  if (discriminant::check_sample_counts(f, s) != Next::Go) return Next::Error;
  if (NJ <= 0) {
    // No variable: there is nothing to discriminate with.
    std::string l = " NOMBRE DE VARIABLES NJ NUL OU NEGATIF :";
    put_i(l, NJ, 8);
    return program::refuse(f, {"", l});
  }
  Next next = discriminant::open_sample_units(f, s, status);
  if (next != Next::Go) return next;
  // The output unit is opened while the cards are still being read, so a failure stops the run
  // before any computing. Return goes with a status already set by the opening, Error with a
  // refused card.
  if (STCOEF == 1) {
    DEFUNI(f.rs, "ECRI", "OUVE", coef_unit, 1, status);
    if (status != 0) return Next::Return;
  }

  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  LTEST = o.get<"LTEST">();
  LANON = o.get<"LANON">();
  IOUT = o.get<"IOUT">();
  ISORT = o.get<"ISORT">();

  // One base individual is enough for a threshold: the other base group may be empty.
  if (discriminant::read_groups(f, s, CARD_GRBASE, CARD_GRTEST, true) != Next::Go)
    return Next::Error;
  return Next::Go;
}

// Arrays are sized only after check_memory has accepted NEED, and the reading and computing run
// inside guarded.
Next Baryc2::run(int& MEMOIR, int& status) {
  Next next = cards(status);
  if (next != Next::Go) return next;
  const Words NTOTW = Words(NIB()) + NIT() + NIA();
  // The sum is made in Words, not int, so large counts do not overflow on the way. With NJ = 10,
  // NIB = 20, NIT = 5 and NIA = 0 it gives 60 + 100 + 20 + 20 = 200.
  NEED = Words(6) * NJ + Words(4) * NTOTW + NIB() + std::max(NIT(), NIB());
  next = program::check_memory(f, NEED, MEMOIR);
  if (next != Next::Go) return next;
  return program::guarded(f, [&] {
    if (BA2LEC() != Next::Go) return Next::Error;
    BA2DIS();
    return Next::Go;
  });
}

// ---- Samples ----------------------------------------------------------------------------

Next Baryc2::BA2LEC() {
  if (discriminant::read_liste(f, LISTE_LABEL, CARD_LISTE, NJ, NOMV) != Next::Go)
    return Next::Error;
  if (discriminant::read_sample_formats(f, LTEST, LANON, cards::BARYC2_CARDS.ordinal("LISTE_TEST"),
                                        cards::BARYC2_CARDS.ordinal("LISTE_ANON")) != Next::Go)
    return Next::Error;
  // The sums must start at zero here because the row callback below only adds to them.
  S.assign(2 * at(NJ), 0.0);
  discriminant::SampleReading how;
  how.masses = true;
  // The formats are passed as views on the reader state's own buffers, not as copies, so they show
  // what the format cards left there.
  auto& FMTLEC = reader_state(f.rs).liste.FMTLEC;
  for (size_t k = 0; k < 3; ++k)
    how.formats[k] = std::span<char>(FMTLEC[k].data(), FMTLEC[k].size());
  // Rows count from 0 within their sample: with NB1 = 12, base rows 0 to 11 add to group 1 and the
  // rest to group 2. Variable j's two sums sit side by side at 2j and 2j + 1.
  how.on_row = [&](int sample, int row, std::span<const double> x, std::vector<double>&) {
    if (sample != BASE) return;
    const size_t g = row < NB1() ? 0 : 1;
    for (int j = 0; j < NJ; ++j) S[g + 2 * at(j)] += x[at(j)];
  };
  if (discriminant::read_samples(f, s, NJ, how) != Next::Go) return Next::Error;
  if (IOUT != 0) {
    program::ScratchFile rows(f.rs, f.row_scratch);
    discriminant::list_samples(f, rows, s, NOMV, NJ, SAMPLE_LISTING);
  }
  return Next::Go;
}

// ---- Discrimination ---------------------------------------------------------------------

void Baryc2::BA2DIS() {
  // All of C must be known before the pass over the rows, as each individual's coordinate draws on
  // every variable.
  C.assign(at(NJ), 0.0);
  for (int j = 0; j < NJ; ++j)
    C[at(j)] = discriminant::variable_coordinate(S[2 * at(j)], S[1 + 2 * at(j)]);
  // One pass over the samples: identifiers, totals and coordinates.
  program::ScratchFile rows(f.rs, f.row_scratch);
  std::vector<double> x(at(NJ));
  T.assign(at(NTOT()), 0.0);
  F.assign(at(NTOT()), 0.0);
  ID.assign(at(NTOT()), std::string());
  for (int i = 0; i < NTOT(); ++i) {
    // Records come back in the order they were read in, so i is also the index of the individual
    // in ID, T and F. The call on the next line fills T[i] along with the coordinate.
    discriminant::read_record(f, rows, ID[at(i)], x);
    F[at(i)] = discriminant::individual_coordinate(x, C, T[at(i)]);
  }
  discriminant::rewind(f, rows);

  // The threshold works on a copy of the base coordinates, so F keeps the record order that the
  // lists and diagrams rely on.
  std::vector<double> W(F.begin(), F.begin() + NIB());
  std::vector<int> G(at(NIB()));
  for (int i = 0; i < NIB(); ++i) G[at(i)] = i < NB1() ? 1 : 2;
  SEUIL = discriminant::threshold(W, G, NB1(), NIB() - NB1());

  // Classification tables.
  int M[2][2] = {{0, 0}, {0, 0}}, MT[2][2] = {{0, 0}, {0, 0}};
  // Rows of N are groups of origin, columns assigned groups. An individual given group 0 enters no
  // cell but still counts in the percentage's divisor: with 20 individuals, 17 on the diagonal and
  // 1 unassigned, the result is 85.
  auto classify = [&](int first, int count, int group1, int(&N)[2][2]) {
    for (int i = 0; i < count; ++i) {
      const int a = discriminant::assigned_group(F[at(first + i)], SEUIL);
      if (a != 0) ++N[i < group1 ? 0 : 1][a - 1];
    }
  };
  classify(0, NIB(), NB1(), M);
  if (NIT() != 0) classify(NIB(), NIT(), NT1(), MT);

  // The variable table and the threshold.
  f.line(std::string(1, f.rs.unites.CSAUT) + "TABLEAU DES MODALITES");
  f.line(" " + dashes(21));
  f.line("");
  f.line(blanks(10) + " MODALITES!" + blanks(6) + "POIDS" + blanks(6) + "!COORDONNEES");
  f.line(blanks(20) + "!GROUPE 1!GROUPE 2!");
  f.line(blanks(10) + dashes(39));
  discriminant::ValueRange range;
  // One power is chosen over both groups' sums, so the two weight columns stay comparable; the
  // coordinates are printed unscaled.
  for (double v : S) range.add(v);
  const int power = discriminant::listing_power(range, 8, 2);
  for (int j = 0; j < NJ; ++j) {
    std::string l = blanks(13);
    put_a(l, NOMV[at(j)], 4);
    l += blanks(3) + "!";
    put_f(l, program::at_print_scale(S[2 * at(j)], 0, power), 8, 2);
    l += '!';
    put_f(l, program::at_print_scale(S[1 + 2 * at(j)], 0, power), 8, 2);
    l += '!';
    put_f(l, C[at(j)], 10, 3);
    f.line(l);
  }
  if (power != 0) f.line("");
  discriminant::scale_line(f, power, "LES POIDS SONT MULTIPLIES");
  blank_lines(f, power != 0 ? 2 : 3);
  std::string l = " VALEUR DU SEUIL :";
  put_f(l, SEUIL, 5, 2);
  f.line(l);
  // The file is written before BA2HIS, so its message stands just below the threshold in the
  // listing.
  if (coef_unit > 0) BA2STO();
  BA2HIS();

  classification_table(true, M, (M[0][0] + M[1][1]) * 100.0 / NIB());
  if (ISORT != 0) individual_list(true);
  if (NIT() != 0) {
    classification_table(false, MT, (MT[0][0] + MT[1][1]) * 100.0 / NIT());
    if (ISORT != 0) individual_list(false);
  }
  if (NIA() != 0) anonymous_list();
}

// M is indexed [origin][assigned], both from 0, while the printed group numbers start at 1. The
// caller works out pct because M alone does not hold the unassigned individuals.
void Baryc2::classification_table(bool base, const int (&M)[2][2], double pct) {
  const std::string title = base ? "TABLEAU DES CLASSEMENTS DES INDIVIDUS DE L'ECHANTILLON DE BASE"
                                 : "TABLEAU DES CLASSEMENTS DES INDIVIDUS DE L'ECHANTILLON TEST";
  f.line(std::string(1, f.rs.unites.CSAUT) + title);
  f.line(" " + dashes(static_cast<int>(title.size())));
  f.line("");
  f.line(blanks(20) + "GROUPE D'AFFECTATION");
  f.line(blanks(19) + "!" + blanks(5) + "1" + blanks(10) + "2");
  f.line(" GROUPE D'ORIGINE  !");
  f.line(blanks(14) + dashes(30));
  f.line(blanks(19) + "!");
  for (int o = 0; o < 2; ++o) {
    std::string l = blanks(15);
    put_i(l, o + 1, 2);
    l += blanks(2) + "!";
    put_i(l, M[o][0], 6);
    l += blanks(5);
    put_i(l, M[o][1], 6);
    l += blanks(5);
    f.line(l);
    f.line(blanks(19) + "!");
  }
  blank_lines(f, 2);
  std::string l = " POURCENTAGE DE BIEN CLASSES :";
  put_f(l, pct, 8, 2);
  f.line(l);
}

void Baryc2::individual_list(bool base) {
  blank_lines(f, 3);
  f.line(blanks(20) + "VALEURS DES COORDONNEES ET AFFECTATIONS");
  f.line(blanks(20) +
         (base ? "DES INDIVIDUS DE L'ECHANTILLON DE BASE" : "DES INDIVIDUS DE L'ECHANTILLON TEST"));
  f.line("");
  f.line(blanks(20) + "INDIVIDUS! POIDS ! COORD.!ORIGINE!AFFECT.");
  f.line(blanks(20) + dashes(41));
  // The offset moves from sample position to the shared index: with NIB = 20, test individual k =
  // 3 is at 23 in ID, T and F.
  const int first = base ? 0 : NIB(), count = base ? NIB() : NIT();
  const int group1 = base ? NB1() : NT1();
  for (int k = 0; k < count; ++k) {
    const size_t i = at(first + k);
    std::string l = blanks(23);
    put_a(l, ID[i], 4);
    l += blanks(2) + "!";
    put_f(l, T[i], 7, 2);
    l += '!';
    put_f(l, F[i], 7, 2);
    l += '!';
    put_i(l, k < group1 ? 1 : 2, 4);
    l += blanks(3) + "!";
    // The group is worked out again from F and SEUIL, by the same call as in the table, so list
    // and table agree; an unassigned individual shows 0.
    put_i(l, discriminant::assigned_group(F[i], SEUIL), 4);
    l += blanks(3);
    f.line(l);
  }
}

void Baryc2::anonymous_list() {
  blank_lines(f, 3);
  f.line(blanks(20) + "VALEURS DES COORDONNEES ET AFFECTATIONS");
  f.line(blanks(20) + "DES INDIVIDUS ANONYMES");
  f.line("");
  f.line(blanks(20) + "INDIVIDUS! POIDS ! COORD.!ORIGINE!");
  f.line(blanks(20) + dashes(34));
  for (int k = 0; k < NIA(); ++k) {
    // Anonymous individuals come after both other samples. They have no group of origin, so the
    // single group column holds the assigned one.
    const size_t i = at(NIB() + NIT() + k);
    std::string l = blanks(23);
    put_a(l, ID[i], 4);
    l += blanks(2) + "!";
    put_f(l, T[i], 7, 2);
    l += '!';
    put_f(l, F[i], 7, 2);
    l += '!';
    put_i(l, discriminant::assigned_group(F[i], SEUIL), 4);
    l += blanks(3) + "!";
    f.line(l);
  }
}

// ---- Duzerirams -------------------------------------------------------------------------

void Baryc2::BA2HIS() {
  // Both diagrams span the same width: 30 classes of 4 characters or 120 of one, and at width 80,
  // 18 of 4 or 72 of one.
  const bool narrow = f.rs.unites.LARGIM == 80;
  // Variables: their names stacked over the axis, the first of a class at the top.
  const int K = narrow ? 18 : 30;
  // Classes run from 1 to K; slot 0 takes what falls in no class, and the loops below start at 1,
  // so it is not drawn.
  std::vector<int> klass(at(NJ)), n(at(K) + 1, 0);
  for (int j = 0; j < NJ; ++j) {
    klass[at(j)] = discriminant::duzeriram_class(C[at(j)], K);
    ++n[at(klass[at(j)])];
  }
  int nmax = 0;
  for (int k = 1; k <= K; ++k) nmax = std::max(nmax, n[at(k)]);
  f.line(std::string(1, f.rs.unites.CSAUT) + "DUZERIRAMME DES MODALITES :");
  blank_lines(f, 2);
  // A cursor per class keeps its place from one printed line to the next, so names come out in
  // variable order without being repeated.
  std::vector<int> next(at(K) + 1, 0);  // next variable of each class to print
  for (int L = nmax; L >= 1; --L) {
    std::string l = " ";
    for (int k = 1; k <= K; ++k) {
      // A shorter stack stays blank until L comes down to its height. With nmax = 3, a class of
      // two variables is blank on the first line, then shows its first and second names.
      if (n[at(k)] < L) {
        l += blanks(4);
        continue;
      }
      // The search for the next variable needs no bound: class k is reached here exactly n[k]
      // times and has n[k] variables.
      int& j = next[at(k)];
      while (klass[at(j)] != k) ++j;
      put_a(l, NOMV[at(j)], 4);
      ++j;
    }
    f.line(l);
  }
  std::string l = " ";
  for (int k = 0; k < K; ++k) l += "----";
  f.line(l);
  f.line(" GR1 " + blanks(4 * (K - 2)) + "GR2 ");

  // Individuals: group 1 above the axis, group 2 below, the threshold marked S.
  const int KI = narrow ? 72 : 120;
  auto individuals = [&](std::string_view title, int first, int count, int group1) {
    std::vector<int> H1(at(KI) + 1, 0), H2(at(KI) + 1, 0);
    for (int k = 0; k < count; ++k) {
      const int c = discriminant::duzeriram_class(F[at(first + k)], KI);
      // Class 0 is left out, so slot 0 stays 0 and cannot raise the maxima taken below.
      if (c != 0) ++(k < group1 ? H1 : H2)[at(c)];
    }
    const int m1 = *std::max_element(H1.begin(), H1.end());
    const int m2 = *std::max_element(H2.begin(), H2.end());
    blank_lines(f, 4);
    f.line(title);
    blank_lines(f, 2);
    // A column is starred on each line whose level it reaches: a count of 3 gives stars at L = 1,
    // 2 and 3. Running L down above the axis and up below it makes both groups grow away from the
    // axis.
    auto bars = [&](const std::vector<int>& H, int L) {
      std::string b = " ";
      for (int k = 1; k <= KI; ++k) b += H[at(k)] >= L ? '*' : ' ';
      f.line(b);
    };
    for (int L = m1; L >= 1; --L) bars(H1, L);
    std::string axis = " " + dashes(KI);
    const int cs = discriminant::duzeriram_class(SEUIL, KI);
    // The axis starts with one blank, so class cs falls at character cs with no shift, in line
    // with the bars.
    if (cs != 0) axis[at(cs)] = 'S';
    f.line(axis);
    for (int L = 1; L <= m2; ++L) bars(H2, L);
  };
  individuals(" DUZERIRAMME DES INDIVIDUS DE L'ECHANTILLON DE BASE :", 0, NIB(), NB1());
  if (NIT() != 0)
    individuals(" DUZERIRAMME DES INDIVIDUS DE L'ECHANTILLON TEST :", NIB(), NIT(), NT1());
}

// ---- Coefficient file -------------------------------------------------------------------

void Baryc2::BA2STO() {
  std::string fmt;
  FMTST7(f.rs, "DIST", fmt);
  ECRDIS(f.rs, NJ, C, coef_unit, fmt);
  // The number is saved for the message because coef_unit is reset to 0 once the file is closed.
  const int unit = coef_unit;
  int error = 0;
  DEFUNI(f.rs, "ECRI", "FERM", coef_unit, 1, error);
  coef_unit = 0;
  blank_lines(f, 2);
  std::string l = " SUR LE FICHIER";
  put_i(l, unit, 3);
  l += ", ON A ECRIT DANS UN ENREGISTREMENT";
  f.line(l);
  l = " LES";
  put_i(l, NJ, 4);
  l += " COEFFICIENTS DE LA DISCRIMINATION BARYCENTRIQUE";
  f.line(l);
}

}  // namespace

void BARYC2(RunState& rs, int& MEMOIR, int& status) {
  program::run_struct<Baryc2>(rs, MEMOIR, status);
}
