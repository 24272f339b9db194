/*
 * Carries out a stepwise discriminant analysis of several groups on records read in sequence from
 * a scratch file, and lists it. MOYECT comes first: it reads the base sample and leaves the means
 * and covariances that PASDIS works from. At each step PASDIS adds one variable, borders the
 * inverse of the total covariance and has CLAECH count the assignments to the nearest group mean.
 * Results are listed when the base percentage falls, and again at the end. The file holds base,
 * then test, then anonymous rows, so each routine depends on where the previous one left the
 * reading position.
 */
#include "analyses/discriminant/several_group.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analyses/discriminant/frame.h"
#include "analyses/discriminant/matrix.h"
#include "numeric/nearest_group.h"
#include "listing/diagon.h"
#include "listing/listing_util.h"
#include "runtime/format.h"
#include "runtime/threads.h"
#include "state/run_state.h"

using namespace listing;

namespace discriminant {

using program::Next;
using program::put_a;
using program::put_i;

namespace {

using listing::at;
std::string blanks(int n) { return std::string(at(n), ' '); }
std::string stars(int n) { return std::string(at(n), '*'); }
// Matrices are stored by columns: element (i, j) lies at i + ld * j. The covariances of all
// variables have ld = NV and the matrices of a step have ld = NPAS whatever K is, so mixing the
// two reads wrong cells without any error.
size_t ix(int i, int j, int ld) { return at(i) + at(ld) * at(j); }

// The code table of the discriminant plot.
constexpr std::string_view CODES = "KLMNOPQRSTUVWXYZ+-.:1234567890ABCDEFGHIJ";

// A pair of an assignment listing: the distance and the group's number.
void put_pair(std::string& l, double d, int h) {
  // A pair takes 8 + 2 + 2 + 2 = 14 characters. After the 30 characters that head a line, seven
  // pairs end at column 128 and three at column 72.
  put_f(l, d, 8, 3);
  l += " (";
  put_i(l, h, 2);
  l += ") ";
}

}  // namespace

SeveralGroupEngine::SeveralGroupEngine(program::Frame& f, program::ScratchFile& file,
                                       SeveralGroupMember member, SeveralGroupInput& in)
    : f_(f), file_(file), member_(member), in_(in) {
  X_.assign(at(in_.NV), 0.0);
  D_.assign(at(in_.NG), 0.0);
  // With factors, each record carries two numbers ahead of the variables; they are read into this
  // buffer and not used here. Its size has to match the record layout, or X_ would be filled from
  // the wrong place.
  skipped_.assign(member_.factors ? 2 : 0, 0.0);
}

// A listing width of 80 selects the narrow layouts: fewer columns per block in the tables and a
// smaller plot.
bool SeveralGroupEngine::narrow() const { return f_.rs.unites.LARGIM == 80; }

bool SeveralGroupEngine::read(std::string& ident) {
  // The outcome of the read goes through check_io, which is why callers ignore the returned value.
  // X_ is overwritten by each record, so a row that is needed later must be copied first.
  program::check_io(f_.rs, file_, file_.read(ident, skipped_, X_));
  return true;
}

void SeveralGroupEngine::rewind() { discriminant::rewind(f_, file_); }

// ---- Means and covariances ----------------------------------------------------------------

Next SeveralGroupEngine::MOYECT() {
  // Row NG of XMOY, after the NG group rows, holds the mean of the whole base sample. NOMG
  // likewise needs NG + 1 names, the last one heading that column.
  const int NV = in_.NV, NG = in_.NG, NG1 = NG + 1;
  if (member_.factors) {
    // Factors have no names of their own, so labels of four characters are made from their rank:
    // "F1  " for the first, "F12 " for the twelfth.
    in_.NOMV.assign(at(NV), "");
    for (int j = 0; j < NV; ++j) {
      std::string l = "F";
      put_i(l, j + 1, j + 1 <= 9 ? 1 : 2);
      l.resize(4, ' ');
      in_.NOMV[at(j)] = l;
    }
  }
  res_.XMOY.assign(at(NG1) * at(NV), 0.0);
  std::vector<double> SD(at(NG) * at(NV), 0.0), sum(at(NV), 0.0);
  COVT_.assign(at(NV) * at(NV), 0.0);
  COVB_.assign(at(NV) * at(NV), 0.0);
  // Sums are taken about the first base row, which leaves the moments exact while it keeps
  // large common values out of the squares.
  std::vector<double> origin(at(NV), 0.0), y(at(NV));
  std::string ident;
  bool first = true;
  for (int g = 0; g < NG; ++g) {
    std::vector<double> gs(at(NV), 0.0), gq(at(NV), 0.0);
    for (int i = 0; i < in_.NB[at(g)]; ++i) {
      read(ident);
      if (first) {
        // The origin is fixed once for all groups. A separate origin for each group would make the
        // sums impossible to add up into the total moments.
        origin = X_;
        first = false;
      }
      for (int j = 0; j < NV; ++j) y[at(j)] = X_[at(j)] - origin[at(j)];
      for (int j = 0; j < NV; ++j) {
        const double yj = y[at(j)];
        gs[at(j)] += yj;
        gq[at(j)] += yj * yj;
        double* col = COVT_.data() + at(j) * at(NV);
        // Just the part with l >= j is accumulated, which halves the work; the symmetric half is
        // filled in when the covariances are completed at the end.
        for (int l = j; l < NV; ++l) col[at(l)] += yj * y[at(l)];
      }
    }
    // The divisor is the group's own count, so each group must have at least one base row.
    const double n = in_.NB[at(g)];
    for (int j = 0; j < NV; ++j) {
      const double m = gs[at(j)] / n;
      sum[at(j)] += gs[at(j)];
      xmoy(g, j) = origin[at(j)] + m;
      // Variance is the mean square less the square of the mean, with divisor n and not n - 1. For
      // the values 5, 7, 9 about origin 5, the shifted values 0, 2, 4 give m = 2 and v = 20 / 3 -
      // 4 = 2.667, and the listed mean is 5 + 2 = 7.
      double v = gq[at(j)] / n - m * m;
      if (v > 0.0) v = std::sqrt(v);
      SD[at(g) + at(NG) * at(j)] = v;
    }
  }
  // The file goes back to the first base row here, so that the next reader starts from a known
  // position.
  rewind();
  for (int j = 0; j < NV; ++j) xmoy(NG, j) = origin[at(j)] + sum[at(j)] / in_.NIB;

  // The tables of means and of standard deviations, in blocks of groups.
  const int NCOL = narrow() ? 4 : 8;
  auto table = [&](bool means) {
    // A table of far units (in km, x1e-60) is listed times a power of ten, said below it.
    discriminant::ValueRange range;
    // The range covers the whole table before any block is written, so a single power of ten
    // serves all its blocks and the one line below them is enough.
    for (int j = 0; j < NV; ++j)
      for (int g = 0; g < (means ? NG1 : NG); ++g)
        range.add(means ? xmoy(g, j) : SD[at(g) + at(NG) * at(j)]);
    const int power = discriminant::listing_power(range, 10, 4);
    // Rounded up division: 9 groups in blocks of 8 give (9 - 1) / 8 + 1 = 2 blocks, while 8 groups
    // give 1. The overall mean is repeated at the right of each block of means.
    const int blocks = (NG - 1) / NCOL + 1;
    for (int b = 0; b < blocks; ++b) {
      const int u = b * NCOL, w = std::min((b + 1) * NCOL, NG);
      if (b > 0) blank_lines(f_, 3);
      f_.line("");
      std::string l = " VARIABLE" + blanks(9);
      for (int g = u; g < w; ++g) {
        if (g > u) l += blanks(8);
        put_a(l, in_.NOMG[at(g)], 4);
      }
      if (means) {
        l += blanks(8);
        put_a(l, in_.NOMG[at(NG)], 4);
      }
      f_.line(l);
      for (int j = 0; j < NV; ++j) {
        l = blanks(3);
        put_a(l, in_.NOMV[at(j)], 4);
        l += blanks(7);
        for (int g = u; g < w; ++g) {
          if (g > u) l += blanks(2);
          put_f(l, listing::times_power(means ? xmoy(g, j) : SD[at(g) + at(NG) * at(j)], power), 10,
                4);
        }
        if (means) {
          l += blanks(2);
          put_f(l, listing::times_power(xmoy(NG, j), power), 10, 4);
        }
        f_.line(l);
      }
    }
    if (power != 0) f_.line("");
    discriminant::scale_line(f_, power, "TOUTES LES VALEURS SONT MULTIPLIEES");
  };
  f_.line(std::string(1, f_.rs.unites.CSAUT) + "TABLEAU DES MOYENNES");
  f_.line("");
  table(true);
  blank_lines(f_, member_.factors ? 2 : 3);
  f_.line(" TABLEAU DES ECART-TYPES");
  f_.line("");
  table(false);

  for (int j = 0; j < NV; ++j) {
    // A variable that is constant within each group stops the analysis, even if its mean differs
    // between groups. The test comes after both tables, so the listing already shows which
    // variable is at fault.
    bool spread = SD[at(NG) * at(j)] > 0.0;
    for (int g = 1; g < NG && !spread; ++g) spread = SD[at(g) + at(NG) * at(j)] != 0.0;
    if (!spread) {
      f_.line(" IL Y A AU MOINS UNE VARIABLE D'ECART-TYPE");
      f_.line(" NUL POUR LA TOTALITE DES INDIVIDUS : STOP");
      return Next::Error;
    }
  }
  for (int j = 0; j < NV; ++j) {
    // The moments were taken about the origin, so the correction must use the overall mean
    // measured from that same origin, not the mean itself.
    const double dj = xmoy(NG, j) - origin[at(j)];
    for (int l = j; l < NV; ++l) {
      const double dl = xmoy(NG, l) - origin[at(l)];
      const double t = COVT_[ix(l, j, NV)] / in_.NIB - dj * dl;
      double b = 0.0;
      // Between-group covariance: products of the deviations of the group means, weighted by group
      // size. The within-group part is total less between and is not formed, since the steps work
      // with the total and between matrices.
      for (int g = 0; g < NG; ++g)
        b += (xmoy(g, l) - xmoy(NG, l)) * ((xmoy(g, j) - xmoy(NG, j)) * in_.NB[at(g)]);
      b /= in_.NIB;
      COVT_[ix(l, j, NV)] = COVT_[ix(j, l, NV)] = t;
      COVB_[ix(l, j, NV)] = COVB_[ix(j, l, NV)] = b;
    }
  }
  return Next::Go;
}

// ---- Assignment ---------------------------------------------------------------------------

int SeveralGroupEngine::assign(int K, const std::vector<double>& tinv) {
  const int P = in_.NPAS;
  // The work vectors are kept per thread, so that one call per individual does not allocate memory
  // each time. Both are reset to K zeros at each call, as K changes from step to step.
  thread_local rt::ThreadKept<std::vector<double>> diff_kept, y_kept;
  std::vector<double>& diff = diff_kept.get();
  std::vector<double>& y = y_kept.get();
  diff.assign(at(K), 0.0);
  y.assign(at(K), 0.0);
  int best = 0;
  for (int h = 0; h < in_.NG; ++h) {
    // Position p in the step matrices stands for the p-th variable entered, not for column p of
    // the record; entered(p) translates between the two for both X_ and the means.
    for (int p = 0; p < K; ++p) diff[at(p)] = X_[at(entered(p))] - xmoy(h, entered(p));
    double d = 0.0;
    for (int i = 0; i < K; ++i) {
      double s = 0.0;
      // The distance is the quadratic form diff' * TINV * diff, with the inverse of the total
      // covariance. With K = 1, variance 4 and a deviation of 3, it is 3 * 0.25 * 3 = 2.25; no
      // square root is taken.
      for (int p = 0; p < K; ++p) s += diff[at(p)] * tinv[ix(p, i, P)];
      d += s * diff[at(i)];
    }
    D_[at(h)] = d;
    // The strict comparison leaves a tie with the group of lower number. D_ keeps the distances to
    // all groups after the return, and distance_line lists them from there.
    if (d < D_[at(best)]) best = h;
  }
  return best;
}

// CLAECH: assigns the next records of the base sample (or of the test sample) at step K and
// counts them by origin and assigned group. The rows are read from the scratch file in chunks
// of at most kHeldBytes; where both samples fit in one, they are read at the first step only
// and kept for the later ones.
void SeveralGroupEngine::CLAECH(int K, bool test, std::vector<int>& CL,
                                const std::vector<double>& tinv) {
  // The counts are cleared once per call and not per chunk, because each chunk adds its own counts
  // to the same table.
  std::fill(CL.begin(), CL.end(), 0);
  const int NG = in_.NG;
  std::vector<int> vars(at(K));
  std::vector<double> means(at(NG) * at(K));
  for (int p = 0; p < K; ++p) {
    // The entered columns and their group means are gathered in order of entry, the order that the
    // rows and columns of tinv follow. Held rows keep all NV variables, so later steps can pick
    // other columns from them.
    vars[at(p)] = entered(p);
    for (int h = 0; h < NG; ++h) means[ix(h, p, NG)] = xmoy(h, vars[at(p)]);
  }
  numeric::RowPanels& rows = test ? test_rows_ : base_rows_;
  const auto count = [&] {
    numeric::count_nearest(rows, K, NG, vars, means, tinv.data(), in_.NPAS, CL);
  };
  // Once the rows are held, nothing is read from the file: just the variables, means and inverse
  // have changed since the previous step.
  if (held_) {
    count();
    return;
  }
  // Reading starts at the current position of the file. The base call therefore needs a rewind
  // before it, and the test call must follow the base call directly.
  const std::vector<int>& NS = test ? in_.NT : in_.NB;
  rows.reset(in_.NV);
  std::size_t total = 0;
  for (int g = 0; g < NG; ++g) total += at(NS[at(g)]);
  rows.reserve(std::min(total, chunk_rows_));
  std::string ident;
  for (int g = 0; g < NG; ++g) {
    for (int i = 0; i < NS[at(g)]; ++i) {
      read(ident);
      rows.add(X_, g);
      // A full chunk is counted and emptied. When both samples are held, chunk_rows_ is SIZE_MAX,
      // so this does not happen and the rows remain in place for later steps.
      if (rows.rows == chunk_rows_) {
        count();
        rows.reset(in_.NV);
      }
    }
  }
  // Counts the last, partly filled chunk, or the entire sample when it is held.
  count();
}

// ---- Steps --------------------------------------------------------------------------------

void SeveralGroupEngine::PASDIS() {
  const int NV = in_.NV, P = in_.NPAS, NG = in_.NG;
  const size_t PP = at(P) * at(P);
  IORD_.resize(at(NV));
  // IORD_ starts as the natural order. At later steps its front part lists the candidates left and
  // its tail the variables entered, the latest one nearest the front.
  for (int j = 0; j < NV; ++j) IORD_[at(j)] = j;
  // TINV_ receives the inverse of the current step and TINVP_ keeps that of the last completed
  // step. A step that fails or lowers the percentage can thus be listed from the earlier inverse
  // without computing it again.
  TINV_.assign(PP, 0.0);
  TINVP_.assign(PP, 0.0);
  BS_.assign(PP, 0.0);
  TS_.assign(PP, 0.0);
  CLB_.assign(at(NG) * at(NG), 0);
  CLT_.assign(at(NG) * at(NG), 0);
  std::vector<double> BV(at(P) + 1, 0.0), W1(at(P) + 1, 0.0), W2(at(P) + 1, 0.0);
  res_.IENT.assign(at(P), -1);
  // The samples assigned at every step stay in memory where they fit in kHeldBytes.
  const std::size_t row_bytes = at(NV) * sizeof(double);
  const bool hold = (at(in_.NIB) + at(in_.NIT)) * row_bytes <= kHeldBytes;
  held_ = false;
  // Without holding, a chunk is a whole number of panels and at least one, so that even very long
  // rows make progress. Rounding down keeps the chunk within kHeldBytes, except where one panel
  // alone exceeds it.
  chunk_rows_ =
      hold ? SIZE_MAX
           : std::max<std::size_t>(kHeldBytes / row_bytes / numeric::RowPanels::kPanelRows, 1) *
                 numeric::RowPanels::kPanelRows;
  double PC = 0.0;
  int done = 0;  // the last step completed
  for (int K = 1; K <= P; ++K) {
    const double PCPREV = PC;
    int IBEST = -1;
    bool found = true;
    if (K == NV) {
      // One candidate is left at the last possible step, and it stands at the front of IORD_, so
      // there is nothing to compare.
      IBEST = IORD_[0];
    } else {
      found = INVSUB({.NCAND = NV - K + 1, .K = K, .NV = NV, .NPAS = P}, IBEST, IORD_, BV.data(),
                     COVT_.data(), TINV_.data(), TINVP_.data(), COVB_.data(), BS_.data(), W1.data(),
                     W2.data());
    }
    const int v = IBEST;
    if (found) {
      const double Dv = COVT_[ix(v, v, NV)];
      if (K == 1) {
        // The first inverse is simply 1 / variance, and the pivot is checked before dividing so
        // that a variance too small to use ends the steps.
        found = usable_pivot(Dv, Dv);
        if (found) TINV_[0] = 1.0 / Dv;
        TS_[0] = Dv;
        BS_[0] = COVB_[ix(v, v, NV)];
      } else {
        for (int p = 0; p < K - 1; ++p) {
          const int u = entered(p);
          // The covariances of the new variable with those already entered make up the border.
          // They fill row and column K - 1 of TS_ and BS_, whose leading blocks stay as the
          // earlier steps built them.
          BV[at(p)] = COVT_[ix(u, v, NV)];
          TS_[ix(K - 1, p, P)] = COVT_[ix(u, v, NV)];
          TS_[ix(p, K - 1, P)] = COVT_[ix(v, u, NV)];
          BS_[ix(K - 1, p, P)] = COVB_[ix(u, v, NV)];
          BS_[ix(p, K - 1, P)] = COVB_[ix(v, u, NV)];
        }
        TS_[ix(K - 1, K - 1, P)] = Dv;
        BS_[ix(K - 1, K - 1, P)] = COVB_[ix(v, v, NV)];
        // INVBOR extends the inverse of order K - 1 held in TINVP_ to order K. Its pivot is judged
        // against the variable's own variance: what remains after the entered variables are
        // accounted for has to be a usable share of it.
        found = usable_pivot(
            INVBOR(K - 1, P, Dv, BV.data(), TINV_.data(), TINVP_.data(), W2.data()), Dv);
      }
    }
    if (!found) {
      // Every remaining variable is, within rounding, a combination of those entered: no
      // step can be added, and the results are those of the last step made.
      blank_lines(f_, 2);
      std::string l = " AUCUNE VARIABLE NE PEUT ENTRER AU PAS";
      put_i(l, K, 4);
      l += " : LES VARIABLES RESTANTES SONT COMBINAISONS LINEAIRES";
      f_.line(l);
      f_.line(" DES VARIABLES ENTREES - FIN DES PAS");
      blank_lines(f_, 2);
      break;
    }
    // IBEST joins the entered variables at the end of IORD.
    const auto pos = std::find(IORD_.begin(), IORD_.end(), IBEST) - IORD_.begin();
    for (long L = static_cast<long>(pos); L < NV - K; ++L) IORD_[at(L)] = IORD_[at(L + 1)];
    IORD_[at(NV - K)] = IBEST;

    rewind();
    // The base sample is assigned first, since its percentage governs the course of the steps; the
    // test sample is counted for the listing alone.
    CLAECH(K, false, CLB_, TINV_);
    double diag = 0.0;
    for (int g = 0; g < NG; ++g) diag += CLB_[at(g) + at(NG) * at(g)];
    PC = diag * 100.0 / in_.NIB;
    if (in_.NIT != 0) CLAECH(K, true, CLT_, TINV_);
    // Set after both samples have been read at the first step. Setting it earlier would make the
    // test call count rows that were not yet loaded.
    held_ = held_ || hold;
    // A fall calls for the full results of the previous step, but does not end the steps. At the
    // first step PCPREV is 0, so the branch is not taken and KS is at least 1.
    if (PC < PCPREV) {
      const int KS = K - 1;
      blank_lines(f_, 2);
      f_.line(" LE POURCENTAGE DE L'ECHANTILLON DE BASE DECROIT AU PAS SUIVANT");
      blank_lines(f_, 2);
      // AFDPAS destroys its matrices, while later steps still build on BS_ and TS_; the previous
      // step's blocks are therefore passed as copies.
      std::vector<double> BSC(PP, 0.0), TSC(PP, 0.0);
      for (int j = 0; j < KS; ++j)
        for (int i = 0; i < KS; ++i) {
          BSC[ix(i, j, P)] = BS_[ix(i, j, P)];
          TSC[ix(i, j, P)] = TS_[ix(i, j, P)];
        }
      // TINVP_ still holds the inverse of step K - 1 here, which is why this call must stay ahead
      // of the copy from TINV_ below.
      results(KS, TINVP_, BSC, TSC);
    }
    for (int j = 0; j < K; ++j)
      for (int i = 0; i < K; ++i) TINVP_[ix(i, j, P)] = TINV_[ix(i, j, P)];
    res_.IENT[at(K - 1)] = IBEST;
    done = K;
    step_listing(K, PC);
    // With the whole base sample well classified, no further variable can raise the percentage.
    if (PC >= 100.0) break;
  }
  res_.K = done;
  res_.TINVP.assign(PP, 0.0);
  for (int j = 0; j < done; ++j)
    for (int i = 0; i < done; ++i) res_.TINVP[ix(i, j, P)] = TINVP_[ix(i, j, P)];
  // BS_ and TS_ are passed directly, as nothing uses their contents afterwards. If the last
  // attempt failed, they may contain one extra row and column, which stay outside the leading
  // block of order done.
  if (done > 0) results(done, TINVP_, BS_, TS_);
}

// The complete results of step K: the assignments of the base sample, the factorial
// discriminant analysis, then those of the test and anonymous samples.
void SeveralGroupEngine::results(int K, const std::vector<double>& tinv, std::vector<double>& bs,
                                 std::vector<double>& ts) {
  // AFFDIS and AFDPAS each read the base sample from its start, and AFDPAS rewinds by itself. Its
  // pass ends on the first test row, where the next AFFDIS begins; AFFANO then goes on from the
  // first anonymous row.
  rewind();
  AFFDIS(K, false, in_.NB, tinv);
  AFDPAS(K, bs, ts);
  if (in_.NIT != 0) {
    separator();
    AFFDIS(K, true, in_.NT, tinv);
  }
  if (in_.NIA != 0) {
    separator();
    AFFANO(K, tinv);
  }
  rewind();
}

void SeveralGroupEngine::separator() {
  blank_lines(f_, 3);
  f_.line(stars(60));
  blank_lines(f_, 3);
}

void SeveralGroupEngine::step_listing(int K, double PC) {
  f_.line("");
  f_.line(" " + stars(78));
  f_.line("");
  std::string l = " PAS NUMERO ";
  put_i(l, K, 4);
  f_.line(l);
  blank_lines(f_, 2);
  // The entered variables: a first line of 10 (8) labels, then, after two empty lines,
  // lines of 10 (8) more under 24 blanks.
  const int per = narrow() ? 8 : 10;
  f_.line("");
  l = " VARIABLES ENTREES :    ";
  int p = 0;
  for (; p < std::min(K, per); ++p) put_name(l, in_.NOMV[at(res_.IENT[at(p)])], 6);
  f_.line(l);
  // On a wide listing, K = 12 gives ten labels on the first line and two on the next. K = 10 fills
  // the first line exactly and leaves just the empty lines that would come before a second.
  if (K >= per) {
    blank_lines(f_, 2);
    if (K == per) f_.line("");
    while (p < K) {
      l = blanks(24);
      for (int q = 0; q < per && p < K; ++q, ++p) put_name(l, in_.NOMV[at(res_.IENT[at(p)])], 6);
      f_.line(l);
    }
  }
  classification_table(true, CLB_, PC);
  if (in_.NIT != 0) {
    double diag = 0.0;
    for (int g = 0; g < in_.NG; ++g) diag += CLT_[at(g) + at(in_.NG) * at(g)];
    classification_table(false, CLT_, diag * 100.0 / in_.NIT);
  }
}

void SeveralGroupEngine::classification_table(bool base, const std::vector<int>& CL, double pct) {
  // Rows are groups of origin and columns are assigned groups, so the well classified individuals
  // are on the diagonal. On a wide listing, 12 groups take a block of 10 columns and one of 2,
  // each with all the rows.
  const int NG = in_.NG;
  const int NC = narrow() ? 7 : 10;
  blank_lines(f_, 2);
  if (base) {
    f_.line(blanks(10) + " TABLEAU DE CLASSEMENT DE L'ECHANTILLON DE BASE");
    f_.line(blanks(11) + stars(46));
  } else {
    f_.line(blanks(10) + " TABLEAU DE CLASSEMENT DE L'ECHANTILLON TEST");
    f_.line(blanks(11) + stars(43));
  }
  const int blocks = (NG - 1) / NC + 1;
  for (int b = 0; b < blocks; ++b) {
    const int u = b * NC, w = std::min((b + 1) * NC, NG);
    blank_lines(f_, 3);
    f_.line(blanks(25) + "GROUPE D'AFFECTATION");
    f_.line("");
    std::string l = blanks(25);
    for (int h = u; h < w; ++h) {
      if (h > u) l += blanks(2);
      l += ' ';
      put_a(l, in_.NOMG[at(h)], 4);
    }
    f_.line(l);
    if (w - u == 10) f_.line("");  // the format's closing "/" once all ten names are out
    blank_lines(f_, 2);
    f_.line(" GROUPE ORIGINE ");
    for (int g = 0; g < NG; ++g) {
      f_.line("");
      l = blanks(16);
      put_a(l, in_.NOMG[at(g)], 4);
      l += blanks(3);
      for (int h = u; h < w; ++h) put_i(l, CL[at(g) + at(NG) * at(h)], 7);
      f_.line(l);
    }
  }
  blank_lines(f_, 3);
  std::string l = " POURCENTAGE DE BIEN CLASSES :";
  put_f(l, pct, 7, 2);
  f_.line(l);
  blank_lines(f_, 3);
}

// ---- Factorial discriminant analysis ------------------------------------------------------

// AFDPAS: the eigen-problem BS v = lambda TS v of step K through the Cholesky factor of TS,
// the first two discriminant factors of every base individual and group mean, their plot.
// BSX and TSX are destroyed.
void SeveralGroupEngine::AFDPAS(int K, std::vector<double>& BSX, std::vector<double>& TSX) {
  const int P = in_.NPAS, NG = in_.NG;
  int ierr = 0;
  // The factor of TS turns the problem into an ordinary symmetric one, which REDTRI leaves in BSX.
  // This relies on TS being positive definite, hence the pivot check made as each variable enters.
  CHOLES(K, ierr, P, TSX.data());
  REDTRI(K, P, BSX.data(), TSX.data());
  std::vector<double> VEC(at(P) * at(P), 0.0), VAL(at(P), 0.0), DW(at(P)), EW(at(P));
  std::vector<int> IW(at(P));
  // The full symmetric matrix is rebuilt from the part of BSX with row >= column, in the array
  // where the eigenvectors will replace it.
  for (int i = 0; i < K; ++i)
    for (int j = i; j < K; ++j) VEC[ix(j, i, P)] = VEC[ix(i, j, P)] = BSX[ix(j, i, P)];
  if (K == 1) {
    // One variable: the eigenvalue is the reduced matrix itself and the vector 1.
    VAL[0] = VEC[0];
    VEC[0] = 1.0;
  } else {
    double trace = 0.0;
    DIAGON(f_.rs, VEC, VAL, DW, EW, IW,
           {.N = K, .LDA = P, .NPRT = K, .NVEC = K, .IMP = -1, .ITRIV = 0}, ierr, trace);
    if (ierr != 0) {
      // If the eigenvalues cannot be found, values and vectors are set to zero, so the listing
      // goes on with zeros rather than half-computed numbers.
      std::fill(VAL.begin(), VAL.end(), 0.0);
      std::fill(VEC.begin(), VEC.end(), 0.0);
    }
  }
  // Takes the vectors of the reduced problem back to coefficients on the entered variables. It
  // also applies when K = 1, where the vector 1 still has to be scaled by the factor of TS.
  SOLTRI(K, K, P, TSX.data(), VEC.data());

  blank_lines(f_, 6);
  std::string l = blanks(10) + "ANALYSE FACTORIELLE DISCRIMINANTE AU PAS";
  put_i(l, K, 3);
  f_.line(l);
  f_.line(blanks(10) + stars(43));
  blank_lines(f_, 2);
  double total = 0.0;
  // Each eigenvalue is the share of its factor's total variance that lies between the groups, so
  // it falls between 0 and 1 up to rounding.
  for (int k = 0; k < K; ++k) total += VAL[at(k)];
  blank_lines(f_, 2);
  l = " SOMME DES VALEURS PROPRES =";
  put_f(l, total, 12, 5);
  f_.line(l);
  blank_lines(f_, 2);
  blank_lines(f_, 2);
  auto power = [&](std::string_view text, int k) {
    std::string t(text);
    put_f(t, k < K ? VAL[at(k)] : 0.0, 9, 5);
    f_.line(t);
    f_.line("");
  };
  power(" POUVOIR DISCRIMINANT DU PREMIER FACTEUR :", 0);
  power(" POUVOIR DISCRIMINANT DU DEUXIEME FACTEUR :", 1);
  if (member_.factors || K > 3) power(" POUVOIR DISCRIMINANT DU TROISIEME FACTEUR :", 2);
  auto vector = [&](std::string_view title, int col) {
    blank_lines(f_, 2);
    f_.line(title);
    f_.line("");
    // The coefficients go as the inverse of the variables' unit: for a table in far units
    // (x1e+130, x1e-60) they are listed times a power of ten, said below them.
    discriminant::ValueRange range;
    for (int p = 0; p < K; ++p) range.add(col < K ? VEC[ix(p, col, P)] : 0.0);
    const int scale = discriminant::listing_power(range, 10, 5);
    for (int first = 0; first < K; first += 10) {
      std::string t = " ";
      for (int p = first; p < std::min(K, first + 10); ++p)
        put_f(t, listing::times_power(col < K ? VEC[ix(p, col, P)] : 0.0, scale), 10, 5);
      f_.line(t);
    }
    if (scale != 0) f_.line("");
    discriminant::scale_line(f_, scale, "TOUTES LES VALEURS SONT MULTIPLIEES");
  };
  vector(" PREMIER VECTEUR PROPRE ", 0);
  vector(" DEUXIEME VECTEUR PROPRE ", 1);
  blank_lines(f_, 3);
  f_.line(blanks(10) + " VALEURS DES FACTEURS DISCRIMINANTS POUR TOUS LES INDIVIDUS ");
  f_.line(blanks(25) + "ET LES MOYENNES DES GROUPES");
  blank_lines(f_, 3);

  // With one variable there is no second factor; its coefficient is taken as 0, so the second
  // column is listed as zeros.
  auto coef = [&](int p, int col) { return col < K ? VEC[ix(p, col, P)] : 0.0; };
  std::vector<double> F1(at(in_.NIB)), F2(at(in_.NIB)), G1(at(NG)), G2(at(NG));
  double XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0;
  rewind();
  std::string ident;
  size_t i = 0;
  for (int g = 0; g < NG; ++g) {
    blank_lines(f_, 2);
    l = blanks(5) + "GROUPE" + blanks(2);
    put_a(l, in_.NOMG[at(g)], 4);
    f_.line(l);
    f_.line("");
    f_.line(blanks(23) + "FACT 1" + blanks(14) + "FACT 2");
    blank_lines(f_, 2);
    for (int r = 0; r < in_.NB[at(g)]; ++r, ++i) {
      read(ident);
      double a = 0.0, b = 0.0;
      for (int p = 0; p < K; ++p) {
        // The coefficients apply to the raw values, not to deviations from the mean. The group
        // means below are treated alike, which puts them on the same scale as the individuals.
        a += coef(p, 0) * X_[at(entered(p))];
        b += coef(p, 1) * X_[at(entered(p))];
      }
      F1[i] = a;
      F2[i] = b;
      // The limits start from the first individual and not from 0, as a factor may lie entirely on
      // one side of zero.
      if (i == 0) {
        XMIN = XMAX = a;
        YMIN = YMAX = b;
      } else {
        XMIN = std::min(XMIN, a);
        XMAX = std::max(XMAX, a);
        YMIN = std::min(YMIN, b);
        YMAX = std::max(YMAX, b);
      }
      l = "  INDIVIDU ";
      put_a(l, ident, 4);
      l += blanks(4);
      put_f(l, a, 10, 5);
      l += blanks(10);
      put_f(l, b, 10, 5);
      f_.line(l);
    }
    double a = 0.0, b = 0.0;
    for (int p = 0; p < K; ++p) {
      a += coef(p, 0) * xmoy(g, entered(p));
      b += coef(p, 1) * xmoy(g, entered(p));
    }
    G1[at(g)] = a;
    G2[at(g)] = b;
    f_.line("");
    l = "  MOYENNE " + blanks(9);
    put_f(l, a, 10, 5);
    l += blanks(10);
    put_f(l, b, 10, 5);
    f_.line(l);
  }
  // A plot needs two factors, so it is left out after a single step.
  if (K > 1) GRADIS(XMIN, XMAX, YMIN, YMAX, F1, F2, G1, G2);
}

// GRADIS: the base individuals and the group means on the plane of the first two
// discriminant factors, one character per individual chosen by its group.
void SeveralGroupEngine::GRADIS(double XMIN, double XMAX, double YMIN, double YMAX,
                                const std::vector<double>& F1, const std::vector<double>& F2,
                                const std::vector<double>& G1, const std::vector<double>& G2) {
  const int NG = in_.NG;
  const bool wide = !narrow();
  const int NCOL = wide ? 100 : 50, NLIN = wide ? 55 : 25, NLAB = wide ? 11 : 6;
  blank_lines(f_, 3);
  f_.line(blanks(10) + "CODES EMPLOYES POUR LA REPRESENTATION DU GRAPHE");
  blank_lines(f_, 2);
  f_.line("");
  f_.line(" LA MOYENNE DES GROUPES EST INDIQUE PAR *");
  f_.line("");
  f_.line(" LE RECOUVREMENT DE 2 INDIVIDUS DE GROUPES DIFFERENTS PAR $");
  std::vector<char> C1(at(NG)), C2(at(NG));
  for (int g = 0; g < NG; ++g) {
    // Characters 20 to 39 of the table mark single individuals: groups 1 to 9 get their digit,
    // group 10 gets 0 and group 11 gets A. The 40 entries allow for up to 20 groups.
    C1[at(g)] = CODES[at(20 + g)];
    // Up to ten groups, overlaps use the letters from A. Beyond that, those letters already mark
    // individuals, so overlaps use the start of the table: with 12 groups, K to V.
    C2[at(g)] = NG <= 10 ? CODES[at(30 + g)] : CODES[at(g)];
    f_.line("");
    std::string l = " UN INDIVIDU DU GROUPE ";
    put_a(l, in_.NOMG[at(g)], 4);
    l += " EST REPRESENTE PAR ";
    l += C1[at(g)];
    f_.line(l);
    f_.line(blanks(11) + " LE RECOUVREMENT DE 2 INDIVIDUS PAR " + std::string(1, C2[at(g)]));
  }
  std::vector<std::string> grid(at(NLIN), std::string(at(NCOL), ' '));
  // A factor of one value over the whole sample is drawn over a unit around it.
  if (XMAX == XMIN) {
    // Without this the column width would be 0 and position would divide by it.
    XMIN -= 0.5;
    XMAX += 0.5;
  }
  if (YMAX == YMIN) {
    YMIN -= 0.5;
    YMAX += 0.5;
  }
  // The range is divided by NCOL - 3 and then widened by one cell on each side, leaving a free
  // margin. With 100 columns, the smallest value comes out at 2.5, column 2, and the largest at
  // 99.5, column 99. Lines work in the same way but count downwards, so the largest y is near the
  // top.
  const double DX = (XMAX - XMIN) / (NCOL - 3.0), DY = (YMAX - YMIN) / (NLIN - 3.0);
  XMAX += DX;
  XMIN -= DX;
  YMAX += DY;
  YMIN -= DY;
  // Column and line (from 1) of a point; values far off the grid are held to just beyond it.
  auto position = [&](double x, double y, long& c, long& r) {
    const double cc = (x - XMIN + 0.5 * DX) / DX + 1.0;
    const double rr = NLIN - (y - YMIN + 0.5 * DY) / DY + 1.0;
    // The bounds apply before the conversion, because converting a double outside the range of
    // long is undefined.
    c = static_cast<long>(std::clamp(cc, -1.0e9, 1.0e9));
    r = static_cast<long>(std::clamp(rr, -1.0e9, 1.0e9));
  };
  int missing = 0;
  size_t i = 0;
  for (int g = 0; g < NG; ++g) {
    for (int k = 0; k < in_.NB[at(g)]; ++k, ++i) {
      long c, r;
      position(F1[i], F2[i], c, r);
      c = std::clamp(c, 1L, static_cast<long>(NCOL));
      r = std::clamp(r, 1L, static_cast<long>(NLIN));
      // An empty cell takes the group's code, a second individual of the same group turns it into
      // the overlap code, and further ones leave it. An individual of another group turns it into
      // $, which then stays.
      char& cell = grid[at(r - 1)][at(c - 1)];
      if (cell == ' ')
        cell = C1[at(g)];
      else if (cell == C1[at(g)])
        cell = C2[at(g)];
      else if (cell != C2[at(g)])
        cell = '$';
    }
    long c, r;
    position(G1[at(g)], G2[at(g)], c, r);
    if (c >= 1 && c <= NCOL && r >= 1 && r <= NLIN) {
      // Each mean is written after its group's individuals and covers whatever is in the cell.
      // Individuals are held to the grid edge, but a mean outside it is reported and counted
      // instead of being moved.
      grid[at(r - 1)][at(c - 1)] = '*';
    } else {
      rt::write_free(f_.rs.units, 6, {"gr=", g + 1, " il=", r, "ic=", c, " ignore  "});
      rt::write_free(f_.rs.units, 6,
                     {"gr=", g + 1, " il=", NLIN, "ic=", NCOL, " <----bornes max "});
      rt::write_free(f_.rs.units, 6, {"moyenne du groupe non affichee"});
      ++missing;
    }
  }
  if (missing != 0) f_.free_line({"manquent ", missing, " moyennes sur ce graphique"});
  std::vector<double> L(at(NLAB));
  const double step = (XMAX - XMIN) / (wide ? 10.0 : 5.0);
  L[0] = XMIN;
  for (int k = 1; k < NLAB; ++k) L[at(k)] = L[at(k) - 1] + step;
  std::string labels, rule = blanks(12);
  for (int k = 0; k < NLAB; ++k) {
    if (k > 0) labels += blanks(3);
    put_f(labels, L[at(k)], 7, 3);
  }
  for (int k = 0; k < NLAB - 1; ++k) rule += "+.........";
  rule += "+.";
  f_.line(std::string(1, f_.rs.unites.CSAUT) + blanks(8) + labels);
  f_.line(rule);
  // YMAX was widened by one cell, so the first line of the grid stands for the top margin and each
  // following line for DY less.
  double y = YMAX;
  for (int r = 0; r < NLIN; ++r) {
    std::string l = blanks(3);
    put_f(l, y, 7, 3);
    l += blanks(2) + "." + grid[at(r)] + ".";
    put_f(l, y, 7, 3);
    f_.line(l);
    y -= DY;
  }
  f_.line(rule);
  f_.line(blanks(9) + labels);
  blank_lines(f_, 2);
}

// ---- Assignment listings ------------------------------------------------------------------

void SeveralGroupEngine::distance_line(const std::string& ident, int a, bool shifted) {
  const int NG = in_.NG;
  const int per = narrow() ? 3 : 7;
  const int NCOL = std::min(per, NG);
  std::string l = blanks(6);
  put_a(l, ident, 4);
  l += blanks(8);
  // A number in 5 characters with 7 blanks, or in 6 with 6, takes 12 either way. The distances
  // stay aligned, while the group of a misclassified individual stands out one column to the
  // right.
  put_i(l, a + 1, shifted ? 6 : 5);
  l += blanks(shifted ? 6 : 7);
  for (int h = 0; h < NCOL; ++h) put_pair(l, D_[at(h)], h + 1);
  f_.line(l);
  // The pairs left: the first line after 30 blanks, the others from the start of the line.
  for (int h = NCOL; h < NG;) {
    // The 30 blanks match the head of the first line, 6 + 4 + 8 + 12, so the second line of pairs
    // falls under the first.
    l = h == NCOL ? blanks(30) : "";
    for (int q = 0; q < per && h < NG; ++q, ++h) put_pair(l, D_[at(h)], h + 1);
    f_.line(l);
  }
}

// AFFDIS: the group and the distances of every individual of the base or test sample at
// step K, group of origin by group of origin.
void SeveralGroupEngine::AFFDIS(int K, bool test, const std::vector<int>& NS,
                                const std::vector<double>& tinv) {
  if (test) {
    f_.line(blanks(10) + "  AFFECTATION ET DISTANCES DES INDIVIDUS DE L'ECHANTILLON TEST ");
  } else {
    blank_lines(f_, 3);
    f_.line(blanks(10) + "  AFFECTATION ET DISTANCES DES INDIVIDUS DE L'ECHANTILLON DE BASE ");
  }
  f_.line(blanks(16) + "(ENTRE PARENTHESES : NUMERO DU GROUPE CONSIDERE)");
  blank_lines(f_, 2);
  // The distances are only listed: without the listing, the records are merely passed.
  const bool lines = f_.rs.discriminant.IMPIND;
  std::string ident;
  for (int g = 0; g < in_.NG; ++g) {
    blank_lines(f_, 3);
    std::string l = blanks(5) + "GROUPE";
    put_i(l, g + 1, 3);
    f_.line(l + blanks(3) + "AFFECTATION" + blanks(4) + "DISTANCES A CHAQUE GROUPE");
    l = blanks(7);
    put_a(l, in_.NOMG[at(g)], 4);
    f_.line(l);
    blank_lines(f_, 2);
    for (int i = 0; i < NS[at(g)]; ++i) {
      read(ident);
      // The record is read even when it is not listed, since the next sample is reached only by
      // passing over this one.
      if (!lines) continue;
      const int a = assign(K, tinv);
      // An individual assigned outside its group of origin is listed with the shifted number.
      distance_line(ident, a, a != g);
    }
  }
}

// AFFANO: the group and the distances of every anonymous individual at step K.
void SeveralGroupEngine::AFFANO(int K, const std::vector<double>& tinv) {
  f_.line(blanks(10) + "AFFECTATION ET DISTANCES DES INDIVIDUS ANONYMES ");
  f_.line(blanks(9) + "(ENTRE PARENTHESES : NUMERO DU GROUPE CONSIDERE)");
  blank_lines(f_, 2);
  blank_lines(f_, 3);
  f_.line(blanks(5) + "INDIVIDU" + blanks(4) + "AFFECTATION" + blanks(4) +
          "DISTANCES A CHAQUE GROUPE");
  blank_lines(f_, 3);
  const bool lines = !member_.factors || f_.rs.discriminant.IMPIND;
  std::string ident;
  for (int i = 0; i < in_.NIA; ++i) {
    read(ident);
    const int a = assign(K, tinv);
    // There is no group of origin to compare with, so the number is never shifted.
    if (lines) distance_line(ident, a, false);
  }
}

}  // namespace discriminant
