/*
 * Groups the weighted rows of a table into balls around centres that move until the grouping
 * settles, then describes the classes and stores them if asked. run checks the parameters, opens
 * the files and reads the first radius; LECBOU loads rows, weights and column metric, ITEBOU
 * builds the classes and DESBOU prints and writes them. They share one Balls and must run in that
 * order: LECBOU can lower NI, ITEBOU sets NCL and can raise RAYON, and DESBOU relies on both. In
 * cls the classes count from 1, with 0 for none, while masses and centres are indexed from 0.
 */
#include "analyses/classification/boulop.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "numeric/relative_weights.h"
#include "analyses/classification/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_classification.h"
#include "workfiles/short_file.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "workfiles/partition_file.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "runtime/format_impl.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace classification {

namespace {

using listing::at;

constexpr cards::Programs PROGRAM = "BOULOP";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr int CARD_PARAM = cards::BOULOP_CARDS.ordinal("PARAM"),
              CARD_CLASSE = cards::BOULOP_CARDS.ordinal("CLASSE"),
              CARD_LISTE = cards::BOULOP_CARDS.ordinal("LISTE");
using cards::labels::boulop::CLASSE_LABEL;
using cards::labels::boulop::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";

using listing::put_f;

// Truncates toward zero, so -2.7 gives -2. The clamp comes first because converting a double
// beyond the range of long long is undefined.
long long trunc_ll(double v) { return static_cast<long long>(std::clamp(v, -1e15, 1e15)); }

struct Balls {
  Frame& f;
  int NI = 0, NJ = 0, NFSTOC = 0, IOPT = 0, NITER = 0, NMAX = 0, LECIJ = 0, STAF = 0, STCO = 0;
  // NFSTOC as given, or minus the count implied (TABFAC names a record of fewer)
  int stored = 0;
  double RAYON = 0.0;
  int data_unit = 0, part_unit = 0, centre_unit = 0;
  // The rows as the construction reads them at every pass, NI x NJ.
  std::vector<double> rows;
  // m holds the divisor of a column in the squared distance: 1 for factors, the column's share of
  // the total for correspondences. It is ignored once sd is filled.
  std::vector<double> p, m;  // weights, column metric
  // The metric of a measurement table is the variance, kept as the deviation: a difference
  // is divided by it before squaring, which neither under- nor overflows at any scale.
  std::vector<double> sd;
  std::vector<std::string> ids, names;
  int NCL = 0;
  // Room for NMAX classes is taken at once, but only the first NCL entries are in use.
  std::vector<double> M, c;  // class masses, centres (NMAX x NJ, by class)
  std::vector<int> cls;
  explicit Balls(Frame& frame) : f(frame) {}
  const double* row(int i) const { return rows.data() + at(i) * at(NJ); }
  double* centre(int k) { return c.data() + at(k) * at(NJ); }
  // The share of column j in a squared distance, for a difference d.
  double term(int j, double d) const {
    // With a column share of 0.25, a difference of 0.1 counts 0.01 / 0.25 = 0.04; with a deviation
    // of 2, a difference of 6 counts 3 squared, or 9.
    if (sd.empty()) return d * d / m[at(j)];
    const double q = d / sd[at(j)];
    return q * q;
  }
  // The root is taken so that the result compares directly with RAYON; DESBOU squares it again for
  // the inertia.
  double distance(const double* x, const double* ck) const {
    double s = 0.0;
    for (int j = 0; j < NJ; ++j) s += term(j, x[j] - ck[j]);
    return std::sqrt(s);
  }
  // A listing 80 wide gets the shorter blocks and member lines of DESBOU.
  bool narrow() const { return f.rs.unites.LARGIM == 80; }
};

// LECBOU: the table, its weights and column metric.
int LECBOU(Balls& b) {
  // IOPT 2 and 3 read a raw table, which is turned into row profiles for 2 and kept as it is for
  // 3; other values read factor records. A return of 1 means the run must stop; on 0, NI is the
  // number of rows held.
  Frame& f = b.f;
  const int NJ = b.NJ, announced = b.NI;
  // The rows grow as they are read: a file shorter than NI rows (or a LISTE card that does
  // not describe NJ values) costs no table of the announced size.
  b.rows.clear();
  b.p.assign(at(announced), 0.0);
  b.m.assign(at(NJ), 1.0);
  b.sd.clear();
  b.ids.assign(at(announced), std::string(4, ' '));
  b.names.assign(at(NJ), std::string(4, ' '));
  int read = 0, records = 0;
  // With IOPT 1 no LISTE card is read to name the columns, so F1, F2 and so on serve as names.
  if (b.IOPT != 2 && b.IOPT != 3) {
    for (int j = 0; j < NJ; ++j) {
      std::string n = "F" + std::to_string(j + 1);
      n.resize(4, ' ');
      b.names[at(j)] = n;
    }
  }
  auto& formats = reader_state(f.rs).liste.FMTLEC;
  if (b.IOPT != 1) {
    if (program::read_card(f, {.code = "LIST",
                               .label = LISTE_LABEL,
                               .card = CARD_LISTE,
                               .nnames = NJ,
                               .names = b.names,
                               .text = std::span<char>(formats[0].data(), formats[0].size())}) != 0)
      return 1;
    for (auto& n : b.names) n.resize(4, ' ');
  }
  if (b.IOPT == 2 || b.IOPT == 3) {
    std::vector<double> sum(at(NJ), 0.0);
    double total = 0.0;
    for (; read < announced; ++read) {
      b.rows.resize(at(read + 1) * at(NJ), 0.0);
      // The resize can move the whole table, so the row's address must be taken after it.
      double* x = b.rows.data() + at(read) * at(NJ);
      int iend = 0;
      TABLAF(f.rs, b.ids[at(read)], std::span<double>(x, at(NJ)), NJ, b.data_unit,
             std::span<char>(formats[0].data(), formats[0].size()), iend);
      if (iend != 0) break;
      if (b.IOPT == 3) b.p[at(read)] = 1.0 / announced;
    }
    // A table whose total passes the doubles is relative: scaled before its sums.
    if (b.IOPT == 2 &&
        !relative_table(f, b.rows.data(), read, NJ, [&](int i) { return b.ids[at(i)]; }))
      return 1;
    // The sums use the raw values, before the row is divided. A row 2, 3, 5 has S = 10, adds 2, 3
    // and 5 to the column sums, becomes the profile 0.2, 0.3, 0.5 and takes 10 as its weight.
    for (int i = 0; i < read && b.IOPT == 2; ++i) {
      double* x = b.rows.data() + at(i) * at(NJ);
      double S = 0.0;
      for (int j = 0; j < NJ; ++j) {
        S += x[j];
        sum[at(j)] += x[j];
      }
      total += S;
      // Written as a negation so that a NaN sum is refused along with 0 and negative ones, before
      // S is used as a divisor.
      if (!(S > 0.0)) {
        two_piece(f, " IL Y A AU MOINS UNE LIGNE DE POIDS NUL DANS LE ",
                  "TABLEAU DE CORRESPONDANCES - STOP");
        dropped_row_line(f, i, b.ids[at(i)]);
        return 1;
      }
      for (int j = 0; j < NJ; ++j) x[j] /= S;
      b.p[at(i)] = S;
    }
    if (read > 0 && b.IOPT == 2) {
      for (int j = 0; j < NJ; ++j) {
        if (!(sum[at(j)] > 0.0)) {
          two_piece(f, " IL Y A AU MOINS UNE COLONNE DE POIDS NUL DANS LE ",
                    "TABLEAU DE CORRESPONDANCES - STOP");
          return 1;
        }
        // Dividing squared differences of profiles by the columns' shares gives the chi-square
        // distance of correspondence analysis.
        b.m[at(j)] = sum[at(j)] / total;
      }
      // Row weights become shares of the same total, so they sum to 1.
      for (int i = 0; i < read; ++i) b.p[at(i)] /= total;
    } else if (read > 0) {
      // Filling sd is what switches term to the deviations. A column of zero variance would make a
      // divisor of 0, hence the refusal below.
      b.sd.assign(at(NJ), 1.0);
      for (int j = 0; j < NJ; ++j) {
        const numeric::Spread s =
            numeric::spread(read, [&](int i) { return b.rows[at(i) * at(NJ) + at(j)]; });
        if (s.zero) {
          two_piece(f, " IL Y A AU MOINS UNE COLONNE DE VARIANCE NULLE DANS ",
                    "LE TABLEAU DE MESURES - STOP");
          return 1;
        }
        b.sd[at(j)] = s.sd;
      }
    }
  } else {
    std::string fmt;
    FMTSTD(f.rs, "FACT", fmt);
    // All NFSTOC factors of a record are read and the first NJ kept, which needs NFSTOC to be at
    // least NJ; run has checked it.
    std::vector<double> factors(at(b.NFSTOC));
    // A record of weight 0 (an element its analysis left out) is left out here too and
    // named, as the hierarchical classifications do: the partition file holds the others,
    // each with its own identifier.
    LeftOutRecords dropped;
    std::vector<int> record_of;  // the record each row kept was read from
    // records counts what was read, and read what was kept. If the third record has weight 0, the
    // fourth goes into the same slot, index 2, and record_of[2] becomes 4, so that a message can
    // still name the record by its place in the file.
    for (; records < announced; ++records) {
      int iend = 0;
      double iner = 0.0;
      TABFAC(f.rs, b.ids[at(read)], iner, b.p[at(read)], factors, b.NFSTOC, b.data_unit, fmt, iend,
             b.stored);
      if (iend != 0) break;
      if (program::negative_weight(f, records + 1, b.ids[at(read)], b.p[at(read)], "FACTEURS"))
        return 1;
      if (!(b.p[at(read)] > 0.0)) {
        dropped.add(records, b.ids[at(read)]);
        continue;
      }
      record_of.push_back(records + 1);
      b.rows.insert(b.rows.end(), factors.begin(), factors.begin() + NJ);
      ++read;
    }
    // The weights are relative: brought by a power of two below 1, so that their total stays
    // within the doubles whatever their unit.
    const std::span<double> weights(b.p.data(), at(read));
    // A result of 0 or more is the index of a weight lost in the scaling; record_of turns it back
    // into a record number.
    const long lost = numeric::scale_relative(weights);
    if (lost >= 0) {
      program::far_weight(f, record_of[at(lost)], b.ids[at(lost)], "FACTEURS");
      return 1;
    }
    double total = 0.0;
    for (double w : weights) total += w;
    for (double& w : weights) w /= total;
    // The comparison uses records, not read, so that records left out for weight 0 do not make the
    // file look short.
    if (records > 0) {
      if (records < b.NI)
        rows_short_of_announced(f.rs, records, b.NI, b.data_unit);
      else
        rows_beyond_announced(f.rs, b.NI, b.data_unit);
      dropped.list(f);
    }
    // Slots past the rows kept are cut, so that ids and p stay parallel to rows.
    b.ids.resize(at(read));
    b.p.resize(at(read));
    if (read == 0) {
      short_file(f.rs, 0, "DONNEES", b.data_unit, ShortForm::OneLine);
      return 1;
    }
    b.NI = read;
    return 0;
  }
  if (read == 0) {
    short_file(f.rs, 0, "DONNEES", b.data_unit, ShortForm::OneLine);
    return 1;
  }
  if (read < b.NI)
    rows_short_of_announced(f.rs, read, b.NI, b.data_unit);
  else
    rows_beyond_announced(f.rs, b.NI, b.data_unit);
  // ITEBOU and DESBOU size their arrays and loops by NI, so it must be the number of rows really
  // read.
  b.NI = read;
  return 0;
}

// ITEBOU: the balls, the radius doubled whenever more than NMAX would be needed. False
// once the radius is no longer finite (distances that are not numbers never fit in it).
bool ITEBOU(Balls& b) {
  // Alternates two steps: a row joins the nearest centre within RAYON or opens a new class, then
  // the centres become the weighted means of their members. It ends when a pass changes no
  // assignment or after NITER + 1 passes; doubling the radius starts the count again.
  const int NI = b.NI, NJ = b.NJ;
  b.M.assign(at(b.NMAX), 0.0);
  b.c.assign(at(b.NMAX) * at(NJ), 0.0);
  b.cls.assign(at(NI), 0);
  int first = 0;  // the element whose row opens class 1
restart:
  // Centres left by an abandoned attempt need no clearing: a class's centre is copied from a row
  // when the class is opened, before a distance to it is taken.
  std::copy_n(b.row(first), NJ, b.centre(0));
  b.NCL = 1;
  int t = 0;
  for (;;) {
    int changes = 0;
    for (int i = 0; i < NI; ++i) {
      // On the first pass previous is 0, so every row counts as a change and a second pass follows
      // unless NITER is 0.
      const int previous = t > 0 ? b.cls[at(i)] : 0;
      double r = b.RAYON;
      int k_in = 0;
      bool finite = false;  // some distance to a centre is a finite number
      for (int k = 0; k < b.NCL; ++k) {
        const double d = b.distance(b.row(i), b.centre(k));
        finite = finite || std::isfinite(d);
        // r starts at the radius and shrinks to the best distance so far, so one comparison tests
        // both. With RAYON 5 and distances 4, 3, 3 the third centre wins, since an equal distance
        // goes to the later one.
        if (d <= r) {
          r = d;
          k_in = k + 1;
        }
      }
      if (k_in == 0) {
        if (b.NCL + 1 > b.NMAX) {
          // No radius holds a distance that is not a finite number: doubling would not end.
          if (!finite || !std::isfinite(2.0 * b.RAYON)) {
            b.f.line("");
            b.f.line(numeric::not_finite_line(finite ? "RAYON" : "DISTANCE"));
            return false;
          }
          b.RAYON *= 2.0;
          b.f.line("");
          b.f.line("    DOUBLEMENT DU RAYON");
          // The next attempt opens class 1 with the row after the one that found no room, going
          // back to row 0 after the last. The rows are still assigned from 0 onward.
          first = i + 1 < NI ? i + 1 : 0;
          std::fill(b.cls.begin(), b.cls.end(), 0);
          goto restart;
        }
        // The new centre counts at once, so later rows of the same pass can join it; the existing
        // centres stay fixed until the pass is over.
        ++b.NCL;
        std::copy_n(b.row(i), NJ, b.centre(b.NCL - 1));
        k_in = b.NCL;
      }
      b.cls[at(i)] = k_in;
      if (k_in != previous) ++changes;
    }
    std::fill_n(b.M.begin(), b.NCL, 0.0);
    std::fill_n(b.c.begin(), at(b.NCL) * at(NJ), 0.0);
    for (int i = 0; i < NI; ++i) {
      const int k = b.cls[at(i)] - 1;
      const double pi = b.p[at(i)], old = b.M[at(k)];
      b.M[at(k)] = old + pi;
      double* ck = b.centre(k);
      // A running mean: a member of weight 1 at 2 gives 2, then one of weight 3 at 6 gives (3 * 6
      // + 1 * 2) / 4 = 5. It needs the mass from before this member, which is why old is saved
      // first.
      for (int j = 0; j < NJ; ++j) ck[j] = (pi * b.row(i)[j] + old * ck[j]) / b.M[at(k)];
    }
    b.f.line("");
    b.f.line("");
    std::string l = " ITERATION ";
    put_i(l, t, 5);
    l += "  RAYON MAXIMAL";
    put_f(l, b.RAYON, 12, 4);
    l += "   CHANGEMENT D AFFECTATIONS ";
    put_i(l, changes, 5);
    b.f.line(l);
    ++t;
    // With NITER = 2, passes 0, 1 and 2 are made at most. Returning before the classes are
    // renumbered keeps cls in step with the masses and centres; a class emptied in the last pass
    // allowed stays, with mass 0.
    if (changes == 0 || t > b.NITER) return true;
    int kept = 0;
    for (int k = 0; k < b.NCL; ++k) {
      // Classes this light are dropped and later ones moved down. cls keeps the old numbers, so
      // members of a moved class count as changes in the next pass, which gives them the new ones.
      // Since kept does not exceed k, no centre is overwritten before it is read.
      if (b.M[at(k)] <= 1e-8) continue;
      if (kept != k) {
        b.M[at(kept)] = b.M[at(k)];
        std::copy_n(b.centre(k), NJ, b.centre(kept));
      }
      ++kept;
    }
    b.NCL = kept;
  }
}

// The power of ten of a scale: trunc(log10(v) - 3), 0 for a value with no logarithm.
int scale_power(double v) {
  // 250 gives trunc(-0.6) = 0 and prints as 250; 25000 gives 1 and, divided by 10, prints as 2500;
  // 0.05 gives -4 and prints as 500. Figures near the scale value thus fit the five-character
  // cells of the tables.
  if (!(v > 0.0) || !std::isfinite(v)) return 0;
  return static_cast<int>(std::trunc(std::log10(v) - 3.0));
}

// DESBOU: the description of the balls and the output files. Returns false after the
// message of a file that could not be closed.
bool DESBOU(Balls& b) {
  const Frame& f = b.f;
  const int NI = b.NI, NJ = b.NJ, NCL = b.NCL;
  std::vector<int> size(at(NCL), 0);
  std::vector<double> R(at(NCL), 0.0), W(at(NCL), 0.0), B(at(NCL), 0.0), g(at(NJ), 0.0);
  for (int i = 0; i < NI; ++i) {
    const int k = b.cls[at(i)] - 1;
    ++size[at(k)];
    // The distance is to the final mean, not to the centre used for the assignment, so a printed
    // radius may exceed RAYON. W sums weight times squared distance: weight 0.5 at distance 2 adds
    // 2.
    const double d = b.distance(b.row(i), b.centre(k));
    R[at(k)] = std::max(R[at(k)], d);
    W[at(k)] += b.p[at(i)] * d * d;
  }
  double Mt = 0.0;
  for (int k = 0; k < NCL; ++k) {
    const double old = Mt;
    Mt += b.M[at(k)];
    // g is the mean of the centres weighted by mass, which is the centre of the whole cloud. The
    // test matters when the first classes are empty and Mt is still 0.
    if (Mt > 0.0)
      for (int j = 0; j < NJ; ++j) g[at(j)] = (b.M[at(k)] * b.centre(k)[j] + old * g[at(j)]) / Mt;
  }
  double INTER = 0.0, INTRA = 0.0;
  for (int k = 0; k < NCL; ++k) {
    double s = 0.0;
    // As the centres are weighted means of their members, INTER and INTRA add up to the inertia of
    // the cloud around g, which is how the total is printed.
    for (int j = 0; j < NJ; ++j) s += b.term(j, b.centre(k)[j] - g[at(j)]);
    B[at(k)] = b.M[at(k)] * s;
    INTER += B[at(k)];
    INTRA += W[at(k)];
  }
  double G = 0.0;
  for (int j = 0; j < NJ; ++j) G = std::max(G, std::fabs(b.centre(0)[j]));
  // The radii share one factor, C1, taken from the final RAYON, and the coordinates another, C2,
  // taken from class 1's centre, so that figures can be compared across the blocks.
  const int P1 = scale_power(b.RAYON), P2 = scale_power(G);
  const double C1 = std::pow(10.0, -P1), C2 = std::pow(10.0, -P2);

  const std::string frame_line = std::string(12, ' ') + std::string(40, '+');
  f.line(std::string(1, f.rs.unites.CSAUT));
  f.line(frame_line);
  f.line("            +    DESCRIPTION  DU  NUAGE            +");
  f.line(frame_line);
  std::string l = "          INDIVIDUS  ";
  put_i(l, NI, 8);
  f.line(l);
  l = "          VARIABLES  ";
  put_i(l, NJ, 8);
  f.line(l);
  l = "          INERTIE TOTALE";
  put_f(l, INTER + INTRA, 30, 5);
  f.line(l);
  f.line("");
  f.line("");
  f.line(frame_line);
  f.line("            + DESCRIPTION DE LA CLASSIFICATION     +");
  f.line(frame_line);
  l = "          NOMBRE DE CLASSES";
  put_i(l, NCL, 8);
  f.line(l);
  l = "          INERTIE INTERCLASSES";
  put_f(l, INTER, 30, 5);
  f.line(l);
  l = "          INERTIE INTRACLASSES";
  put_f(l, INTRA, 30, 5);
  f.line(l);
  f.line("");
  f.line("");
  f.line(frame_line);
  l = "            +    DESCRIPTION DES CLASSES           +  C1=10**(";
  listing::put_exponent(l, -P1, 3);
  l += ")  C2=10**(";
  listing::put_exponent(l, -P2, 3);
  l += ")";
  f.line(l);
  f.line(frame_line);

  const int block = b.narrow() ? 10 : 19;
  for (int k1 = 0; k1 < NCL; k1 += block) {
    const int k2 = std::min(NCL, k1 + block);
    f.line("");
    f.line("");
    l = "        CLASSE ";
    for (int k = k1; k < k2; ++k) {
      put_i(l, k + 1, 4);
      l += "  ";
    }
    f.line(l);
    // The label and its bar take 15 characters and a class 6, so 10 classes need 75 dashes and 19
    // need 129, after a leading blank.
    const std::string sep = " " + std::string(at(15 + 6 * (k2 - k1)), '-');
    f.line(sep);
    // Prints one line of the block. v must add five characters per class for the bars to line up
    // with the separator.
    auto row = [&](std::string_view label, const std::function<void(std::string&, int)>& v) {
      std::string r = " ";
      r += label;
      r += "!";
      for (int k = k1; k < k2; ++k) {
        v(r, k);
        r += "!";
      }
      f.line(r);
    };
    row(" EFFECTIF     ", [&](std::string& r, int k) { put_i(r, size[at(k)], 5); });
    row(" RAYON*C1     ", [&](std::string& r, int k) { put_i(r, trunc_ll(R[at(k)] * C1), 5); });
    // The mass is printed in thousandths, cut and not rounded: 0.1239 gives 123.
    row("   POIDS      ", [&](std::string& r, int k) { put_i(r, trunc_ll(1000 * b.M[at(k)]), 5); });
    // A part of no more than 1e-8 of the total inertia has no shares to print, in any units.
    row("  %INTER      ", [&](std::string& r, int k) {
      // The comparison also holds when both inertias are 0, which keeps 0 / 0 out of the table.
      put_f(r, INTER <= 1e-8 * (INTER + INTRA) ? 0.0 : 100 * B[at(k)] / INTER, 5, 1);
    });
    row("  %INTRA      ", [&](std::string& r, int k) {
      put_f(r, INTRA <= 1e-8 * (INTER + INTRA) ? 0.0 : 100 * W[at(k)] / INTRA, 5, 1);
    });
    f.line(sep);
    // The centres' columns under their heads: the whole cloud's, then each class's.
    l = " VAR *C2 !NUAGE!";
    for (int k = k1; k < k2; ++k) {
      put_i(l, k + 1, 5);
      l += "!";
    }
    f.line(l);
    for (int j = 0; j < NJ; ++j) {
      std::string r = " ";
      put_a(r, b.names[at(j)], 4);
      r += "*C2 !";
      put_i(r, trunc_ll(g[at(j)] * C2), 5);
      r += "!";
      for (int k = k1; k < k2; ++k) {
        put_i(r, trunc_ll(b.centre(k)[j] * C2), 5);
        r += "!";
      }
      f.line(r);
    }
    f.line(sep);
  }

  // STAF 0 only lists the members, 1 lists them and stores the partition, 2 only stores it.
  if (b.STAF != 2) {
    const std::string sep = " " + std::string(at(15 + 6 * (b.narrow() ? 9 : 18)), '-');
    const int per = b.narrow() ? 10 : 20;
    f.line(sep);
    for (int k = 0; k < NCL; ++k) {
      l = " CLASSE NUMERO";
      put_i(l, k + 1, 3);
      l += "    ";
      int n = 0;
      for (int i = 0; i < NI; ++i) {
        if (b.cls[at(i)] != k + 1) continue;
        // The line is broken before an identifier is added, so a class that exactly fills its
        // lines leaves no blank one behind. The 21 blanks match the width of the class heading, 14
        // + 3 + 4.
        if (n > 0 && n % per == 0) {
          f.line(l);
          l = std::string(21, ' ');
        }
        l += " ";
        put_a(l, b.ids[at(i)], 4);
        ++n;
      }
      f.line(l);
    }
    f.line(sep);
  }

  if (b.part_unit > 0 || b.centre_unit > 0) {
    f.line("");
    f.line("");
    f.line("");
    f.line(" FICHIER(S) DE SORTIE :");
  }
  if (b.part_unit > 0) {
    f.line("");
    l = " LES AFFECTATIONS DES";
    put_i(l, NI, 6);
    l += " OBSERVATIONS SONT STOCKEES SUR L'UNITE";
    put_i(l, b.part_unit, 3);
    f.line(l);
    std::vector<std::string> ids(b.ids.begin(), b.ids.begin() + NI);
    std::vector<int> classes(b.cls.begin(), b.cls.begin() + NI);
    if (write_partition_file(f.rs, ids, classes, 1, b.part_unit) != 0) {
      close_failure(f, "PARTITIONS", b.part_unit);
      return false;
    }
  }
  if (b.centre_unit > 0) {
    f.line("");
    l = " POUR LES";
    put_i(l, NCL, 5);
    l += " CLASSES, LES POIDS ET LES";
    put_i(l, NJ, 4);
    l += " COORDONNEES DES CENTRES ";
    f.line(l);
    l = " DE GRAVITE DES CLASSES SONT STOCKEES SUR L'UNITE";
    put_i(l, b.centre_unit, 3);
    f.line(l);
    std::string fmt;
    FMTST7(f.rs, "FACT", fmt);
    std::vector<double> x(at(NJ));
    for (int k = 0; k < NCL; ++k) {
      std::string id;
      put_i(id, k + 1, 4);
      std::copy_n(b.centre(k), NJ, x.begin());
      // Centres go out in the form of the data. For factors the mass fills both the inertia and
      // the weight of the record. For correspondences the profile times the mass gives back a
      // table row: mass 0.2 and profile 0.5, 0.5 give 0.1, 0.1, which sum to the mass. For IOPT 3
      // the means are written unchanged.
      if (b.IOPT == 1) {
        ECRFAC(f.rs, id, b.M[at(k)], b.M[at(k)], x, NJ, b.centre_unit, fmt);
        continue;
      }
      if (b.IOPT != 3)
        for (double& v : x) v *= b.M[at(k)];
      ECRLAF(f.rs, id, x, NJ, b.centre_unit, fmt);
    }
    // A write can fail as late as the close, so the result is checked before success is reported.
    int ier = 0;
    DEFUNI(f.rs, "ECRI", "FERM", b.centre_unit, 2, ier);
    if (ier != 0) {
      close_failure(f, "CENTRES", b.centre_unit);
      return false;
    }
  }
  return true;
}

// The parameters of the first card are checked before a file is opened, and the output files are
// opened before the data are read, so a run that cannot store its results stops early.
// Next::Return follows a failed opening, with status set by DEFUNI.
Next run(Balls& b, int& MEMOIR, int& status, Words& need) {
  Frame& f = b.f;
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  b.NI = v.get<"NI">();
  b.NJ = v.get<"NJ">();
  b.NFSTOC = v.get_or<"NFSTOC">(v.get<"NJ">());
  b.stored = stored_factors(v.get<"NFSTOC">(), b.NFSTOC);
  b.IOPT = v.get<"IOPT">();
  b.NITER = v.get<"NITER">();
  b.NMAX = v.get<"NMAX">();
  b.LECIJ = v.get_or<"LECIJ">(1);
  b.STAF = v.get<"STAF">();
  b.STCO = v.get<"STCO">();
  if (b.NI < 1) {
    invalid_value(f, "NI", b.NI);
    return Next::Error;
  }
  if (b.NJ < 1) {
    invalid_value(f, "NJ", b.NJ);
    return Next::Error;
  }
  if (b.NFSTOC < b.NJ) {
    invalid_value(f, "NFSTOC", b.NFSTOC);
    f.free_line({"NFSTOC DOIT ETRE AU MOINS EGAL A NJ=", b.NJ});
    return Next::Error;
  }
  // No first class can be opened without room for one.
  if (b.NMAX < 1) {
    invalid_value(f, "NMAX", b.NMAX);
    return Next::Error;
  }
  if (b.LECIJ < 1 || b.LECIJ > 3) {
    invalid_value(f, "LECIJ", b.LECIJ);
    return Next::Error;
  }
  // A negative count becomes 0, which still makes one pass.
  if (b.NITER < 0) b.NITER = 0;
  // LECIJ 2 takes the data from the run's own input unit, so no file is opened for them; 1 and 3
  // differ in the mode given to DEFUNI.
  if (b.LECIJ == 2) {
    b.data_unit = f.rs.unites.IENTR;
  } else {
    DEFUNI(f.rs, b.LECIJ == 3 ? "LBIN" : "LECT", "OUVE", b.data_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  if (b.STAF > 0) {
    DEFUNI(f.rs, "ECRI", "OUVE", b.part_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  if (b.STCO > 0) {
    DEFUNI(f.rs, "ECRI", "OUVE", b.centre_unit, 2, status);
    if (status != 0) return Next::Return;
  }
  const Words NI = b.NI, NJ = b.NJ, NMAX = b.NMAX;
  // For NI = 100, NJ = 5, NMAX = 10 and NFSTOC = 5 this is 600 + 40 + 70 + 5 = 715 words. The
  // copies in Words keep the products out of int.
  need = Words(6) * NI + Words(4) * NMAX + (NMAX + 4) * NJ + b.NFSTOC;
  const Next n = program::check_memory(f, need, MEMOIR);
  if (n != Next::Go) return n;
  cards::Keywords<CLASSE_LABEL, double> r;
  // CLASSE is asked for after the memory check and before LECBOU asks for LISTE; moving either
  // call changes the order in which the cards are read.
  if (program::read_keywords<PROGRAM>(f, "8F10", CARD_CLASSE, r) != 0) return Next::Error;
  b.RAYON = r.get<"RAYON">();
  // A radius of 0 or below never grows by doubling: the construction would not end.
  if (!(b.RAYON > 0.0) || !std::isfinite(b.RAYON)) {
    f.free_line({"VALEUR INVALIDE OU ABSENTE RAYON=", b.RAYON});
    return Next::Error;
  }
  if (LECBOU(b) != 0) return Next::Error;
  if (!ITEBOU(b)) return Next::Error;
  return DESBOU(b) ? Next::Go : Next::Error;
}

}  // namespace

}  // namespace classification

void BOULOP(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  program::run_program(
      rs, PROGRAM_CODE, {program::SYSTEM_LINE, "", " BOULES OPTIMISEES (BOULOP)", ""}, MEMOIR,
      [&](Frame& f, Words& need) {
        // Building the state inside the call gives each call empty tables and units at 0. run is
        // wrapped in guarded here, which goes with the Guard::Own passed below.
        Balls b(f);
        return program::guarded(f, [&] { return run(b, MEMOIR, status, need); });
      },
      program::Guard::Own);
}
