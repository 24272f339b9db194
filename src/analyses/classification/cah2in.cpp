/*
 * Classifies the rows of a contingency table by merging classes whose union loses little
 * information on the columns. LECINF turns the counts into frequencies divided by their column's
 * share, and AGRINF keeps for each slot its sum of profiles, weight and information content H,
 * from which PERINF gives the bits a merge would lose. reducible_neighbours does the merging
 * through callbacks on these three, which must change together.
 */
#include "analyses/classification/cah2in.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/classification/cah2co.h"
#include "workfiles/short_file.h"
#include "cards/liste_state.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "state/program.h"
#include "state/run_state.h"
#include "cards/labels_classification.h"

using namespace cards;
using namespace workfiles;

namespace classification {

namespace {

using listing::at;

constexpr cards::Programs PROGRAM = "CAH2IN";
constexpr int PROGRAM_CODE = PROGRAM.code();

// y log2 y tends to 0 with y, so a tiny or zero y gives 0 without reaching the logarithm: phi(2) =
// 2, phi(0.5) = -0.5, phi(0) = 0.
double phi(double y) { return y > 1e-5 ? y * std::log2(y) : 0.0; }

void no_rows(const Frame& f, int count, int unit) {
  short_file(f.rs, count, "DONNEES", unit, ShortForm::TwoLines);
}

// LECINF: the LISTE card and the table; X(i,j) = f(i,j)/f(.j), W = f(i.), G = f(.j).
int LECINF(Frame& f, const CahParams& p, Cloud& c) {
  if (read_liste(f, p, c, PROGRAM_CODE) != 0) return 1;
  const int read = read_table_rows(f, p, c);
  if (!relative_table(f, c.X.data(), read, p.NJ, [&](int i) { return c.ids[at(i)]; })) return 1;
  if (read == 0) {
    no_rows(f, 0, f.data_unit);
    return 1;
  }
  const TableSums s = table_sums(c, read);
  const double T = s.total;
  // A table of total 0 (or not positive) has no frequencies.
  if (!(T > 0.0) || !std::isfinite(T)) {
    f.line("");
    f.line(" LE TOTAL DU TABLEAU DE CONTINGENCE EST NUL OU NEGATIF - STOP");
    return 1;
  }
  // A column or a row whose total is not 0 but whose share of the table's is beyond the reals
  // (one column x1e+200 beside others x1e-200) is not empty: its profile cannot be taken.
  auto far_total = [&](bool column, const std::string& name, double total) {
    for (const std::string& l :
         listing::far_total_lines(column, name, std::log10(total), std::log10(T)))
      f.line(l);
    return 1;
  };
  for (int j = 0; j < c.NJ; ++j)
    if (s.cols[at(j)] > 0.0 && !(s.cols[at(j)] / T >= DBL_MIN))
      return far_total(true, c.names[at(j)], s.cols[at(j)]);
  for (int i = 0; i < read; ++i)
    if (s.rows[at(i)] > 0.0 && !(s.rows[at(i)] / T >= DBL_MIN))
      return far_total(false, c.ids[at(i)], s.rows[at(i)]);
  KeptTable k = drop_empty(f, c, s);
  Cloud& out = k.cloud;
  if (out.NI == 0 || out.NJ == 0) {
    no_rows(f, 0, f.data_unit);
    return 1;
  }
  // The sums in s follow the table before the drop, so k.cols and k.rows lead from a kept index to
  // its sum. A count of 3 in a column of 20 with T = 100 has G = 0.2 and becomes 3 / (100 x 0.2) =
  // 0.15.
  for (int j = 0; j < out.NJ; ++j) out.G[at(j)] = s.cols[at(k.cols[at(j)])] / T;
  for (int i = 0; i < out.NI; ++i) {
    out.W[at(i)] = s.rows[at(k.rows[at(i)])] / T;
    double* x = out.row(i);
    for (int j = 0; j < out.NJ; ++j) x[j] = x[j] / (T * out.G[at(j)]);
  }
  c = std::move(out);
  return 0;
}

// AGRINF: the reducible-neighbours classification under the information criterion.
bool AGRINF(Frame& f, Cloud& c, int NPLACE, Hierarchy& t, double& SUMLEV) {
  const int NI = c.NI, NJ = c.NJ;
  const size_t nj = at(NJ);
  std::vector<double> H(at(NI));
  const std::vector<double> zero(nj, 0.0);
  auto row = [&](int u) { return std::span<const double>(c.row(u), nj); };
  // Against an empty class of weight 0, PERINF returns minus the content of row i, hence the sign.
  for (int i = 0; i < NI; ++i) H[at(i)] = -PERINF(0.0, c.W[at(i)], row(i), 0.0, 0.0, zero, c.G);
  Reducible crit;
  crit.distance = [&](int u, int v) {
    return PERINF(H[at(u)], c.W[at(u)], row(u), H[at(v)], c.W[at(v)], row(v), c.G);
  };
  crit.merge = [&](int u, int v, double d) {
    double* xu = c.row(u);
    const double* xv = c.row(v);
    for (size_t j = 0; j < nj; ++j) xu[j] += xv[j];
    c.W[at(u)] += c.W[at(v)];
    // Since d = Ha + Hb - h, the union's content h needs no new sum over the columns: 0.3 and 0.2
    // merged at 0.1 leave 0.4.
    H[at(u)] = H[at(u)] + H[at(v)] - d;
  };
  crit.move = [&](int from, int to) {
    std::copy_n(c.row(from), nj, c.row(to));
    c.W[at(to)] = c.W[at(from)];
    H[at(to)] = H[at(from)];
  };
  // S is summed again over the N active slots and the last threshold is ignored: S = 0.6 with N =
  // 4 gives 0.6 / 6 = 0.1.
  crit.threshold = [&](int N, double, double& S) {
    S = 0.0;
    for (int u = 0; u < N; ++u) {
      const double* x = c.row(u);
      const double w = c.W[at(u)];
      for (size_t j = 0; j < nj; ++j)
        if (x[j] > 1e-4) S += w * c.G[j] * phi(x[j] / w);
    }
    const long long pairs = static_cast<long long>(N) * (N - 1) / 2;
    return S / static_cast<double>(pairs);
  };
  return reducible_neighbours(f, NI, NPLACE, crit, t, SUMLEV, f.row_scratch, f.factor_scratch);
}

}  // namespace

// Take two columns of margin 0.5 and two rows of weight 0.5, each wholly in its own column: the
// profiles are (1, 0) and (0, 1), and each content is 0.25 x phi(2) = 0.5. Merged, both ratios are
// 1, h is 0 and the loss is 1 bit.
double PERINF(double Ha, double Wa, std::span<const double> Xa, double Hb, double Wb,
              std::span<const double> Xb, std::span<const double> fj) {
  const double W = Wa + Wb;
  double h = 0.0;
  for (size_t j = 0; j < fj.size(); ++j) h += W * fj[j] * phi((Xa[j] + Xb[j]) / W);
  return Ha + Hb - h;
}

}  // namespace classification

namespace {

using cards::labels::cah2in::PARAM_LABEL;

}  // namespace

void CAH2IN(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  CahProgram prog(TreeOption::NotZero, CahOptionsCard(PROGRAM, CAH_OPTIONS_LABEL));
  prog.code = PROGRAM_CODE;
  prog.banner = {" CLASSIFICATION ASCENDANTE HIERARCHIQUE UTILISANT",
                 " LE CRITERE DE L'INFORMATION (CAH2IN)"};
  prog.param = classification::CahParamCard(PROGRAM, PARAM_LABEL);
  prog.scratch = true;
  prog.reader = LECINF;
  prog.defaults = [](Frame& f, CahParams& p) {
    return place_default(f, p.value(PARAM_LABEL.place("NPLACE")), p.NI);
  };
  prog.need = [](const CahParams& p) {
    // With NI = 10, NJ = 3 and NPLACE = 20, N2 is 19 and M is 20: 30 + 40 + 95 + 60 + 15 = 240.
    const Words NI = p.NI, NJ = p.NJ, N2 = Words(2LL * p.NI - 1);
    const Words M = max(N2, Words(p.value(PARAM_LABEL.place("NPLACE"))));
    return NI * NJ + Words(4) * NI + Words(5) * N2 + Words(3) * M + Words(5) * NJ;
  };
  prog.classify = [](Frame& f, const CahParams& p, Cloud& c, Hierarchy& t, double& SUMLEV) {
    f.page_eject();
    return AGRINF(f, c, p.value(PARAM_LABEL.place("NPLACE")), t, SUMLEV) ? Next::Go : Next::Error;
  };
  run_classification(rs, MEMOIR, status, prog);
}
