// AIDACP: interpretation aids of a principal component analysis. It runs AIDAFC's frame
// (cards, inputs, planning, summary tables, plots) with the aids of its own analysis.
#include "analyses/aids/aidacp.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analyses/aids/aidafc_internal.h"
#include "state/program.h"

namespace aidafc {

namespace {

long long half(double v) { return program::half_up(v); }

void stop_message(Run& run, const std::string& text) { program::refuse(run.f, {"", text}); }

}  // namespace

int column_print_scale(double x) {
  int e = -9;
  while (e <= 9 && !(x < std::pow(10.0, e))) ++e;
  if (e > 9) e = 9;
  return 4 - e;
}

// CALAID: the eigenvalues and totals over the active rows, then the aid record of every
// row (scratch 1) and variable (scratch 2), and the three scale exponents. Returns false
// (after its message) when a total or an eigenvalue that divides is not positive.
bool CALAID(Run& run) {
  const int nf = run.NF;
  const size_t NF = static_cast<size_t>(nf);
  double TP = 0.0, TI = 0.0;
  std::vector<double> lambda(NF, 0.0);
  for (int i = 0; i < run.NI1; ++i) {
    const double p = run.weight[static_cast<size_t>(i)];
    TP += p;
    TI += run.inertia[static_cast<size_t>(i)];
    for (size_t k = 0; k < NF; ++k) {
      const double x = run.F[static_cast<size_t>(i) * NF + k];
      lambda[k] += p * x * x;
    }
  }
  if (!(TP > 0.0)) {
    stop_message(run, " LE POIDS TOTAL DES INDIVIDUS ACTIFS EST NUL");
    return false;
  }
  if (!(TI > 0.0)) {
    stop_message(run, " L'INERTIE TOTALE DES INDIVIDUS ACTIFS EST NULLE");
    return false;
  }
  for (size_t k = 0; k < NF; ++k) {
    lambda[k] /= TP;
    if (!(lambda[k] > 0.0)) {
      std::string l = " LA VALEUR PROPRE DU FACTEUR";
      program::put_i(l, static_cast<long long>(k + 1), 3);
      stop_message(run, l + " EST NULLE");
      return false;
    }
  }
  // The printers find the total inertia as IT * PT.
  run.PT = TP;
  run.IT = TI / TP;
  run.VP = lambda;

  AidRecord r;
  double DMAX = 0.0;
  for (int i = 0; i < run.NI; ++i) {
    const size_t e = static_cast<size_t>(i);
    const double p = run.weight[e], I = run.inertia[e];
    const double d2 = p > 0.0 ? I / p : I;
    DMAX = std::max(DMAX, d2);
    r.size(nf);
    r.ident = run.ident[e];
    r.clear = run.clear[e];
    r.inertia = I;
    r.weight = p;
    double q = 0.0;
    for (size_t k = 0; k < NF; ++k) {
      const double x = run.F[e * NF + k];
      r.coord[k] = x;
      r.COORD[k] = static_cast<int>(program::nint(1000.0 * x));
      double w = 1000.0 * p * x * x;
      r.CTA[k] = static_cast<int>(half(w / TI));
      r.CTR_real[k] = w / (lambda[k] * TP);
      r.CTR[k] = static_cast<int>(half(r.CTR_real[k]));
      if (I > 0.0) w /= I;
      r.COR[k] = static_cast<int>(half(w));
      r.COS[k] = static_cast<int>(half(1000.0 * std::sqrt(std::max(w, 0.0) / 1000.0)));
      q += w;
      r.CORCUMUL[k] = static_cast<int>(half(q));
      r.signed_CTR[k] = x < 0.0 ? -r.CTR[k] : r.CTR[k];
    }
    run.write_record(0, r);
  }
  run.rewind(0);
  if (run.NJ > 0) {
    double PMAX = -1e30, SMAX = -1e30;
    for (int j = 0; j < run.NJ; ++j) {
      const size_t e = static_cast<size_t>(run.NI + j);
      const double p = run.weight[e], I = run.inertia[e];
      const double s = I > 0.0 ? std::sqrt(I) : 0.0;
      r.size(nf);
      r.ident = run.ident[e];
      r.clear = run.clear[e];
      r.inertia = s;
      r.weight = p;
      double q = 0.0;
      for (size_t k = 0; k < NF; ++k) {
        const double x = run.F[e * NF + k];
        r.coord[k] = x;
        r.COORD[k] = static_cast<int>(program::nint(1000.0 * x));
        const double w = 1000.0 * x * x;
        r.CTA[k] = static_cast<int>(half(w));
        r.CTR_real[k] = w / lambda[k];
        r.CTR[k] = static_cast<int>(half(r.CTR_real[k]));
        r.COR[k] = static_cast<int>(half(w));
        r.COS[k] = r.COORD[k];
        q += w;
        r.CORCUMUL[k] = static_cast<int>(half(q));
        r.signed_CTR[k] = x < 0.0 ? -r.CTR[k] : r.CTR[k];
      }
      // A mean below zero takes a column more for its sign: it is chosen as ten times its
      // size, so that a blank stays before it too.
      PMAX = std::max(PMAX, (p < 0.0 ? -10.0 * p : p) / TP);
      SMAX = std::max(SMAX, s);
      run.write_record(1, r);
    }
    run.rewind(1);
    run.exp_mean = column_print_scale(PMAX);
    run.exp_dev = column_print_scale(SMAX);
  }
  run.exp_rho = column_print_scale(DMAX);
  return true;
}

}  // namespace aidafc

// AIDACP: interpretation aids of a principal component analysis.
void AIDACP(RunState& rs, int& MEMOIR, int& status) {
  aidafc::aid_program(rs, program_code("AIDACP"), MEMOIR, status);
}
