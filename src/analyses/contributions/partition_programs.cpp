/*
 * Runs a partition contribution program from its title to its end. The cards are read and checked
 * in order, the work size is tested, the partitions are obtained through PARTAB or PARARB, the
 * program's own read_table fills the data arrays, and the listings are then printed partition by
 * partition. PartitionRun holds what lasts for the whole run, while one PartitionClasses is
 * refilled for each partition. For a partition, class_centres must come before
 * partition_class_listing and dipole_terms, and dipole_terms before partition_dipole_listing.
 * Tables are stored column after column, so row i of variable j is at (j-1) NI + i-1, with NQ or
 * the number of dipoles in place of NI for centres and differences.
 */
#include "analyses/contributions/partition_programs.h"

#include <algorithm>
#include <string>

#include "analyses/classification/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_contributions.h"
#include "listing/listing_util.h"
#include "workfiles/short_file.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "runtime/format.h"
#include "state/run_state.h"

using numeric::Words;

using namespace workfiles;

namespace contributions {

using program::Frame;
using program::half_up;
using program::Next;
using program::nint;
using program::put_i;

namespace {

using cards::labels::cnpa::OPTIONS_LABEL;
using cards::labels::cnpa::PARAM_LABEL;
// The programs that run on this file's steps.
constexpr cards::Programs PROGRAMS = "CNPACR CNPACP";
constexpr std::string_view CLASSES_LABEL = "CLASSES (NOMBRE DE CLASSES DANS LES NP PARTITIONS) :";
constexpr int CARD_PARAM = cards::CNPA_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::CNPA_CARDS.ordinal("OPTIONS"),
              CARD_CLASSES = cards::CNPA_CARDS.ordinal("CLASSES");
// The refusal text in check_counts spells this bound out as 100, so the two must change together.
constexpr int MAX_PARTITIONS = 100;
// An inertia at or below this is too small to divide by.
constexpr double SMALL = 1e-6;

using listing::at;
// Meant for shares and other values that are not negative: 0.0625 gives 62.5, printed 63. Values
// that carry a sign go through nint.
long long thousandths(double v) { return half_up(1000.0 * v); }

// A refused card value: a blank line, the value's line, and the stop line.
Next refuse(const Frame& f, std::string_view name, int value, std::string_view text) {
  f.line("");
  std::string l(name);
  put_i(l, value, 4);
  f.line(l + std::string(text));
  f.line(" ARRET DU PROGRAMME -");
  return Next::Error;
}

// The units of the partitions (or the hierarchy) and of the data table.
Next open_inputs(PartitionRun& r, int& status) {
  Frame& f = r.f;
  // Both codes are checked before a unit is opened, so a wrong LECIJ does not leave the partition
  // unit open.
  if (r.LECLA < 1 || r.LECLA > 2)
    return refuse(f, " LECLA =", r.LECLA, " CETTE VALEUR N'EST PAS EGALE A 1 OU 2");
  if (r.LECIJ < 1 || r.LECIJ > 3)
    return refuse(f, " LECIJ =", r.LECIJ, " CETTE VALEUR N'EST PAS COMPRISE ENTRE 1 ET 3");
  if (r.LECLA == 2) {
    // The partitions are read from the card unit, which needs no opening here.
    r.in.unit = f.rs.unites.IENTR;
  } else {
    DEFUNI(f.rs, "LECT", "OUVE", r.in.unit, 1, status);
    // A failed opening ends with Return, not Error, and status carries the reason to the caller.
    if (status != 0) return Next::Return;
  }
  return classification::open_input(f, r.LECIJ, 2, r.data_unit, status);
}

// The checks of the counts before the CLASSES card.
Next check_counts(PartitionRun& r) {
  const Frame& f = r.f;
  if (r.NI < 1) return refuse(f, " NI =", r.NI, " CETTE VALEUR DOIT ETRE AU MOINS EGALE A 1");
  if (r.NJ < 1) return refuse(f, " NJ =", r.NJ, " CETTE VALEUR DOIT ETRE AU MOINS EGALE A 1");
  // Only the upper bound needs a test: run has already replaced a zero or negative NVAR by NJ.
  if (r.NVAR > r.NJ) {
    f.line("");
    std::string l = " NVAR =";
    put_i(l, r.NVAR, 4);
    l += " CETTE VALEUR N'EST PAS COMPRISE ENTRE 1 ET CARDJ =";
    put_i(l, r.NJ, 4);
    f.line(l);
    f.line(" ARRET DU PROGRAMME -");
    return Next::Error;
  }
  // The lower bound also protects run, which takes the largest entry of a list of NP class counts
  // and needs one to exist.
  if (r.NP < 1 || r.NP > MAX_PARTITIONS)
    return refuse(f, " CARDQ =", r.NP, "  CETTE VALEUR N'EST PAS COMPRISE ENTRE 1 ET 100 -");
  if (r.OPT != 1 && r.OPT != 2)
    return refuse(f, " OPTION =", r.OPT, " CETTE VALEUR N'EST PAS EGALE A 1 OU 2");
  return Next::Go;
}

// The words of the work array. The dipole tables count whether or not they are asked for,
// and the tree of a cut counts on top of the zone it shares.
Words partition_need(const PartitionRun& r) {
  // The products are made in Words, not in int, so large tables do not overflow the count. With NP
  // = 1, NJ = 2, NI = 4, NQMAX = 3 and OPT = 1 there are 3 dipoles and the need is 20 + 8 + 15 +
  // 15 = 58; OPT = 2 adds 24 for the tree.
  const Words NQ = r.NQMAX;
  const Words NDIP = NQ * Words(std::max(0, r.NQMAX - 1)) / 2;
  return (Words(r.NP) + r.NJ + 2) * r.NI + Words(4) * r.NJ + (Words(r.NJ) + 3) * NQ +
         (Words(r.NJ) + 3) * NDIP + Words(6) * r.NI * (r.OPT - 1);
}

// Gives Go when the listings are done, Error after a refusal and Return when a unit could not be
// opened. need is set just before the memory check and keeps the caller's 0 if the run stops
// earlier.
Next run(PartitionRun& r, const PartitionProgram& prog, int& MEMOIR, int& status, Words& need) {
  Frame& f = r.f;
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  for (auto l : prog.banner) f.line(l);
  f.line("");
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> p;
  if (program::read_keywords<PROGRAMS>(f, "16I5", CARD_PARAM, p) != 0) return Next::Error;
  r.NI = p.get<"NI">();
  r.NJ = p.get<"NJ">();
  r.NVAR = p.get<"NVAR">();
  r.NP = p.get<"NP">();
  r.OPT = p.get<"OPT">();
  r.LECLA = p.get_or<"LECLA">(1);
  r.LECIJ = p.get_or<"LECIJ">(1);
  Next next = open_inputs(r, status);
  if (next != Next::Go) return next;
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAMS>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  r.IOUT = o.get<"IOUT">();
  r.DIPOLES = o.get<"DIPOLES">();
  // NVAR of 0 or less stands for all the variables. This has to precede both the selection flag,
  // which only adds the lines on the retained variance, and check_counts.
  if (r.NVAR <= 0) r.NVAR = r.NJ;
  r.selection = r.NVAR < r.NJ;
  if ((next = check_counts(r)) != Next::Go) return next;
  r.in.CLASSES.assign(at(r.NP), 0);
  if (program::read_list_card(f, "16I5", CLASSES_LABEL, CARD_CLASSES, r.NP, r.in.CLASSES) != 0)
    return Next::Error;
  if (r.OPT == 2 && !check_cut_classes(f, r.NI, r.in.CLASSES, CutRefusal::TwoLines))
    return Next::Error;
  // With OPT 1 the class counts are not checked beforehand. A largest count below 0 is raised to 0
  // so that the need cannot shrink, and a count below 1 is caught later, since no class number
  // read can then lie within its bounds.
  r.NQMAX = std::max(0, *std::max_element(r.in.CLASSES.begin(), r.in.CLASSES.end()));
  need = partition_need(r);
  if ((next = program::check_memory(f, need, MEMOIR)) != Next::Go) return next;
  // PARTAB and PARARB size their tables from these copies, so they are set before either is
  // called.
  r.in.NI = r.NI;
  r.in.NJ = r.NJ;
  r.in.NP = r.NP;
  r.in.NVAR = r.NVAR;
  if (!(r.OPT == 1 ? PARTAB(f, r.in) : PARARB(f, r.in))) return Next::Error;
  r.X.assign(at(r.NI) * at(r.NJ), 0.0);
  r.R.assign(at(r.NI), 0.0);
  r.M.assign(at(r.NJ), 0.0);
  r.C.assign(at(r.NJ), 0.0);
  r.H.assign(at(r.NJ), 0.0);
  // Comes after the partitions because their routine has also read the LISTE card with the names
  // and row format of this table.
  if (!prog.read_table(r)) return Next::Error;
  PartitionClasses c;
  for (int q = 1; q <= r.NP; ++q) {
    class_centres(r, q, c);
    partition_class_listing(r, prog, q, c);
    if (r.DIPOLES == 0) continue;
    dipole_terms(r, c);
    partition_dipole_listing(r, q, c);
  }
  return Next::Go;
}

// Blocks of kept variables: 5 a block, 2 at printer width 80.
int block_size(const Frame& f) { return f.rs.unites.LARGIM == 80 ? 2 : 5; }

void part_heading(const Frame& f, std::string_view first, int p) {
  classification::heading(f, first);
  std::string l = " DE LA  P A R T I T I O N  NUMERO";
  put_i(l, p, 4);
  f.line(l);
  f.line("");
}

// A whole of zero prints 0.00 instead of dividing by it; a part of 1.5 in a whole of 6 prints
// 25.00.
void percent_line(const Frame& f, double part, double whole) {
  std::string l = " SOIT";
  rt::append_fixed_field(l, whole > 0.0 ? 100.0 * part / whole : 0.0, 6, 2);
  f.line(l + "% DE LA VARIANCE TOTALE DU TABLEAU DES DONNEES");
}

void inertia_line(const Frame& f, std::string_view text, double v) {
  std::string l(text);
  rt::append_fixed_field(l, v, 10, 4);
  f.line(l);
}

double ratio(double a, double b) { return b > 0.0 ? a / b : 0.0; }

}  // namespace

void run_partition_program(RunState& rs, int& MEMOIR, int& status, const PartitionProgram& prog) {
  PartitionRun r(rs, prog.code);
  Words need = 0;
  // need is captured by reference, so end_program receives the size reached even when run stops
  // early.
  const Next next = program::guarded(r.f, [&] { return run(r, prog, MEMOIR, status, need); });
  program::end_program(r.f, next, need, MEMOIR);
}

void short_data_message(const Frame& f, int read, int unit) {
  short_file(f.rs, read, "DONNEES", unit, ShortForm::TwoLines);
}

void partition_table(const PartitionRun& r) {
  const Frame& f = r.f;
  classification::heading(f, "TABLEAU DES PARAMETRES DES PARTITIONS");
  f.line("");
  f.line("   RANG   NOM   PARAMETRES DES PARTITIONS");
  f.line("");
  for (int i = 1; i <= r.NI; ++i) {
    std::string l = " ";
    put_i(l, i, 6);
    l += "  " + r.in.ids[at(i - 1)] + "  ";
    for (int p = 1; p <= r.NP; ++p) {
      // Ten class numbers fill a line. The 15 blanks of a continuation match the 1 + 6 + 2 + 4 + 2
      // columns before the first number. The break is made before a number is added, so 20
      // partitions give two lines and no empty third.
      if (p > 1 && (p - 1) % 10 == 0) {
        f.line(l);
        l = std::string(15, ' ');
      }
      put_i(l, r.in.cls(i, p), 5);
    }
    f.line(l);
  }
}

// Two passes: the first adds up weights and rows by class, the second turns the sums into centres
// and inertias. Class numbers must lie in 1 ... NQ, as they index the arrays directly.
void class_centres(const PartitionRun& r, int p, PartitionClasses& c) {
  const int NQ = r.in.CLASSES[at(p - 1)];
  c.NQ = NQ;
  c.W.assign(at(NQ), 0.0);
  c.G.assign(at(NQ) * at(r.NJ), 0.0);
  c.D.assign(at(NQ), 0.0);
  c.E.assign(at(NQ), 0.0);
  auto g = [&](int q, int j) -> double& { return c.G[at(j - 1) * at(NQ) + at(q - 1)]; };
  for (int i = 1; i <= r.NI; ++i) {
    const int q = r.in.cls(i, p);
    c.W[at(q - 1)] += r.R[at(i - 1)];
    // X is added as it stands and later divided by the summed R, so its entries must already carry
    // the row's weight: rows 6 and 4 with weights 2 and 2 give a centre of 10 / 4 = 2.5.
    for (int j = 1; j <= r.NJ; ++j) g(q, j) += r.X[at(j - 1) * at(r.NI) + at(i - 1)];
  }
  c.B = c.Bk = 0.0;
  for (int q = 1; q <= NQ; ++q) {
    const double W = c.W[at(q - 1)];
    // A class that no element takes keeps a centre of zeros and no inertia.
    if (!(W > 0.0)) continue;
    double D = 0.0, E = 0.0;
    for (int j = 1; j <= r.NJ; ++j) {
      // The division covers the NJ variables before the loop over the kept ones, which reads the
      // finished centres.
      g(q, j) /= W;
      const double d = g(q, j) - r.M[at(j - 1)];
      // A class of weight 2 with centre 4, against M = 3 and C = 0.5, adds 2 x 1 / 0.5 = 4.
      D += W * d * d / r.C[at(j - 1)];
    }
    for (int k = 1; k <= r.NVAR; ++k) {
      const int j = r.in.sel[at(k - 1)];
      const double d = g(q, j) - r.M[at(j - 1)];
      E += W * d * d / r.C[at(j - 1)];
    }
    c.D[at(q - 1)] = D;
    c.B += D;
    c.Bk += E;
    // Bk has taken the plain sum; what is stored is the kept variables' share of D, which is 1
    // when every variable is kept. When D is too small to divide by, the plain sum stays.
    c.E[at(q - 1)] = D > SMALL ? E / D : E;
  }
}

// Pairs each class with those of lower number, in the order (2,1), (3,1), (3,2), (4,1) and so on,
// so dipole (a,b) is at (a-1)(a-2)/2 + b-1: (3,2) is at 2. It reads NQ, W and G as class_centres
// left them for the same partition. A single class gives no dipole.
void dipole_terms(const PartitionRun& r, PartitionClasses& c) {
  const int NQ = c.NQ;
  c.NDIP = NQ * (NQ - 1) / 2;
  const size_t n = at(c.NDIP);
  // The zeros are what a skipped dipole keeps; its two class numbers are set before the skip, so
  // its row is still listed.
  c.mu.assign(n, 0.0);
  c.I.assign(n, 0.0);
  c.Q.assign(n, 0.0);
  c.q1.assign(n, 0);
  c.q2.assign(n, 0);
  c.delta.assign(n * at(r.NJ), 0.0);
  size_t d = 0;
  for (int a = 2; a <= NQ; ++a) {
    for (int b = 1; b < a; ++b, ++d) {
      c.q1[d] = a;
      c.q2[d] = b;
      const double Wa = c.W[at(a - 1)], Wb = c.W[at(b - 1)];
      // A dipole with a class that no element takes has no weight and no difference.
      if (!(Wa > 0.0) || !(Wb > 0.0)) continue;
      // Classes of weights 2 and 6 give 12 / 8 = 1.5.
      const double mu = Wa * Wb / (Wa + Wb);
      c.mu[d] = mu;
      double I = 0.0;
      for (int j = 1; j <= r.NJ; ++j) {
        const double diff =
            c.G[at(j - 1) * at(NQ) + at(a - 1)] - c.G[at(j - 1) * at(NQ) + at(b - 1)];
        c.delta[at(j - 1) * n + d] = diff;
        I += diff * diff / r.C[at(j - 1)];
      }
      double Q = 0.0;
      for (int k = 1; k <= r.NVAR; ++k) {
        const int j = r.in.sel[at(k - 1)];
        const double diff = c.delta[at(j - 1) * n + d];
        Q += diff * diff / r.C[at(j - 1)];
      }
      c.I[d] = mu * I;
      // The kept variables' share of the dipole's inertia, mu being in both terms; as for the
      // classes, the plain value stays when the inertia is too small.
      c.Q[d] = c.I[d] > SMALL ? mu * Q / c.I[d] : mu * Q;
    }
  }
}

void partition_class_listing(const PartitionRun& r, const PartitionProgram& prog, int p,
                             const PartitionClasses& c) {
  const Frame& f = r.f;
  const int NQ = c.NQ;
  std::string l = "VARIABLES POUR LES CENTRES DE GRAVITE DES ";
  put_i(l, NQ, 4);
  part_heading(f, l + " CLASSES", p);
  f.line("");
  f.line(" COR = CONTRIBUTION RELATIVE DE LA VARIABLE A (L'ECART DE) LA CLASSE");
  f.line(" CTR = CONTRIBUTION RELATIVE DE (L'ECART DE) LA CLASSE");
  f.line("       A (L'INERTIE DE) LA VARIABLE");
  f.line("");
  f.line("");
  inertia_line(f, " VARIANCE TOTALE DU TABLEAU DES DONNEES :", r.V);
  inertia_line(f, " VARIANCE TOTALE DE LA PARTITION        :", c.B);
  percent_line(f, c.B, r.V);
  if (r.selection) {
    inertia_line(f, " VARIANCE RETENUE DE LA PARTITION       :", c.Bk);
    percent_line(f, c.Bk, r.V);
  }
  f.line("");
  f.line(" (TOUTES LES VALEURS DU TABLEAU SUIVANT SONT MULTIPLIEES PAR 1000)");
  const int width = block_size(f);
  const std::string rule = std::string(7, ' ') + "!" + std::string(18, ' ');
  // The term that class_centres sums into D, for one variable. Over the kept variables the ratios
  // e / D therefore add up to the QLT column, apart from rounding. A class without elements has
  // weight 0 and gives 0.
  auto e = [&](int q, int j) {
    const double d = c.G[at(j - 1) * at(NQ) + at(q - 1)] - r.M[at(j - 1)];
    return c.W[at(q - 1)] * d * d / r.C[at(j - 1)];
  };
  // Seven kept variables at 5 a block give the blocks 1-5 and 6-7; the class columns are repeated
  // in each.
  for (int first = 1; first <= r.NVAR; first += width) {
    const int last = std::min(r.NVAR, first + width - 1);
    for (int b = 0; b < prog.heading_blanks; ++b) f.line("");
    std::string head = " CLASSE! POIDS   INR   QLT";
    std::string rules = rule;
    for (int k = first; k <= last; ++k) {
      head += "!  " + r.in.names[at(r.in.sel[at(k - 1)] - 1)] + "   COR   CTR";
      rules += "!" + std::string(18, ' ');
    }
    f.line(head);
    f.line(rules);
    for (int q = 1; q <= NQ; ++q) {
      const double D = c.D[at(q - 1)];
      l = "  ";
      put_i(l, q, 4);
      l += " !";
      put_i(l, thousandths(c.W[at(q - 1)] / r.T), 6);
      put_i(l, thousandths(ratio(D, r.V)), 6);
      put_i(l, thousandths(c.E[at(q - 1)]), 6);
      for (int k = first; k <= last; ++k) {
        const int j = r.in.sel[at(k - 1)];
        const double centre = c.G[at(j - 1) * at(NQ) + at(q - 1)];
        const double h = r.H[at(j - 1)];
        l += "!";
        put_i(l, prog.signed_centres ? nint(1000.0 * centre) : thousandths(centre), 6);
        // The same term over two wholes: the class's inertia for COR, the variable's H for CTR. A
        // whole too small to divide by prints 0.
        put_i(l, D > SMALL ? thousandths(e(q, j) / D) : 0, 6);
        put_i(l, h > SMALL ? thousandths(e(q, j) / h) : 0, 6);
      }
      f.line(l);
    }
    f.line(rules);
    l = rule;
    for (int k = first; k <= last; ++k) {
      const int j = r.in.sel[at(k - 1)];
      const double h = r.H[at(j - 1)];
      // The sum is made from unrounded shares, so it can differ from the printed column: three
      // shares of 1/3 print 333 each and 1000 below.
      double sum = 0.0;
      if (h > SMALL)
        for (int q = 1; q <= NQ; ++q) sum += e(q, j) / h;
      l += "!" + std::string(12, ' ');
      put_i(l, thousandths(sum), 6);
    }
    f.line(l);
  }
}

// Expects c after dipole_terms for the same partition. With no dipole the headings are printed
// without rows.
void partition_dipole_listing(const PartitionRun& r, int p, const PartitionClasses& c) {
  const Frame& f = r.f;
  part_heading(f, "TABLEAU RESUME DES VARIABLES POUR LES DIPOLES", p);
  f.line("");
  f.line(" COD = CONTRIBUTION RELATIVE DE LA VARIABLE A L'ECART DES DIPOLES");
  f.line(" CTD = CONTRIBUTION RELATIVE DES DIPOLES    A (L'INERTIE SUR) LA VARIABLE");
  f.line("");
  f.line(" (TOUTES LES VALEURS SONT MULTIPLIEES PAR 1000)");
  const int width = block_size(f);
  const size_t n = at(c.NDIP);
  for (int first = 1; first <= r.NVAR; first += width) {
    const int last = std::min(r.NVAR, first + width - 1);
    f.line("");
    f.line("");
    f.line("");
    std::string head = " DIPOLE CLAS1 CLAS2! POID  INR   QLT";
    // The 19 blanks match the row's 1 + 6 + 6 + 6 columns and the 16 its 5 + 5 + 6, so the
    // separators line up.
    std::string rules = std::string(19, ' ') + "!" + std::string(16, ' ');
    for (int k = first; k <= last; ++k) {
      head += "!  " + r.in.names[at(r.in.sel[at(k - 1)] - 1)] + "   COD   CTD";
      rules += "!" + std::string(18, ' ');
    }
    f.line(head);
    f.line(rules);
    for (size_t d = 0; d < n; ++d) {
      const int a = c.q1[d], b = c.q2[d];
      const double I = c.I[d];
      std::string l = " ";
      put_i(l, static_cast<long long>(d + 1), 6);
      put_i(l, a, 6);
      put_i(l, b, 6);
      l += "!";
      // The weight shown is the sum of the two class weights, not mu: weights 2 and 6 in a total
      // of 8 print 1000.
      put_i(l, thousandths((c.W[at(a - 1)] + c.W[at(b - 1)]) / r.T), 5);
      put_i(l, thousandths(ratio(I, r.V)), 5);
      put_i(l, thousandths(c.Q[d]), 6);
      for (int k = first; k <= last; ++k) {
        const int j = r.in.sel[at(k - 1)];
        const double diff = c.delta[at(j - 1) * n + d];
        // One variable's term of I, rebuilt from the stored difference. A dipole skipped by
        // dipole_terms has mu 0 and prints zeros here.
        const double part = c.mu[d] * diff * diff / r.C[at(j - 1)];
        const double h = r.H[at(j - 1)];
        l += "!";
        // Positive when the first class listed has the higher centre.
        put_i(l, nint(1000.0 * diff), 6);
        put_i(l, I > SMALL ? thousandths(part / I) : 0, 6);
        put_i(l, h > SMALL ? thousandths(part / h) : 0, 6);
      }
      f.line(l);
    }
  }
}

}  // namespace contributions
