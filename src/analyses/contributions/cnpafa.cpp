// CNPAFA: the classes of NP partitions of the elements of a factorial analysis, each class
// represented by its centre of gravity on the factors read from the analysis's factor file:
// weights, inertias and qualities of the centres, their coordinates, squared cosines and
// contributions, and the share of each factor's inertia that a partition accounts for.
// The partitions come from a table of class numbers (OPT 1) or from a stored hierarchy cut
// at the numbers of classes of the CLASSES card (OPT 2).
#include "analyses/contributions/cnpafa.h"
#include "cards/program_cards.h"
#include "cards/labels_contributions.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "analyses/classification/cah2co.h"
#include "analyses/classification/frame.h"
#include "analyses/contributions/frame.h"
#include "analyses/contributions/partition_input.h"
#include "program/frame.h"
#include "workfiles/fmtstd.h"
#include "workfiles/hierarchy_file.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/variance.h"
#include "workfiles/tables.h"
#include "monitor/progstart.h"
#include "state/program.h"
#include "state/run_state.h"

using numeric::Words;

using namespace cards;
using namespace workfiles;

namespace contributions {
namespace {

using program::Frame;
using program::half_up;
using program::Next;
using program::nint;
using program::put_i;

constexpr cards::Programs PROGRAM = "CNPAFA";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::cnpafa::OPTION_LABEL;
using cards::labels::cnpafa::PARAM_LABEL;
constexpr std::string_view CLASSES_LABEL = "CLASSES (NOMBRE DE CLASSES DANS LES NP PARTITIONS) :";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DES PARTITIONS - A,I) :";
constexpr int CARD_PARAM = cards::CNPAFA_CARDS.ordinal("PARAM"),
              CARD_OPTION = cards::CNPAFA_CARDS.ordinal("OPTION"),
              CARD_CLASSES = cards::CNPAFA_CARDS.ordinal("CLASSES"),
              CARD_LISTE = cards::CNPAFA_CARDS.ordinal("LISTE");

using listing::at;
long long thousandths(double x) { return half_up(1000.0 * x); }
// A share whose whole is 0 (an empty class, a factor of eigenvalue 0) prints 0.
using listing::ratio_or_zero;

// A refused card value: a blank line, the name, the value (width w) and why.
Next refuse(const Frame& f, std::string_view name, long long value, int w, std::string_view why) {
  f.line("");
  std::string l = " ";
  l += name;
  l += " =";
  put_i(l, value, w);
  l += why;
  f.line(l);
  return Next::Error;
}

struct Cnpafa {
  explicit Cnpafa(RunState& rs) : f(rs, PROGRAM_CODE) {}
  Frame f;
  int NI = 0, NF = 0, NFSTOC = 0, NP = 0, OPT = 0, LECLA = 0, LECFI = 0, IOUT = 0;
  // NFSTOC as given, or minus the count implied (TABFAC names a record of fewer)
  int stored = 0;
  int NQMAX = 0;
  int part_unit = 0, fact_unit = 0;
  PartitionInput in;                 // CLASSES and the table of the classes
  std::vector<double> F;             // F(i, f): (f-1) NI + i - 1
  std::vector<double> POID, lambda;  // element weights; eigenvalue of each factor
  std::vector<std::string> ids;      // element identifiers, from the factor file
  double SW = 0.0, SI = 0.0;         // total weight and total inertia

  double& factor(int i, int k) { return F[at(k - 1) * at(NI) + at(i - 1)]; }
  double factor(int i, int k) const { return F[at(k - 1) * at(NI) + at(i - 1)]; }
  int cls(int i, int p) const { return in.cls(i, p); }
  int classes(int p) const { return in.CLASSES[at(p - 1)]; }
};

// The NI records of the factor file: identifiers, weights, coordinates, the totals and the
// eigenvalues. false after the message of a file that ends early.
bool read_factors(Cnpafa& a) {
  Frame& f = a.f;
  std::string fmt;
  FMTSTD(f.rs, "FACT", fmt);
  std::vector<double> buffer(at(a.NFSTOC));
  a.F.clear();
  a.POID.assign(at(a.NI), 0.0);
  a.ids.assign(at(a.NI), std::string(4, ' '));
  a.SW = 0.0;
  a.SI = 0.0;
  int record = 0;
  // The records after the one read, counted when a record of weight 0 and blank identifier
  // may be an element.
  classification::RecordsAhead ahead(f.rs, a.fact_unit, [&] {
    std::string skipped;
    double skipped_iner = 0.0, skipped_weight = 0.0;
    int end = 0;
    TABFAC(f.rs, skipped, skipped_iner, skipped_weight, std::span<double>(), 0, a.fact_unit, fmt,
           end, a.stored);
    return end == 0;
  });
  std::vector<double> inertia(at(a.NI), 0.0);
  for (int i = 1; i <= a.NI; ++i) {
    double iner = 0.0, poid = 0.0;
    int iend = 0;
    std::string& id = a.ids[at(i - 1)];
    // A record of weight 0 that the partition left out is passed over.
    const bool paired = classification::pair_element([&] {
      TABFAC(f.rs, id, iner, poid, buffer, a.NFSTOC, a.fact_unit, fmt, iend, a.stored);
      if (iend != 0) {
        classification::short_file(f, record, "FACTEURS", a.fact_unit,
                                   classification::MessageStyle::Clacah);
        // Each record read before was element 1 ... i-1 or passed over.
        classification::passed_over_before_end(f, record - (i - 1));
        return ElementPairing::Refused;
      }
      ++record;
      id.resize(4, ' ');
      return pair_record(f, a.in, i, record, id, &poid, "FACTEURS",
                         [&](int n) { return ahead.at_least(record, n); });
    });
    if (!paired) return false;
    // The table once a first record holds the NF factors asked: a file of fewer factors
    // costs none.
    if (i == 1) a.F.assign(at(a.NF) * at(a.NI), 0.0);
    a.POID[at(i - 1)] = poid;
    inertia[at(i - 1)] = iner;
    for (int k = 1; k <= a.NF; ++k) a.factor(i, k) = buffer[at(k - 1)];
  }
  // Weights and inertias divided by the power of two of the largest of them, exactly, before
  // they are summed: every figure is a ratio of two of them, and their totals stay within the
  // doubles for weights of 1e308 as for weights of 1e-300.
  double largest = 0.0;
  for (int i = 0; i < a.NI; ++i)
    for (double v : {a.POID[at(i)], std::fabs(inertia[at(i)])})
      if (std::isfinite(v)) largest = std::max(largest, v);
  const int e = numeric::binary_scale(largest);
  numeric::scale_down(a.POID, e);
  numeric::scale_down(inertia, e);
  for (int i = 0; i < a.NI; ++i) {
    a.SW += a.POID[at(i)];
    a.SI += inertia[at(i)];
  }
  a.lambda.assign(at(a.NF), 0.0);
  for (int k = 1; k <= a.NF; ++k) {
    double s = 0.0;
    for (int i = 1; i <= a.NI; ++i) s += a.POID[at(i - 1)] * a.factor(i, k) * a.factor(i, k);
    a.lambda[at(k - 1)] = ratio_or_zero(s, a.SW);
  }
  return true;
}

// The eigenvalues recomputed from the file, in blocks of 10 factors (5 at width 80).
void eigenvalue_table(const Cnpafa& a, std::string_view title) {
  const Frame& f = a.f;
  classification::heading(f, title);
  f.line("");
  const int nc = f.rs.unites.LARGIM == 80 ? 5 : 10;
  for (int k1 = 1; k1 <= a.NF; k1 += nc) {
    const int k2 = std::min(k1 + nc - 1, a.NF);
    std::string numbers = " ", values = " ";
    for (int k = k1; k <= k2; ++k) {
      put_i(numbers, k, 6);
      numbers += "    ";
      classification::put_f(values, a.lambda[at(k - 1)], 10, 5);
    }
    f.line("");
    f.line(numbers);
    f.line("");
    f.line(values);
  }
}

// The class of every element in every partition, 15 to a line.
void partition_table(const Cnpafa& a) {
  const Frame& f = a.f;
  f.line("");
  f.line("");
  f.line("");
  f.line(" TABLEAU DES PARAMETRES DES PARTITIONS");
  f.line("");
  f.line("");
  for (int i = 1; i <= a.NI; ++i) {
    std::string l = " " + a.ids[at(i - 1)] + "  ";
    for (int p = 1; p <= a.NP; ++p) {
      if (p > 1 && (p - 1) % 15 == 0) {
        f.line(l);
        l.assign(7, ' ');
      }
      put_class(l, a.cls(i, p));
    }
    f.line(l);
  }
}

// PFATAB: the partitions' LISTE card, the rows of class numbers (every bad number listed),
// then the factors.
bool PFATAB(Cnpafa& a) {
  Frame& f = a.f;
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  const std::span<char> text(fmt.data(), fmt.size());
  if (program::read_card(
          f,
          {.code = "LIST", .label = LISTE_LABEL, .card = CARD_LISTE, .nnames = 0, .text = text}) !=
      0)
    return false;
  if (!read_partition_rows(f, a.part_unit, text, a.in, {" PARTITION", {"", " ARRET DU PROGRAMME"}}))
    return false;
  if (!read_factors(a)) return false;
  eigenvalue_table(a, "TABLEAU DES VALEURS PROPRES");
  if (a.IOUT != 0) partition_table(a);
  return true;
}

// PFAARB: the hierarchy, the factors, then the hierarchy cut into the NP partitions. The
// tree is the partitions' own (a.in.tree), so that the factor records are paired with its
// elements by the identifiers it carries, as every program of a tree pairs them.
bool PFAARB(Cnpafa& a) {
  Frame& f = a.f;
  if (!read_partition_hierarchy(f, a.part_unit, a.NI, a.in.tree)) return false;
  if (!read_factors(a)) return false;
  eigenvalue_table(a, " TABLEAU DES VALEURS PROPRES");
  cut_hierarchy(a.in.tree, a.in.CLASSES, a.in.table);
  if (a.IOUT != 0) partition_table(a);
  return true;
}

// PFACDG: weights, centres and squared distances to the origin of the NQ classes of
// partition p. An empty class stays at the origin with weight 0.
void PFACDG(const Cnpafa& a, int p, int NQ, std::vector<double>& G, std::vector<double>& W,
            std::vector<double>& D) {
  W.assign(at(NQ), 0.0);
  D.assign(at(NQ), 0.0);
  G.assign(at(NQ) * at(a.NF), 0.0);
  for (int i = 1; i <= a.NI; ++i) {
    const int q = a.cls(i, p);
    const double w = a.POID[at(i - 1)];
    W[at(q - 1)] += w;
    for (int k = 1; k <= a.NF; ++k) G[at(k - 1) * at(NQ) + at(q - 1)] += w * a.factor(i, k);
  }
  for (int q = 1; q <= NQ; ++q)
    for (int k = 1; k <= a.NF; ++k) {
      double& g = G[at(k - 1) * at(NQ) + at(q - 1)];
      g = ratio_or_zero(g, W[at(q - 1)]);
      D[at(q - 1)] += g * g;
    }
}

// PFAIMC: the class centres of partition p on the factors, in blocks of 5 (2 at width 80);
// the quality of a class accumulates over the blocks.
void PFAIMC(const Cnpafa& a, int p, int NQ, const std::vector<double>& G,
            const std::vector<double>& W, const std::vector<double>& D) {
  const Frame& f = a.f;
  std::string l = "FACTEURS POUR LES ";
  put_i(l, NQ, 4);
  l += " CLASSES DE LA  P A R T I T I O N  NUMERO";
  put_i(l, p, 4);
  classification::heading(f, l);
  f.line("");
  f.line("");
  f.line(" COR = CONTRIBUTION RELATIVE DE L'AXE A (L'ECART DE) LA CLASSE");
  f.line(" CTR = CONTRIBUTION RELATIVE DE (L'ECART DE) LA CLASSE A (L'INERTIE SUR) L'AXE");
  std::vector<double> C(at(NQ), 0.0);
  const int nc = f.rs.unites.LARGIM == 80 ? 2 : 5;
  const std::string margin = std::string(7, ' ') + "!" + std::string(18, ' ');
  for (int k1 = 1; k1 <= a.NF; k1 += nc) {
    const int k2 = std::min(k1 + nc - 1, a.NF);
    axes_heading(f, k1, k2);
    l = " CLASSE! POIDS   INR   QLT";
    std::string rule = margin;
    for (int k = k1; k <= k2; ++k) {
      l += "!   F";
      put_i(l, k, 2);
      l += "   COR   CTR";
      rule += "!" + std::string(18, ' ');
    }
    f.line(l);
    f.line(rule);
    for (int q = 1; q <= NQ; ++q) {
      const double w = W[at(q - 1)], d = D[at(q - 1)];
      std::string factors;
      for (int k = k1; k <= k2; ++k) {
        const double g = G[at(k - 1) * at(NQ) + at(q - 1)], g2 = g * g;
        C[at(q - 1)] += g2;
        factors += "!";
        put_i(factors, nint(1000.0 * g), 6);
        put_i(factors, d > 0.0 ? thousandths(g2 / d) : 0, 6);
        put_i(factors, thousandths(ratio_or_zero(ratio_or_zero(w, a.SW) * g2, a.lambda[at(k - 1)])),
              6);
      }
      l = " ";
      put_i(l, q, 5);
      l += " !";
      put_i(l, thousandths(ratio_or_zero(w, a.SW)), 6);
      put_i(l, thousandths(ratio_or_zero(w * d, a.SI)), 6);
      put_i(l, d > 0.0 ? thousandths(C[at(q - 1)] / d) : 0, 6);
      f.line(l + factors);
    }
    f.line(rule);
    l = margin;
    for (int k = k1; k <= k2; ++k) {
      double s = 0.0;
      for (int q = 1; q <= NQ; ++q) {
        const double g = G[at(k - 1) * at(NQ) + at(q - 1)];
        s += W[at(q - 1)] * g * g;
      }
      l += "!" + std::string(12, ' ');
      put_i(l, thousandths(ratio_or_zero(ratio_or_zero(s, a.lambda[at(k - 1)]), a.SW)), 6);
    }
    f.line(l);
  }
}

// The checks of the cards' values, each ending the program after its message.
Next check_params(const Cnpafa& a) {
  const Frame& f = a.f;
  if (a.NP < 1 || a.NP > 100)
    return refuse(f, "CARDQ", a.NP, 3,
                  "  CETTE VALEUR N'EST PAS COMPRISE ENTRE 1 ET 100 - ARRET DU PROGRAMME");
  if (a.OPT != 1 && a.OPT != 2)
    return refuse(f, "IOPT", a.OPT, 3,
                  " - CETTE VALEUR N'EST PAS EGALE A 1 OU 2 - ARRET DU PROGRAMME");
  if (a.NI < 1)
    return refuse(f, "NI", a.NI, 6, " - CETTE VALEUR EST INFERIEURE A 1 - ARRET DU PROGRAMME");
  if (a.NF < 1)
    return refuse(f, "NF", a.NF, 6, " - CETTE VALEUR EST INFERIEURE A 1 - ARRET DU PROGRAMME");
  // Each record must hold the NF factors used.
  if (a.NFSTOC < a.NF)
    return refuse(f, "NFSTOC", a.NFSTOC, 6,
                  " - CETTE VALEUR EST INFERIEURE A NF - ARRET DU PROGRAMME");
  return Next::Go;
}

Next run(Cnpafa& a, int& MEMOIR, int& status, Words& need, Words& used) {
  Frame& f = a.f;
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  f.line(" Z E V A N - 87 -");
  f.line("");
  f.line(" CONTRIBUTIONS MUTUELLES ENTRE LES CLASSES D'UNE PARTITION");
  f.line(" ET LES FACTEURS D'UNE ANALYSE FACTORIELLE (CNPAFA)");
  f.line("");
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> p;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, p) != 0) return Next::Error;
  a.NI = p.get<"NI">();
  a.NF = p.get<"NF">();
  a.NFSTOC = p.get_or<"NFSTOC">(a.NF);
  a.stored = stored_factors(p.get<"NFSTOC">(), a.NFSTOC);
  a.NP = p.get<"NP">();
  a.OPT = p.get<"OPT">();
  a.LECLA = p.get_or<"LECLA">(1);
  a.LECFI = p.get_or<"LECFI">(1);
  // An input switch names a file or the card stream; anything else would read from nowhere.
  if (a.LECLA != 1 && a.LECLA != 2)
    return refuse(f, "LECLA", a.LECLA, 3,
                  " - CETTE VALEUR N'EST PAS EGALE A 1 OU 2 - ARRET DU PROGRAMME");
  if (a.LECFI != 1 && a.LECFI != 2)
    return refuse(f, "LECFI", a.LECFI, 3,
                  " - CETTE VALEUR N'EST PAS EGALE A 1 OU 2 - ARRET DU PROGRAMME");
  Next next = classification::open_input(f, a.LECLA, 1, a.part_unit, status);
  if (next != Next::Go) return next;
  next = classification::open_input(f, a.LECFI, 2, a.fact_unit, status);
  if (next != Next::Go) return next;
  cards::Keywords<OPTION_LABEL> option;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTION, option) != 0) return Next::Error;
  a.IOUT = option.get<"IOUT">();
  if ((next = check_params(a)) != Next::Go) return next;
  a.in.NI = a.NI;
  a.in.NP = a.NP;
  a.in.CLASSES.assign(at(a.NP), 0);
  if (program::read_list_card(f, "16I5", CLASSES_LABEL, CARD_CLASSES, a.NP, a.in.CLASSES) != 0)
    return Next::Error;
  if (a.OPT == 2 && !check_cut_classes(f, a.NI, a.in.CLASSES, CutRefusal::OneLine))
    return Next::Error;
  a.NQMAX = 0;
  for (int n : a.in.CLASSES) a.NQMAX = std::max(a.NQMAX, n);
  need = cnpafa_need(a.NI, a.NF, a.NFSTOC, a.NP, a.OPT, a.NQMAX);
  used = cnpafa_used(a.NI, a.NF, a.NFSTOC, a.NP, a.NQMAX);
  if ((next = program::check_memory(f, need, MEMOIR)) != Next::Go) return next;
  if (!(a.OPT == 1 ? PFATAB(a) : PFAARB(a))) return Next::Error;
  std::vector<double> G, W, D;
  for (int q = 1; q <= a.NP; ++q) {
    const int NQ = a.classes(q);
    PFACDG(a, q, NQ, G, W, D);
    PFAIMC(a, q, NQ, G, W, D);
  }
  return Next::Go;
}

}  // namespace
}  // namespace contributions

namespace {
// Rows of the factor table: the elements, or as many as the dipoles of the largest
// partition would take.
Words rows(int NI, int NQMAX) { return max(Words(NQMAX) * (NQMAX - 1) / 2, Words(NI)); }
}  // namespace

Words cnpafa_need(int NI, int NF, int NFSTOC, int NP, int OPT, int NQMAX) {
  return (Words(NF) + 2) * rows(NI, NQMAX) + Words(NP) * NI + Words(NFSTOC) +
         max(Words(6) * OPT * NI, (Words(NF) + 3) * NQMAX);
}

Words cnpafa_used(int NI, int NF, int NFSTOC, int NP, int NQMAX) {
  return (Words(NF) + 2) * rows(NI, NQMAX) + Words(NP) * NI + Words(NFSTOC) +
         (Words(NF) + 3) * NQMAX;
}

void CNPAFA(RunState& rs, int& MEMOIR, int& status) {
  contributions::Cnpafa a(rs);
  Words need = 0, used = 0;
  const program::Next next =
      program::guarded(a.f, [&] { return contributions::run(a, MEMOIR, status, need, used); });
  program::end_program(a.f, next, next == program::Next::Go ? used : need, MEMOIR);
}
