#include "analyses/discriminant/barycentric.h"

#include <cmath>
#include <utility>

namespace discriminant {

double variable_coordinate(double s1, double s2) {
  const double p = s1 + s2;
  return p > 0.0 ? (s2 - s1) / p : MISSING;
}

double individual_coordinate(std::span<const double> x, std::span<const double> C, double& total) {
  total = 0.0;
  for (double v : x) total += v;
  if (total == 0.0) return MISSING;
  double f = 0.0;
  for (size_t j = 0; j < x.size(); ++j)
    if (!missing(C[j])) f += x[j] * C[j] / total;
  return f;
}

double threshold(std::vector<double>& W, std::vector<int>& G, int NB1, int NB2) {
  const int NIB = static_cast<int>(W.size());
  auto w = [&](int i) -> double& { return W[static_cast<size_t>(i - 1)]; };
  auto g = [&](int i) -> int& { return G[static_cast<size_t>(i - 1)]; };
  // Insertion before the first greater value: stable.
  for (int i = 2; i <= NIB; ++i) {
    const double v = w(i);
    const int gv = g(i);
    int k = i - 1;
    while (k >= 1 && w(k) > v) {
      w(k + 1) = w(k);
      g(k + 1) = g(k);
      --k;
    }
    w(k + 1) = v;
    g(k + 1) = gv;
  }
  // Forward: the last cut with the largest count; backward: the first.
  int c = NB2, best = 0, p = 1;
  for (int i = 1; i <= NIB; ++i) {
    c += g(i) == 1 ? 1 : -1;
    if (c >= best) {
      best = c;
      p = i;
    }
  }
  int d = NB1, q = 1;
  best = 0;
  for (int i = NIB; i >= 1; --i) {
    d += g(i) == 1 ? -1 : 1;
    if (d >= best) {
      best = d;
      q = i;
    }
  }
  int e = NB1;
  if (q < p) {
    std::swap(p, q);
    e = NB2;
  }
  double SEUIL = (w(p) + w(q)) / 2.0;
  int r = 0;
  for (int i = p + 1; i <= q - 1; ++i) {
    e += g(i) == 1 ? 1 : -1;
    if (e >= best) {
      best = e;
      r = i;
    }
  }
  if (r != 0) SEUIL = w(r);
  return SEUIL;
}

int assigned_group(double F, double SEUIL) {
  if (missing(F)) return 0;
  return F - SEUIL > 0.0 ? 2 : 1;
}

int duzeriram_class(double v, int K) {
  // Scores leave [-1, 1] only with negative data, and a threshold only when it lies among
  // missing marks: such values have no place on the axis.
  constexpr double ROUNDING = 1.0e-9;
  if (missing(v) || !(v >= -1.0 - ROUNDING && v <= 1.0 + ROUNDING)) return 0;
  const double h = 2.0 / K;
  const double t = (v + 1.0) / h + 1.0;
  if (t < 1.0) return 1;
  return t >= K ? K : static_cast<int>(t);
}

}  // namespace discriminant
