#include "analyses/classification/cah2in.h"

#include <cmath>
#include <vector>

#include "analyses/classification/cah2co.h"
#include "library/short_file.h"
#include "library/liste_state.h"
#include "library/library_state.h"
#include "library/listing_util.h"
#include "library/tables.h"
#include "state/run_state.h"

namespace classification {

namespace {

using library::at;

constexpr int PROGRAM_CODE = 214;

double phi(double y) { return y > 1e-5 ? y * std::log2(y) : 0.0; }

void no_rows(const Frame& f, int count, int unit) {
  short_file(f.rs, count, "DONNEES", unit, ShortForm::TwoLines);
}

// LECINF: the LISTE card and the table; X(i,j) = f(i,j)/f(.j), W = f(i.), G = f(.j).
int LECINF(Frame& f, const CahParams& p, Cloud& c) {
  if (read_liste(f, p, c, PROGRAM_CODE) != 0) return 1;
  const int LD = p.NI, NJ = p.NJ;
  std::vector<double> X(at(LD) * at(NJ), 0.0), rows(at(LD), 0.0), cols(at(NJ), 0.0);
  c.ids.assign(at(LD), std::string(4, ' '));
  std::string& fmt = library_state(f.rs).liste.FMTLEC[0];
  double T = 0.0;
  int read = 0;
  for (int i = 0; i < LD; ++i) {
    int iend = 0;
    std::span<double> row(X.data() + at(i) * at(NJ), at(NJ));
    TABLAF(f.rs, c.ids[at(i)], row, NJ, f.data_unit, fmt, iend);
    if (iend != 0) break;
    ++read;
    for (int j = 0; j < NJ; ++j) {
      rows[at(i)] += row[at(j)];
      cols[at(j)] += row[at(j)];
    }
    T += rows[at(i)];
  }
  if (read == 0) {
    no_rows(f, 0, f.data_unit);
    return 1;
  }
  // A table of total 0 (or not positive) has no frequencies.
  if (!(T > 0.0) || !std::isfinite(T)) {
    f.line("");
    f.line(" LE TOTAL DU TABLEAU DE CONTINGENCE EST NUL OU NEGATIF - STOP");
    return 1;
  }
  std::vector<int> keep_rows, keep_cols, drop_rows, drop_cols;
  for (int j = 0; j < NJ; ++j) (cols[at(j)] / T > 0.0 ? keep_cols : drop_cols).push_back(j);
  for (int i = 0; i < read; ++i) (rows[at(i)] / T > 0.0 ? keep_rows : drop_rows).push_back(i);
  dropped_list(f, " LIGNES DE POIDS NUL", " LIGNE", drop_rows, c.ids);
  dropped_list(f, " COLONNES DE POIDS NUL", " COLONNE", drop_cols, c.names);
  const int ni = static_cast<int>(keep_rows.size()), nj = static_cast<int>(keep_cols.size());
  if (ni == 0 || nj == 0) {
    no_rows(f, 0, f.data_unit);
    return 1;
  }
  Cloud out;
  out.NI = ni;
  out.NJ = nj;
  out.X.resize(at(ni) * at(nj));
  out.W.resize(at(ni));
  out.G.resize(at(nj));
  for (int j = 0; j < nj; ++j) {
    out.G[at(j)] = cols[at(keep_cols[at(j)])] / T;
    out.names.push_back(c.names[at(keep_cols[at(j)])]);
  }
  for (int i = 0; i < ni; ++i) {
    const int r = keep_rows[at(i)];
    out.ids.push_back(c.ids[at(r)]);
    out.W[at(i)] = rows[at(r)] / T;
    for (int j = 0; j < nj; ++j)
      out.X[at(i) * at(nj) + at(j)] =
          X[at(r) * at(NJ) + at(keep_cols[at(j)])] / (T * out.G[at(j)]);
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
    H[at(u)] = H[at(u)] + H[at(v)] - d;
  };
  crit.move = [&](int from, int to) {
    std::copy_n(c.row(from), nj, c.row(to));
    c.W[at(to)] = c.W[at(from)];
    H[at(to)] = H[at(from)];
  };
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

double PERINF(double Ha, double Wa, std::span<const double> Xa, double Hb, double Wb,
              std::span<const double> Xb, std::span<const double> fj) {
  const double W = Wa + Wb;
  double h = 0.0;
  for (size_t j = 0; j < fj.size(); ++j) h += W * fj[j] * phi((Xa[j] + Xb[j]) / W);
  return Ha + Hb - h;
}

}  // namespace classification

void CAH2IN(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  CahProgram prog(TreeOption::NotZero);
  prog.code = PROGRAM_CODE;
  prog.banner = {" CLASSIFICATION ASCENDANTE HIERARCHIQUE UTILISANT",
                 " LE CRITERE DE L'INFORMATION (CAH2IN)"};
  prog.param_label = "PARAM (PARAMETRES GENERAUX) : NI,NJ,NPLACE,LECIJ,STCAH";
  prog.extra_keywords = 1;
  prog.scratch = true;
  prog.reader = LECINF;
  prog.defaults = [](Frame& f, CahParams& p) { return place_default(f, p.extra[0], p.NI); };
  prog.need = [](const CahParams& p) {
    const Words NI = p.NI, NJ = p.NJ, N2 = Words(2LL * p.NI - 1);
    const Words M = max(N2, Words(p.extra[0]));
    return NI * NJ + Words(4) * NI + Words(5) * N2 + Words(3) * M + Words(5) * NJ;
  };
  prog.classify = [](Frame& f, const CahParams& p, Cloud& c, Hierarchy& t, double& SUMLEV) {
    f.page_eject();
    return AGRINF(f, c, p.extra[0], t, SUMLEV) ? Next::Go : Next::Error;
  };
  run_classification(rs, MEMOIR, status, prog);
}
