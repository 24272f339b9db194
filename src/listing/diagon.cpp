#include "listing/diagon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "numeric/eigen_solver.h"
#include "runtime/format.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace listing {

namespace {

constexpr char text_table_title[] = " TABLEAU DES VALEURS PROPRES ET DES VECTEURS PROPRES";
constexpr char text_table_numero[] = " NUMERO !";
constexpr char text_table_val[] = " VAL PROPRE ";
constexpr char text_table_objet[] = "OBJET";
constexpr char text_duz_title[] = "  LES VALEURS  PROPRES";
constexpr char text_duz_val1[] = "VAL(1)=";
constexpr char text_duz_head[] = "!NUM ! VAL PROPRE ! POURC.! CUMUL !VARIAT.!*! ";
constexpr char text_duz_name[] = "DUZERIRAMME DES VALEURS PROPRES";
constexpr char text_duz_cut[] = " L'DUZERIRAMME A ETE COUPE A";
constexpr char text_duz_cut_end[] = " VALEURS PROPRES";
constexpr char text_no_convergence[] = " valeurs > sum=";

// A vector of the caller's, indexed from 1 as the algorithm is written.
struct Vec {
  const double* p;
  double operator[](int i) const { return p[i - 1]; }
};

// Column-major view of the caller's matrix, indexed from 1.
struct Matrix {
  const double* a;
  std::size_t lda;
  double operator()(int row, int col) const {
    return a[static_cast<std::size_t>(col - 1) * lda + static_cast<std::size_t>(row - 1)];
  }
};

// Formats of the listing, parsed once per call.
struct Layout {
  rt::Format i1 = rt::Format::parse("(I1)");
  rt::Format i3 = rt::Format::parse("(I3)");
  rt::Format f12_5 = rt::Format::parse("(F12.5)");
  rt::Format f11_5 = rt::Format::parse("(F11.5)");
  rt::Format f10_5 = rt::Format::parse("(F10.5)");
  rt::Format f7_3 = rt::Format::parse("(F7.3)");
};

std::string edit(const rt::Format& f, int value) { return rt::write_text(f, {value}); }
std::string edit(const rt::Format& f, double value) { return rt::write_text(f, {value}); }

// An eigenvalue of a matrix held times 2^VALSCALE as the listing shows it; beyond the reals
// it fills its field with asterisks, as any value too wide for it.
double shown_value(double v, int VALSCALE) {
  if (VALSCALE == 0) return v;
  const double r = std::ldexp(v, -VALSCALE);
  return std::isinf(r) ? std::copysign(std::numeric_limits<double>::max(), r) : r;
}

// The table of eigenvalues and of the first eigenvectors.
void print_table(RunState& rs, const Layout& fmt, const Matrix& A, Vec val, int N, int NVEC,
                 int VALSCALE) {
  const int unit = rs.unites.IIMPR;
  const int nc = std::min(NVEC, rs.unites.LARGIM == 80 ? 4 : 8);
  std::string rule =
      " " + std::string(9, '-') + std::string(15 * static_cast<std::size_t>(nc), '-');

  rs.units.write_line(unit, text_table_title);
  rs.units.write_line(unit, rule);
  std::string line = std::string(" ") + text_table_numero;
  for (int k = 1; k <= nc; ++k) line += text_table_val + edit(fmt.i1, k) + " !";
  rs.units.write_line(unit, line);
  rs.units.write_line(unit, rule);
  line = std::string(9, ' ') + "!";
  for (int k = 1; k <= nc; ++k) line += edit(fmt.f12_5, shown_value(val[k], VALSCALE)) + "  !";
  rs.units.write_line(unit, line);
  rs.units.write_line(unit, rule);
  for (int j = 1; j <= N; ++j) {
    line = std::string(" ") + text_table_objet + edit(fmt.i3, j) + "!";
    for (int k = 1; k <= nc; ++k) line += "  " + edit(fmt.f10_5, A(j, k)) + "  !";
    rs.units.write_line(unit, line);
  }
  rs.units.write_line(unit, std::string(1, rs.unites.CSAUT));
}

// The bar of the duzeriram: n stars, the first in the "*" column, the others in groups of
// fifteen each opened by "!".
std::string duzeriram_bar(int n) {
  std::string bar;
  for (int star = 1; star <= n; ++star) {
    if (star > 1 && (star - 2) % 15 == 0) bar += '!';
    bar += '*';
  }
  if (n == 1 || n == 16 || n == 31 || n == 46) bar += '!';
  return bar;
}

// Magnitude below which an eigenvalue, or a sum of them, is rounding noise: a small
// multiple of the machine precision, times the order, times the largest magnitude.
double rounding_level(Vec val, int N) {
  double scale = 0.0;
  for (int k = 1; k <= N; ++k) scale = std::max(scale, std::fabs(val[k]));
  return 16.0 * N * std::numeric_limits<double>::epsilon() * scale;
}

// The duzeriram of the eigenvalues, from the first non-trivial one.
void print_duzeriram(RunState& rs, const Layout& fmt, Vec val, int N, int NPRT, double TRACE,
                     int ITRIV, int VALSCALE) {
  const int unit = rs.unites.IIMPR;
  const bool narrow = rs.unites.LARGIM == 80;
  const std::size_t wd = narrow ? 78 : 130;
  const int bar = narrow ? 30 : 60;
  const int first = ITRIV == 1 ? 2 : 1;
  const double top = val[first];
  const int rows = std::max(0, std::min(N, NPRT));
  const std::string dashes = " " + std::string(wd, '-');

  rs.units.write_line(unit, std::string(text_duz_title) + std::string(7, ' ') + text_duz_val1 +
                                edit(fmt.f10_5, shown_value(val[1], VALSCALE)));
  rs.units.write_line(unit, dashes);
  rs.units.write_line(unit, std::string(" ") + text_duz_head + text_duz_name);
  rs.units.write_line(unit, dashes);

  // A trace or a largest shown value within rounding error of zero (a table of
  // proportional rows leaves only rounding noise beside the trivial value) is taken as
  // zero: percentages of it show as 0 and bars scaled on it show no star, rather than
  // ratios of noise.
  const double noise = rounding_level(val, N);
  const bool no_trace = !(std::fabs(TRACE) > noise);
  auto percent = [&](double value) { return no_trace ? 0.0 : 100.0 * value / TRACE; };
  double cum = 0.0;
  for (int j = first; j <= rows; ++j) {
    const double pc = percent(val[j]);
    cum += pc;
    int n = 0;
    if (top > noise && std::isfinite(top)) {
      const double stars = bar * val[j] / top + 1.5;
      n = stars >= 1.0 ? static_cast<int>(std::min(stars, static_cast<double>(bar + 1))) : 0;
    }
    std::string line =
        " !" + edit(fmt.i3, j) + " !" + edit(fmt.f11_5, shown_value(val[j], VALSCALE)) + " !" +
        edit(fmt.f7_3, pc) + "!" + edit(fmt.f7_3, cum) + "!" +
        (j == first ? std::string("*******") : edit(fmt.f7_3, percent(val[j - 1] - val[j]))) + "!" +
        duzeriram_bar(n);
    rs.units.write_line(unit, line);
  }
  if (rows < N) {
    rs.units.write_line(unit, std::string(text_duz_cut) + edit(fmt.i3, rows) + text_duz_cut_end);
  }
}

}  // namespace

numeric::Words DIAGON_WORK(int N, int NVEC) { return numeric::eigen_symmetric_work(N, NVEC); }

// The solver's eigenvalues and vectors, with the optional listing.
void DIAGON(RunState& rs, std::span<double> A, std::span<double> VAL, std::span<double> D,
            std::span<double> E, std::span<int> IW, const DiagonRequest& request, int& IERR,
            double& TRACE) {
  const int N = request.N, LDA = request.LDA, NPRT = request.NPRT, NVEC = request.NVEC;
  const int IMP = request.IMP, ITRIV = request.ITRIV, VALSCALE = request.VALSCALE;
  numeric::EigenInfo info;
  try {
    info = numeric::eigen_symmetric(A, N, LDA, VAL, D, E, IW, NVEC);
  } catch (const std::invalid_argument& e) {
    // A table too small for the order: a caller's fault, named by the routine it called.
    const std::string what = e.what();
    throw std::invalid_argument("DIAGON: " + what.substr(what.find(": ") + 2));
  }
  IERR = static_cast<int>(info.status);
  if (info.status == numeric::EigenStatus::NoConvergenceAt) {
    rt::write_free(rs.units, rs.unites.IIMPR,
                   {info.failed_rows, text_no_convergence, info.failed_tolerance});
  }
  if (IERR != 0) return;
  const Vec val{VAL.data()};
  if (N == 1) {
    TRACE = ITRIV == 1 ? 0.0 : val[1];
  } else {
    TRACE = ITRIV == 1 ? -val[1] : 0.0;
    for (int i = 1; i <= N; ++i) TRACE += val[i];
  }

  if (IMP == -1) return;
  const Layout fmt;
  const Matrix a{A.data(), static_cast<std::size_t>(std::max(LDA, 1))};
  if (N == 1) {
    if (IMP == 1 || IMP >= 3) print_table(rs, fmt, a, val, N, std::clamp(NVEC, 0, 1), VALSCALE);
    // A trivial axis alone leaves no eigenvalue to draw.
    if (ITRIV != 1) print_duzeriram(rs, fmt, val, N, NPRT, TRACE, ITRIV, VALSCALE);
    return;
  }
  if (IMP == 1 || IMP >= 3) print_table(rs, fmt, a, val, N, std::clamp(NVEC, 0, N), VALSCALE);
  print_duzeriram(rs, fmt, val, N, NPRT, TRACE, ITRIV, VALSCALE);
}

}  // namespace listing
