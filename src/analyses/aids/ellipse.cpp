#include "analyses/aids/ellipse.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "numeric/variance.h"

namespace aids {

using program::put_a;
using program::put_i;

namespace {

constexpr double ZERO = 1e-5;
constexpr double PI = 3.1416;
constexpr double HALF_PI = 1.5708;

// A printed value: the value times 1000, truncated toward zero.
long long milli(double x) {
  const double m = std::trunc(1000.0 * x);
  if (!(m > -1e15)) return -1000000000000000LL;
  if (m > 1e15) return 1000000000000000LL;
  return static_cast<long long>(m);
}

// A blank, the value in w columns, a blank.
void field(std::string& l, long long value, int w) {
  l += ' ';
  put_i(l, value, w);
  l += ' ';
}

// The rounding that the eigen-decomposition of a class of total variance T leaves.
double noise(double T) { return numeric::ROUNDING_ULPS * DBL_EPSILON * T; }

// Whether s, a squared variance of a class of total variance T, both divided by 4^scale, is
// more than nothing. Below a total variance of 1 the tolerance shrinks with it, or every
// class of small coordinates would be drawn along the axes; whatever the units, s must also
// stand clear of the rounding of T, or that rounding alone would pick an axis.
bool squared_away_from_zero(double s, double T, int scale) {
  const double one = std::ldexp(1.0, -2 * scale);  // 1 in the scaled units (may be inf)
  return s > ZERO * std::min(one, T * T) && s > noise(T) * noise(T);
}

}  // namespace

void ELLIPS(const program::Frame& f, Ellipse& e, int h, int v) {
  // The decomposition of the variances divided by the power of two of the largest, exactly:
  // their squares and products neither under- nor overflow, in any units.
  std::array<double, 4> V = e.V;
  const int scale = numeric::scale_to_unit(V);
  const double T = V[0] + V[3];
  const double D = V[0] * V[3] - V[1] * V[2];
  // Rounding can leave the discriminant of a nearly circular class slightly below 0.
  const double disc = std::max(T * T - 4.0 * D, 0.0);
  const double root = std::sqrt(disc);
  const std::array<double, 2> lambda = {(T + root) / 2.0, (T - root) / 2.0};
  e.LAMBDA = {std::ldexp(lambda[0], scale), std::ldexp(lambda[1], scale)};
  if (lambda[0] == lambda[1]) {
    e.U = {0, 0, 0, 0};
    f.line("");
    f.line(" ELLIPSE CIRCULAIRE... PLAN PROPRE");
  } else {
    const double s = (V[0] - lambda[0]) * (V[0] - lambda[0]) + V[1] * V[1];
    if (squared_away_from_zero(s, T, scale)) {
      const double r = std::sqrt(s);
      e.U[0] = -V[1] / r;
      e.U[1] = (V[0] - lambda[0]) / r;
      e.U[2] = -e.U[1];
      e.U[3] = e.U[0];
    } else {
      e.U = {1, 0, 0, 1};
    }
  }
  f.line(" MATRICE DES VARIANCES     LAMBDA      MATRICE DES COS. DIRECTEURS");
  f.line("");
  f.line("");
  std::string l(7, ' ');
  field(l, h, 4);
  field(l, v, 4);
  l += std::string(30, ' ');
  field(l, h, 5);
  field(l, v, 5);
  f.line(l);
  f.line("");
  for (int k = 0; k < 2; ++k) {
    l = "  ";
    put_i(l, k == 0 ? h : v, 4);
    l += ' ';
    field(l, milli(e.V[static_cast<size_t>(2 * k)]), 4);
    field(l, milli(e.V[static_cast<size_t>(2 * k + 1)]), 4);
    l += std::string(7, ' ');
    put_i(l, milli(e.LAMBDA[static_cast<size_t>(k)]), 4);
    l += std::string(19, ' ');
    field(l, milli(e.U[static_cast<size_t>(2 * k)]), 5);
    field(l, milli(e.U[static_cast<size_t>(2 * k + 1)]), 5);
    f.line(l);
  }
}

void class_ellipse(const program::Frame& f, const EllipseHeading& heading,
                   std::span<const PlanePoint> members, double W, double xc, double yc,
                   std::array<double, 10>& ox, std::array<double, 10>& oy) {
  const EllipseStyle style = heading.style;
  const int h = heading.h, v = heading.v, number = heading.number;
  const std::string_view symbol = heading.symbol;
  const bool tree = style == EllipseStyle::Hierarchy;
  Ellipse e;
  double sxx = 0, syy = 0, sxy = 0;
  for (const PlanePoint& m : members) {
    const double dx = m.x - xc, dy = m.y - yc;
    sxx += m.p * dx * dx;
    syy += m.p * dy * dy;
    sxy += m.p * dx * dy;
  }
  // A class of no weight has no scatter: V stays 0.
  if (W > 0.0) e.V = {sxx / W, sxy / W, sxy / W, syy / W};
  if (tree) {
    f.line("");
    f.line("");
    f.line("");
    std::string l = " PARAMETRE DE LA CLASSE";
    put_i(l, number, 5);
    l += "  ";
    put_a(l, symbol, 4);
    f.line(l);
    f.line("");
    f.line("");
  }
  ELLIPS(f, e, h, v);
  // A semi-axis of a variance of no more than 1e-5 (1e-5 of the class's variance below a
  // variance of 1, so that small coordinates keep their ellipses), or of the rounding of the
  // class's variance, is a flat side.
  const double T = e.LAMBDA[0] + e.LAMBDA[1];
  auto semi_axis = [T](double l) {
    return l > ZERO * std::min(1.0, T) && l > noise(T) ? std::sqrt(l) : 0.0;
  };
  const double a1 = semi_axis(e.LAMBDA[0]);
  const double a2 = semi_axis(e.LAMBDA[1]);
  const double theta = e.U[0] != 0.0 ? std::atan(e.U[1] / e.U[0]) : HALF_PI;
  const long long degrees = static_cast<long long>(std::trunc(theta / PI * 180.0));
  f.line("");
  f.line("");
  f.line("");
  std::string l = " ANGLE FORME PAR LE";
  put_i(l, h, tree ? 3 : 2);
  l += " EME AXE FACTORIEL ET";
  f.line(l);
  f.line(" L'AXE PRINCIPAL DE LA CLASSE");
  f.line("");
  l = " ";
  put_i(l, degrees, 4);
  l += " DEGRE";
  f.line(l);
  f.line("");
  f.line("");
  const double c = std::cos(theta), s = std::sin(theta);
  for (int k = 0; k < 10; ++k) {
    const double t = tree ? (1.0 + 36.0 * k) * PI / 180.0 : (k + 1) * PI / 5.0;
    const double p = a1 * std::cos(t), q = a2 * std::sin(t);
    ox[static_cast<size_t>(k)] = xc + p * c - q * s;
    oy[static_cast<size_t>(k)] = yc + p * s + q * c;
  }
}

}  // namespace aids
