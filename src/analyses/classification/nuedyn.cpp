#include "analyses/classification/nuedyn.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <functional>

#include "analyses/classification/frame.h"
#include "analyses/classification/nuedyn_candidates.h"
#include "workfiles/short_file.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "numeric/nearest_centre.h"
#include "workfiles/partition_file.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "monitor/defuni.h"
#include "monitor/progstart.h"
#include "runtime/format_impl.h"
#include "runtime/pages.h"
#include "runtime/stop.h"
#include "runtime/threads.h"
#include "state/run_state.h"

using numeric::clamp_int;

using namespace cards;
using namespace workfiles;

namespace classification {

void ALEATO(int previous_draw, std::vector<int>& values, int n, int N, int seed, long long& X) {
  if (previous_draw == 0) X = seed;
  values.resize(static_cast<size_t>(n));
  for (int v = 0; v < n; ++v) {
    for (int s = 0; s < 15; ++s) X = (5 * X) % 8191;
    values[static_cast<size_t>(v)] = static_cast<int>(X % N) + 1;
  }
}

namespace {

using listing::at;

constexpr int PROGRAM_CODE = 205;
constexpr int CARD_TITRE = 1, CARD_PARAM = 2, CARD_OPTIONS = 3, CARD_NOYAUX = 4,
              CARD_LISTE = 5, CARD_LISTE_ETALONS = 6;
constexpr std::string_view PARAM_LABEL =
    "PARAM : NI,NJ,NFSTOC,IOPT,NCL,NFORT,IPOND,LECIJ,LECNO,STAF";
constexpr std::string_view OPTIONS_LABEL = "OPTIONS : NTIR,NETAL,NITER,IOUT,ISORT,HASARD";
constexpr std::string_view NOYAUX_LABEL = "NOYAUX (EFFECTIFS DES NCL NOYAUX) :";
constexpr std::string_view LISTE_DATA = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
constexpr std::string_view LISTE_STANDARDS = "LISTE (LECTURE DU TABLEAU DES ETALONS - A,F) :";
constexpr double EPS = 1e-3;

// Ew.3 as the runtime prints it.
void put_e(std::string& out, double v, int w) {
  std::string field(at(w), ' ');
  if (!rt::fmt_detail::edit_exp(field.data(), w, 3, v, 'E')) field.assign(at(w), '*');
  out += field;
}

struct Run {
  Frame& f;
  // Cards.
  int NI = 0, NJ = 0, NFSTOC = 0, IOPT = 0, NCL = 0, NFORT = 0, IPOND = 0, LECIJ = 0, LECNO = 0,
      STAF = 0;
  // NFSTOC as given, or minus the count implied (TABFAC names a record of fewer)
  int stored = 0;
  int NTIR = 0, NETAL = 0, NITER = 0, IOUT = 0, ISORT = 0, HASARD = 0;
  int data_unit = 0, standard_unit = 0, part_unit = 0;
  // Derived.
  std::vector<int> KS;  // kernel sizes
  int NTOT = 0, MAXK = 0, NTIRE = 0, NROW = 0;
  // Table.
  std::vector<std::string> ids;
  rt::LargeVector<double> x;  // NROW x NJ, by rows
  std::vector<double> W;
  rt::LargeVector<double> Q, p;
  // Draw state.
  std::vector<int> kernel;  // NTOT places
  std::vector<int> kstart;  // start of each kernel in the list
  std::vector<double> kc, cc;  // kernel and class centres, NCL x NJ
  std::vector<double> km, cm;  // kernel and class masses
  std::vector<int> csize, members, cstart, cls, empty;
  std::vector<double> U, V, E, F, C, sums;  // per iteration (NCL x NITER by column)
  int last = 0, converged = 0;
  long long X = 0;
  // Strong forms.
  std::vector<int> order, fsize;
  std::vector<std::vector<int>> flist;
  int NFF = 0, draws = 0;
  std::vector<std::vector<int>> records;  // per draw: sizes, then the class of each element

  explicit Run(Frame& frame) : f(frame) {}
  bool narrow() const { return f.rs.unites.LARGIM == 80; }
  double& at2(std::vector<double>& t, int k, int it) { return t[at(it) * at(NCL) + at(k)]; }
  double at2(const std::vector<double>& t, int k, int it) const {
    return t[at(it) * at(NCL) + at(k)];
  }
  const double* row(int i) const { return x.data() + at(i) * at(NJ); }
  // Element i's first value; its value j is by_j * j further on. During the reallocations
  // the table is held by blocks (xblock elements), the distance passes' layout.
  size_t xblock = 0;
  const double* values(int i, size_t& by_j) const {
    numeric::ElementTable t;
    t.x = x.data();
    t.NJ = at(NJ);
    t.count = at(NI);
    t.block = xblock;
    return numeric::element(t, at(i), by_j);
  }
};

// ---------------------------------------------------------------------------------------
// Reading and metric.

void file_message(const Frame& f, int count, std::string_view word, int unit) {
  short_file(f.rs, count, word, unit, ShortForm::OneLine);
}

void print_table(Run& r) {
  const Frame& f = r.f;
  heading(f, "TABLEAU DES DONNEES");
  f.line(" -------------------");
  f.line("");
  double M = 0.0;
  for (double v : r.x) M = std::max(M, std::fabs(v));
  const int P = factorial::scale_exponent(M);
  if (P != 0) {
    f.line("");
    std::string l = " TOUTES LES VALEURS SONT MULTIPLIEES PAR  10 **";
    listing::put_exponent(l, P, 3);
    f.line(l);
    f.line("");
    f.line("");
  }
  const double scale = std::pow(10.0, P);
  const int width = r.narrow() ? 12 : 20;
  for (int j0 = 0; j0 < r.NJ; j0 += width) {
    const int j1 = std::min(r.NJ, j0 + width);
    std::string h = "      !";
    std::string s = " -----!";
    for (int j = j0; j < j1; ++j) {
      put_i(h, j + 1, 6);
      s += "------";
    }
    f.line(h);
    f.line(s);
    for (int i = 0; i < r.NI; ++i) {
      std::string l = " ";
      put_a(l, r.ids[at(i)], 4);
      l += " !";
      for (int j = j0; j < j1; ++j) put_i(l, factorial::nint(r.row(i)[j] * scale), 6);
      f.line(l);
    }
  }
}

// A parameter out of its range: the free-form message; the program ends.
Next refuse(const Frame& f, std::string_view name, long long value) {
  invalid_value(f, name, value);
  return Next::Error;
}

// More classes than elements would only print empty ones, and a kernel of more standard
// elements than the set has lists the set over again: drawn kernels take their elements
// among the rows. Checked on the cards' NI, then on the rows read when the file is shorter.
// (Kernels given by the user bring their elements, one at least each.)
Next drawn_kernels_fit(const Run& r, int rows) {
  if (r.NTIR < 1) return Next::Go;
  if (r.NCL > rows) return refuse(r.f, "NCL", r.NCL);
  if (r.NETAL > rows) return refuse(r.f, "NETAL", r.NETAL);
  return Next::Go;
}

// LECNUE: the table, the standard elements given by the user, the print, the metric.
int LECNUE(Run& r) {
  Frame& f = r.f;
  const int NJ = r.NJ, announced = r.NI;
  // The tables, once the cards that describe them are read: a LISTE card that does not
  // describe NJ variables is refused before the table is filled.
  auto tables = [&] {
    r.ids.assign(at(r.NROW), std::string(4, ' '));
    r.x.assign(at(r.NROW) * at(NJ), 0.0);
    r.p.assign(at(r.NROW), 0.0);
    r.Q.assign(at(r.NROW), 0.0);
    r.W.assign(at(NJ), 1.0);
  };
  double PTOT = 0.0;
  int read = 0;
  if (r.IOPT == 1) {
    tables();
    std::string fmt;
    FMTSTD(f.rs, "FACT", fmt);
    std::vector<double> factors(at(r.NFSTOC));
    auto get = [&](int i, int unit) {
      int iend = 0;
      double iner = 0.0;
      TABFAC(f.rs, r.ids[at(i)], iner, r.p[at(i)], factors, r.NFSTOC, unit, fmt, iend,
             r.stored);
      if (iend != 0) return false;
      std::copy_n(factors.begin(), NJ, r.x.begin() + static_cast<long>(at(i) * at(NJ)));
      return true;
    };
    for (; read < announced; ++read) {
      if (!get(read, r.data_unit)) break;
      if (!(r.p[at(read)] > 0.0)) {
        two_piece(f, " ON A AU MOINS UNE LIGNE DE POIDS NUL DANS LE ", "TABLEAU DES FACTEURS");
        return 1;
      }
      PTOT += r.p[at(read)];
    }
    if (read == 0) {
      file_message(f, 0, "FACTEURS", r.data_unit);
      return 1;
    }
    if (read < announced) rows_short_of_announced(f.rs, read, announced, r.data_unit);
    else rows_beyond_announced(f.rs, announced, r.data_unit);
    if (r.NTIR == 0) {
      for (int s = 0; s < r.NTOT; ++s) {
        if (!get(read + s, r.standard_unit)) {
          file_message(f, s, "ETALONS", r.standard_unit);
          return 1;
        }
        if (!(r.p[at(read + s)] > 0.0)) {
          two_piece(f, " ON A AU MOINS UNE COLONNE DE POIDS NUL DANS LE ", "TABLEAU DES FACTEURS");
          return 1;
        }
        PTOT += r.p[at(read + s)];
      }
    }
  } else {
    std::vector<std::string> names(at(NJ), std::string(4, ' '));
    auto& formats = reader_state(f.rs).liste.FMTLEC;
    if (factorial::read_card(f, "LIST", LISTE_DATA, CARD_LISTE, 1, {}, NJ, names,
                             std::span<char>(formats[0].data(), formats[0].size())) != 0)
      return 1;
    if (r.NTIR == 0 &&
        factorial::read_card(f, "LIST", LISTE_STANDARDS, CARD_LISTE_ETALONS, 1, {}, NJ, names,
                             std::span<char>(formats[1].data(), formats[1].size())) != 0)
      return 1;
    tables();
    auto get = [&](int i, int unit, std::string& fmt) {
      int iend = 0;
      TABLAF(f.rs, r.ids[at(i)], std::span<double>(r.x.data() + at(i) * at(NJ), at(NJ)), NJ,
             unit, std::span<char>(fmt.data(), fmt.size()), iend);
      return iend == 0;
    };
    for (; read < announced; ++read)
      if (!get(read, r.data_unit, formats[0])) break;
    if (read == 0) {
      file_message(f, 0, "DONNEES", r.data_unit);
      return 1;
    }
    if (read < announced) rows_short_of_announced(f.rs, read, announced, r.data_unit);
    else rows_beyond_announced(f.rs, announced, r.data_unit);
    if (r.NTIR == 0)
      for (int s = 0; s < r.NTOT; ++s)
        if (!get(read + s, r.standard_unit, formats[1])) {
          file_message(f, s, "ETALONS", r.standard_unit);
          return 1;
        }
  }
  if (drawn_kernels_fit(r, read) != Next::Go) return 1;
  r.NI = read;
  if (r.NTIR == 0) {
    for (int s = 0; s < r.NTOT; ++s) r.kernel[at(s)] = read + s + 1;
    r.NI = read + r.NTOT;
  }
  const int NI = r.NI;
  if (r.IOUT != 0) print_table(r);
  if (r.IOPT == 1) {
    for (int i = 0; i < NI; ++i) {
      r.p[at(i)] = r.IPOND == 1 ? 1.0 / NI : r.p[at(i)] / PTOT;
      double s = 0.0;
      for (int j = 0; j < NJ; ++j) s += r.row(i)[j] * r.row(i)[j];
      r.Q[at(i)] = r.p[at(i)] * s;
    }
  } else if (r.IOPT == 2) {
    std::vector<double> c(at(NJ), 0.0);
    for (int i = 0; i < NI; ++i) {
      double* xi = r.x.data() + at(i) * at(NJ);
      double S = 0.0;
      for (int j = 0; j < NJ; ++j) {
        S += xi[j];
        c[at(j)] += xi[j];
      }
      if (!(S > 0.0)) {
        two_piece(f, " ON A AU MOINS UNE LIGNE DE POIDS NUL DANS LE ",
                  "TABLEAU DE CORRESPONDANCES");
        return 1;
      }
      for (int j = 0; j < NJ; ++j) xi[j] /= S;
      r.p[at(i)] = S;
      PTOT += S;
    }
    for (int j = 0; j < NJ; ++j) {
      if (!(c[at(j)] > 0.0)) {
        two_piece(f, " ON A AU MOINS UNE COLONNE DE POIDS NUL DANS LE ",
                  "TABLEAU DE CORRESPONDANCES");
        return 1;
      }
      r.W[at(j)] = PTOT / c[at(j)];
    }
    for (int i = 0; i < NI; ++i) {
      double s = 0.0;
      for (int j = 0; j < NJ; ++j) s += r.W[at(j)] * r.row(i)[j] * r.row(i)[j];
      r.p[at(i)] = r.IPOND == 1 ? 1.0 / NI : r.p[at(i)] / PTOT;
      r.Q[at(i)] = r.p[at(i)] * s;
    }
  } else {
    // Each column times the inverse of its deviation; divided by it where that inverse
    // leaves the reals (a deviation of subnormal values).
    std::vector<double> factor(at(NJ)), sd(at(NJ));
    for (int j = 0; j < NJ; ++j) {
      const numeric::Spread c = numeric::spread(NI, [&](int i) { return r.row(i)[j]; });
      if (c.zero) {
        f.line("");
        f.line(" ON A AU MOINS UNE VARIABLE DE VARIANCE NULLE");
        return 1;
      }
      factor[at(j)] = 1.0 / c.sd;
      sd[at(j)] = c.sd;
    }
    for (int i = 0; i < NI; ++i) {
      double* xi = r.x.data() + at(i) * at(NJ);
      double s = 0.0;
      for (int j = 0; j < NJ; ++j) {
        if (factor[at(j)] <= DBL_MAX)
          xi[j] *= factor[at(j)];
        else
          xi[j] /= sd[at(j)];
        s += xi[j] * xi[j];
      }
      r.p[at(i)] = 1.0 / NI;
      r.Q[at(i)] = r.p[at(i)] * s;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// Draw listings.

// IMPIND: the groups laid out one after the other in list, sizes[k] members each.
void IMPIND(const Run& r, const std::vector<int>& sizes, const std::vector<int>& list,
            int groups, bool kernel_flag) {
  const Frame& f = r.f;
  int L = r.narrow() ? 12 : 20;
  int largest = 0;
  for (int k = 0; k < groups; ++k) largest = std::max(largest, sizes[at(k)]);
  L = std::max(1, std::min(L, largest));
  const std::string sep = " " + std::string(at(14 + 5 * L), '-');
  size_t pos = 0;
  for (int k = 0; k < groups; ++k) {
    f.line(sep);
    const int n = sizes[at(k)];
    const bool blank = n == 0 || (kernel_flag && r.empty[at(k)] != 0);
    std::string l = " !";
    put_i(l, k + 1, 4);
    l += "!";
    put_i(l, n, 5);
    l += " !";
    if (blank) {
      l += std::string(at(5 * L), ' ');
      l += " !";
      f.line(l);
      pos += at(n);
      continue;
    }
    for (int m = 0; m < n; ++m) {
      if (m > 0 && m % L == 0) {
        l += " !";
        f.line(l);
        l = " !    !      !";
      }
      const int e = list[pos + at(m)];
      l += " ";
      put_a(l, e > 0 ? r.ids[at(e - 1)] : std::string(4, ' '), 4);
    }
    const int used = (n - 1) % L + 1;
    l += std::string(at(5 * (L - used)), ' ');
    l += " !";
    f.line(l);
    pos += at(n);
  }
  f.line(sep);
}

// IMPMAT (rows > 0 per iteration, ncol columns) or IMPVEC (one row of ncol values).
void print_values(const Run& r, int ncol, int rows, const std::function<double(int, int)>& v) {
  const Frame& f = r.f;
  const int width = r.narrow() ? 6 : 10;
  for (int c0 = 0; c0 < ncol; c0 += width) {
    const int c1 = std::min(ncol, c0 + width);
    f.line("");
    std::string h = " ", s = " ";
    for (int c = c0; c < c1; ++c) {
      put_i(h, c + 1, 5);
      h += "     !";
      s += "----------!";
    }
    f.line(h);
    f.line(s);
    for (int t = 0; t < rows; ++t) {
      std::string l = " ";
      for (int c = c0; c < c1; ++c) {
        put_e(l, v(t, c), 9);
        l += " !";
      }
      f.line(l);
    }
  }
}

void IMPVEC(const Run& r, int n, const double* values) {
  print_values(r, n, 1, [&](int, int c) { return values[c]; });
}

void IMPMAT(Run& r, int n, std::vector<double>& table) {
  print_values(r, r.NCL, n, [&](int t, int k) { return r.at2(table, k, t); });
}

// ---------------------------------------------------------------------------------------
// One draw.

// CDGVAR: centres and variances of the groups of list (sizes per group), into column it.
void CDGVAR(Run& r, const std::vector<int>& list, const std::vector<int>& sizes,
            std::vector<double>& centres, std::vector<double>& var, const std::vector<double>& mass,
            int it) {
  const int NJ = r.NJ;
  size_t pos = 0;
  for (int k = 0; k < r.NCL; ++k) {
    const int n = sizes[at(k)];
    const size_t start = pos;
    pos += at(n);
    if (r.empty[at(k)] != 0) continue;
    double* c = centres.data() + at(k) * at(NJ);
    std::fill(c, c + NJ, 0.0);
    for (size_t m = start; m < pos; ++m) {
      const int e = list[m];
      if (e <= 0) continue;
      const double pe = r.p[at(e - 1)];
      size_t by_j = 1;
      const double* xe = r.values(e - 1, by_j);
      for (int j = 0; j < NJ; ++j) c[j] += pe * xe[at(j) * by_j];
    }
    const double M = mass[at(k)];
    if (!(M > 0.0)) {
      std::fill(c, c + NJ, 0.0);
      r.at2(var, k, it) = 0.0;
      continue;
    }
    for (int j = 0; j < NJ; ++j) c[j] /= M;
    // The variance from the deviations to the centre: the difference of the mean square
    // norm and the centre's square norm loses every digit of a column whose values lie far
    // from 0 beside their spread (a measurement table is not centred), and leaves a residue
    // of either sign where the group has no spread.
    double s = 0.0;
    for (size_t m = start; m < pos; ++m) {
      const int e = list[m];
      if (e <= 0) continue;
      size_t by_j = 1;
      const double* xe = r.values(e - 1, by_j);
      // Each term added as the distance kernels add it (numeric/nearest_centre.h), so that a
      // kernel's variance and a class's are made alike.
      double d2 = 0.0;
      for (int j = 0; j < NJ; ++j) {
        const double d = xe[at(j) * by_j] - c[j];
        d2 = std::fma(r.W[at(j)] * d, d, d2);
      }
      s += r.p[at(e - 1)] * d2;
    }
    r.at2(var, k, it) = s / M;
  }
}

// The table as the distance kernels take it.
numeric::ElementTable elements(const Run& r) {
  numeric::ElementTable t;
  t.x = r.x.data();
  t.metric = r.W.data();
  t.weight = r.p.data();
  t.NJ = at(r.NJ);
  t.count = at(r.NI);
  t.block = r.xblock;
  return t;
}

// The partition as the candidates' pass reads it.
ClassTable class_table(const Run& r) {
  ClassTable c;
  c.table = elements(r);
  c.centre = r.cc.data();
  c.mass = r.cm.data();
  c.empty = r.empty.data();
  c.cls = r.cls.data();
  c.NCL = r.NCL;
  return c;
}

// CDGVAR's centres for the classes of the assignment, from the sums the assignment made (each
// class's members in increasing element number, as CDGVAR takes them).
void class_centres(Run& r, const std::vector<double>& sums) {
  const int NJ = r.NJ, NCL = r.NCL;
  for (int k = 0; k < NCL; ++k)  // an empty class keeps its centre, as CDGVAR leaves it
    if (r.empty[at(k)] == 0)
      std::copy_n(sums.begin() + static_cast<std::ptrdiff_t>(at(k) * at(NJ)), NJ,
                  r.cc.begin() + static_cast<std::ptrdiff_t>(at(k) * at(NJ)));
  for (int k = 0; k < NCL; ++k) {
    double* c = r.cc.data() + at(k) * at(NJ);
    const double M = r.cm[at(k)];
    if (r.empty[at(k)] != 0) continue;
    if (!(M > 0.0)) {
      std::fill(c, c + NJ, 0.0);
      continue;
    }
    for (int j = 0; j < NJ; ++j) c[j] /= M;
  }
}

// CDGVAR's variances for the classes, U(k, it), from s[k]: the weighted square distances of the
// members to their class's centre, added in element order. The variance is taken from the
// deviations to the centre: the difference of the mean square norm and the centre's square
// norm loses every digit of a column whose values lie far from 0 beside their spread (a
// measurement table is not centred), and leaves a residue of either sign where the group has
// no spread.
void class_variances(Run& r, const std::vector<double>& s, int it) {
  for (int k = 0; k < r.NCL; ++k) {
    if (r.empty[at(k)] != 0) continue;
    const double M = r.cm[at(k)];
    r.at2(r.U, k, it) = M > 0.0 ? s[at(k)] / M : 0.0;
  }
}

// DAGREG: the aggregation distance of element e (from 0) to a group.
double DAGREG(const Run& r, const double* centre, double variance, double mass, int e) {
  numeric::CentreSet group;
  group.centre = centre;
  group.offset = &variance;
  group.scale = &mass;
  group.count = 1;
  return numeric::centre_distance(elements(r), group, at(e), 0);
}

void ECACDG(Run& r, int it) {
  for (int k = 0; k < r.NCL; ++k) {
    double s = 0.0;
    if (r.empty[at(k)] == 0)
      for (int j = 0; j < r.NJ; ++j) {
        const double d = r.cc[at(k) * at(r.NJ) + at(j)] - r.kc[at(k) * at(r.NJ) + at(j)];
        s += r.W[at(j)] * d * d;
      }
    r.at2(r.E, k, it) = s;
  }
}

void kernel_masses(Run& r) {
  size_t pos = 0;
  for (int k = 0; k < r.NCL; ++k) {
    double m = 0.0;
    for (int s = 0; s < r.KS[at(k)]; ++s, ++pos)
      if (r.kernel[pos] > 0) m += r.p[at(r.kernel[pos] - 1)];
    r.km[at(k)] = m;
  }
}

void member_listings(Run& r) {
  r.f.line("");
  r.f.line("      INDIVIDUS DES CLASSES");
  IMPIND(r, r.csize, r.members, r.NCL, false);
  r.f.line("");
  r.f.line("      INDIVIDUS DES NOYAUX");
  IMPIND(r, r.KS, r.kernel, r.NCL, true);
}

// The members of each class, in increasing element number, from the assignment: made when
// they are listed, and once after the last reallocation.
void class_members(Run& r) {
  int s = 0;
  for (int k = 0; k < r.NCL; ++k) {
    r.cstart[at(k)] = s;
    s += r.csize[at(k)];
  }
  std::vector<int> next(r.cstart);
  for (int i = 0; i < r.NI; ++i) {
    const int k = r.cls[at(i)] - 1;
    r.members[at(next[at(k)]++)] = i + 1;
  }
}

// The table by blocks for the reallocation passes while it lives, by element again after.
struct Blocks {
  Run& r;
  explicit Blocks(Run& run) : r(run) {
    r.xblock = numeric::table_block(at(r.NJ));
    numeric::to_blocks(r.x.data(), at(r.NI), at(r.NJ), r.xblock);
  }
  ~Blocks() {
    numeric::to_rows(r.x.data(), at(r.NI), at(r.NJ), r.xblock);
    r.xblock = 0;
  }
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
};

// The kernels' rebuilding, for every class not empty: the NS elements nearest its centre by
// the aggregation distance, the later of equal distances first, within the largest distance of
// its present kernel.
//
// The distances need the class variance U, itself a sum over the whole table of the members'
// distances to their centre; the two would be two passes over the table. They are one: while
// the members' distances are added, each class keeps its `width` nearest elements by the
// distance made with a guess G in place of U (the key), more than the kernel holds
// (find_candidates, nuedyn_candidates.h). Once U is known, the candidates' distances are made
// exactly and the kernel chosen among them, as the pass over the whole table would choose it,
// when every other element is shown to be farther than the kernel's last
// (candidates_suffice). Where that is not shown (ties, an odd guess, weights far apart, values
// near the ends of the range), the class takes the pass over the whole table with U, as
// before. Either way the kernel holds the same elements and distances.

// The guesses of the class variances for the keys: with equal weights any guess ranks the
// elements as U does (it moves every key alike), so the last iteration's U, or the kernel's
// variance at the first; with unequal weights, the mean square norm of the members less the
// centre's square norm, near U but for rounding.
void variance_guesses(const Run& r, int t, Candidates& w) {
  const int NCL = r.NCL, NJ = r.NJ;
  if (w.pmin == w.pmax) {
    for (int k = 0; k < NCL; ++k)
      w.guess[at(k)] = t > 0 ? r.at2(r.U, k, t - 1) : r.at2(r.V, k, t);
  } else {
    std::vector<double> q(at(NCL), 0.0);
    for (int i = 0; i < r.NI; ++i) q[at(r.cls[at(i)] - 1)] += r.Q[at(i)];
    for (int k = 0; k < NCL; ++k) {
      const double* c = r.cc.data() + at(k) * at(NJ);
      double sc = 0.0;
      for (int j = 0; j < NJ; ++j) sc += r.W[at(j)] * c[j] * c[j];
      w.guess[at(k)] = q[at(k)] / r.cm[at(k)] - sc;
    }
  }
  for (double& g : w.guess)
    if (!(g >= 0.0 && g <= std::numeric_limits<double>::max())) g = 0.0;
}

// The rebuilding of the kernels at iteration t, with U(k, t) made on the way: the NS nearest
// elements of each class not empty into nd and ne (MAXK a class), the bound with which each
// list starts into w.bound; w.start is each kernel's first place.
void rebuild_kernels(Run& r, int t, Candidates& w, std::vector<double>& nd, std::vector<int>& ne) {
  const int NI = r.NI, NCL = r.NCL, NJ = r.NJ, MAXK = r.MAXK;
  const numeric::ElementTable table = elements(r);
  const ClassTable classes_now = class_table(r);
  size_t pos = 0;
  for (int k = 0; k < NCL; ++k) {
    w.start[at(k)] = static_cast<int>(pos);
    pos += at(std::max(r.KS[at(k)], 0));
  }
  variance_guesses(r, t, w);
  numeric::CentreSet keys;
  keys.centre = r.cc.data();
  keys.offset = w.guess.data();
  keys.scale = r.cm.data();
  keys.skip = r.empty.data();
  keys.count = NCL;
  // After the first iteration, the candidates start within a little more than the largest key
  // of the present kernel, as the kernels' lists start within its largest distance.
  for (int k = 0; k < NCL; ++k) {
    double seed = kNoBound;
    if (t > 0 && r.empty[at(k)] == 0) {
      seed = 0.0;
      for (int m = w.start[at(k)]; m < w.start[at(k)] + r.KS[at(k)]; ++m)
        if (r.kernel[at(m)] > 0)
          seed = std::max(seed, numeric::centre_distance(table, keys, at(r.kernel[at(m)] - 1), k));
      seed *= 1.0 + 0x1p-20;
      if (!(seed <= std::numeric_limits<double>::max())) seed = kNoBound;
    }
    w.seed[at(k)] = w.key_bound[at(k)] = seed;
  }
  find_candidates(classes_now, t, w);
  class_variances(r, w.s, t);
  // Each kernel chosen among its class's candidates, in element order, by their distances.
  bool again = false;
  std::vector<int> cand;
  for (int k = 0; k < NCL; ++k) {
    w.redo[at(k)] = 1;
    if (r.empty[at(k)] != 0) continue;
    const int NS = r.KS[at(k)];
    const double* centre = r.cc.data() + at(k) * at(NJ);
    const double Uk = r.at2(r.U, k, t), Mk = r.cm[at(k)];
    double B = kNoBound;
    if (t > 0) {
      B = 0.0;
      for (int m = w.start[at(k)]; m < w.start[at(k)] + NS; ++m)
        if (r.kernel[at(m)] > 0) B = std::max(B, DAGREG(r, centre, Uk, Mk, r.kernel[at(m)] - 1));
    }
    w.bound[at(k)] = B;
    double* ndk = nd.data() + at(k) * at(MAXK);
    int* nek = ne.data() + at(k) * at(MAXK);
    std::fill_n(ndk, NS, B);
    std::fill_n(nek, NS, 0);
    const int* cek = w.ce.data() + at(k) * at(w.width);
    cand.assign(cek, cek + w.width);
    cand.erase(std::remove(cand.begin(), cand.end(), 0), cand.end());
    std::sort(cand.begin(), cand.end());
    for (int y : cand) {
      const double Dy = DAGREG(r, centre, Uk, Mk, y - 1);
      if (Dy <= B) B = insert_nearer(ndk, nek, NS, Dy, y);
    }
    w.redo[at(k)] = candidates_suffice(classes_now, w, k, Uk, ndk[NS - 1]) ? 0 : 1;
    again = again || w.redo[at(k)] != 0;
  }
  if (!again) return;
  // The classes whose kernels the candidates could not show: every element's distance, with U.
  for (int k = 0; k < NCL; ++k) {
    if (w.redo[at(k)] == 0) continue;
    std::fill_n(nd.data() + at(k) * at(MAXK), std::max(r.KS[at(k)], 0), w.bound[at(k)]);
    std::fill_n(ne.data() + at(k) * at(MAXK), std::max(r.KS[at(k)], 0), 0);
  }
  std::vector<int> skip(at(NCL));
  for (int k = 0; k < NCL; ++k) skip[at(k)] = w.redo[at(k)] == 0 || r.empty[at(k)] != 0;
  numeric::CentreSet classes;
  classes.centre = r.cc.data();
  classes.offset = &r.at2(r.U, 0, t);
  classes.scale = r.cm.data();
  classes.skip = skip.data();
  classes.count = NCL;
  std::vector<double> bound(w.bound);
  for (size_t y0 = 0; y0 < at(NI); y0 += w.chunk) {
    const size_t y1 = std::min(at(NI), y0 + w.chunk);
    numeric::centre_distances(table, classes, y0, y1, w.D.data(), bound.data());
    keep_nearest(w.D.data(), y1 - y0, y0, NCL, skip.data(), r.KS.data(), nd.data(), ne.data(),
                 at(MAXK), bound.data());
  }
}

// PARTIT: the reallocations of one draw. Returns Next::Error after the message of an
// element that no kernel can take.
Next PARTIT(Run& r) {
  const int NI = r.NI, NCL = r.NCL, NJ = r.NJ;
  kernel_masses(r);
  CDGVAR(r, r.kernel, r.KS, r.kc, r.V, r.km, 0);
  double Cprev = 0.0;
  std::vector<double> nd(at(NCL) * at(r.MAXK));
  std::vector<int> ne(at(NCL) * at(r.MAXK));
  const numeric::ElementTable table = elements(r);
  Candidates rebuild(class_table(r), r.MAXK);
  // Elements assigned at a time: enough blocks for the threads, few enough to stay in cache.
  const size_t assign_chunk = 4096 * at(std::max(4, 2 * rt::thread_count()));
  std::vector<double> sums(at(NCL) * at(NJ));
  // A set of centres (the kernels, or the classes) with their offsets and scales, the empty
  // classes skipped.
  auto centre_set = [&](const double* centre, const double* offset, const double* scale) {
    numeric::CentreSet set;
    set.centre = centre;
    set.offset = offset;
    set.scale = scale;
    set.skip = r.empty.data();
    set.count = NCL;
    return set;
  };
  r.converged = 0;
  int t = 0;
  for (t = 0; t < r.NITER; ++t) {
    // Assignment: each element to the nearest kernel, a chunk at a time, and into its
    // class's weighted sums, mass and size, in element order, in the same pass.
    std::fill(r.csize.begin(), r.csize.end(), 0);
    std::fill(sums.begin(), sums.end(), 0.0);
    std::fill(r.cm.begin(), r.cm.end(), 0.0);
    const numeric::CentreSet kernels = centre_set(r.kc.data(), &r.at2(r.V, 0, t), r.km.data());
    numeric::ClassSums class_sums;
    class_sums.sum = sums.data();
    class_sums.mass = r.cm.data();
    class_sums.size = r.csize.data();
    class_sums.count = NCL;
    for (size_t i0 = 0; i0 < at(NI); i0 += assign_chunk) {
      numeric::ElementTable part = table;
      part.x += i0 * at(NJ);
      part.weight += i0;
      part.count = std::min(assign_chunk, at(NI) - i0);
      const int before = std::accumulate(r.csize.begin(), r.csize.end(), 0);
      numeric::nearest_centres(part, kernels, r.cls.data() + i0, &class_sums);
      const size_t i1 = i0 + part.count;
      // Every element of the chunk counted in a class, or the first that is not.
      if (at(std::accumulate(r.csize.begin(), r.csize.end(), 0) - before) == part.count) continue;
      for (size_t i = i0; i < i1; ++i) {
        if (r.cls[i] != 0) continue;
        r.f.line("");
        std::string l = " L'INDIVIDU ";
        l += r.ids[i];
        l += " N'EST AFFECTE A AUCUNE CLASSE (DISTANCES TROP GRANDES OU NOYAUX VIDES) - STOP";
        r.f.line(l);
        return Next::Error;
      }
    }
    for (int k = 0; k < NCL; ++k) {
      r.empty[at(k)] = r.csize[at(k)] == 0 ? 1 : 0;
      if (r.empty[at(k)] != 0) r.at2(r.U, k, t) = 0.0;
    }
    class_centres(r, sums);
    for (int k = 0; k < NCL; ++k) {
      if (r.empty[at(k)] == 0 && r.KS[at(k)] <= 0) {
        r.f.line("ERREUR dans subroutine partit");
        r.f.line(" peut etre un noyau de 0 etalons !!! ? ");
        r.f.line(" STOP");
        throw rt::ProcessStop{1};
      }
    }
    // The class variances U(k, t), and the kernels rebuilt: for each class, the NS elements
    // nearest its centre (the later of equal distances first), within the largest distance of
    // its present kernel.
    rebuild_kernels(r, t, rebuild, nd, ne);
    const std::vector<int>& start = rebuild.start;
    double C = 0.0;
    for (int k = 0; k < NCL; ++k) {
      const int NS = r.KS[at(k)];
      if (r.empty[at(k)] != 0) {
        r.at2(r.F, k, t) = 0.0;
        std::fill_n(r.kernel.begin() + static_cast<std::ptrdiff_t>(start[at(k)]), std::max(NS, 0), 0);
        r.km[at(k)] = 0.0;
        continue;
      }
      const double* ndk = nd.data() + at(k) * at(r.MAXK);
      const int* nek = ne.data() + at(k) * at(r.MAXK);
      double Fk = 0.0, mk = 0.0;
      for (int m = 0; m < NS; ++m) {
        r.kernel[start[at(k)] + at(m)] = nek[m];
        if (nek[m] > 0) {
          Fk += ndk[m];
          mk += r.p[at(nek[m] - 1)];
        }
      }
      r.at2(r.F, k, t) = Fk;
      r.km[at(k)] = mk;
      C += Fk;
    }
    r.C[at(t)] = C;
    CDGVAR(r, r.kernel, r.KS, r.kc, r.V, r.km, t);
    if (r.ISORT != 0) {
      r.f.line("");
      std::string l = " ***** ITERATION NUMERO";
      put_i(l, t + 1, 4);
      r.f.line(l);
      class_members(r);
      member_listings(r);
      ECACDG(r, t);
      double sv = 0.0, su = 0.0, se = 0.0;
      for (int k = 0; k < NCL; ++k) {
        if (r.empty[at(k)] != 0) {
          r.at2(r.V, k, t) = 0.0;
          r.at2(r.U, k, t) = 0.0;
          r.at2(r.E, k, t) = 0.0;
        }
        sv += r.at2(r.V, k, t);
        su += r.at2(r.U, k, t);
        se += r.at2(r.E, k, t);
      }
      r.sums[at(3 * t)] = sv;
      r.sums[at(3 * t + 1)] = su;
      r.sums[at(3 * t + 2)] = se;
    }
    if (t < r.NITER - 1)
      for (int k = 0; k < NCL; ++k) r.at2(r.V, k, t + 1) = r.at2(r.V, k, t);
    // A criterion of 0 cannot settle any further: the draw has converged.
    if (C == 0.0 || std::fabs(1.0 - Cprev / C) <= EPS) {
      r.converged = 1;
      break;
    }
    Cprev = C;
  }
  r.last = std::min(t, r.NITER - 1) + 1;
  class_members(r);
  if (r.ISORT != 1) {
    ECACDG(r, r.last - 1);
    member_listings(r);
  }
  return Next::Go;
}

// ---------------------------------------------------------------------------------------
// Strong forms.

// FORTES: the strong forms refined by the draw's partition. Returns false when they
// overflow NFORT.
bool FORTES(Run& r) {
  const int NI = r.NI;
  ++r.draws;
  if (r.part_unit > 0) {
    std::vector<int> rec(r.csize);
    rec.insert(rec.end(), r.cls.begin(), r.cls.begin() + NI);
    r.records.push_back(std::move(rec));
  }
  std::vector<int> order, sizes;
  std::vector<std::vector<int>> lists;
  if (r.draws == 1) {
    for (int k = 0; k < r.NCL; ++k) {
      if (r.csize[at(k)] == 0) continue;
      for (int m = 0; m < r.csize[at(k)]; ++m) order.push_back(r.members[at(r.cstart[at(k)] + m)]);
      sizes.push_back(r.csize[at(k)]);
      lists.push_back({k + 1});
    }
  } else {
    std::vector<char> placed(at(NI) + 1, 0);
    size_t pos = 0;
    for (size_t g = 0; g < r.fsize.size(); ++g) {
      const size_t start = pos, end = pos + at(r.fsize[g]);
      pos = end;
      for (size_t m = start; m < end; ++m) {
        const int e = r.order[m];
        if (placed[at(e)]) continue;
        const int c = r.cls[at(e - 1)];
        int n = 0;
        for (size_t q = m; q < end; ++q) {
          const int y = r.order[q];
          if (!placed[at(y)] && r.cls[at(y - 1)] == c) {
            placed[at(y)] = 1;
            order.push_back(y);
            ++n;
          }
        }
        sizes.push_back(n);
        std::vector<int> l = r.flist[g];
        l.push_back(c);
        lists.push_back(std::move(l));
      }
    }
  }
  const int NFF = static_cast<int>(sizes.size());
  if (NFF > r.NFORT) {
    r.f.line("");
    r.f.line("      LE NOMBRE MAXIMUM DES FORMES FORTES PREVU N'EST PAS SUFFISANT");
    std::string l = "      ON EN A AU MOINS";
    put_i(l, NFF, 6);
    r.f.line(l);
    return false;
  }
  r.order = std::move(order);
  r.fsize = std::move(sizes);
  r.flist = std::move(lists);
  r.NFF = NFF;
  r.f.line("");
  std::string l = "      NOMBRE DE FORMES FORTES:";
  put_i(l, NFF, 4);
  r.f.line(l);
  return true;
}

void IMPFOR(Run& r) {
  heading(r.f, "     INDIVIDUS DES FORMES FORTES");
  r.empty.assign(std::max<size_t>(r.empty.size(), at(r.NFF)), 0);
  IMPIND(r, r.fsize, r.order, r.NFF, false);
  if (r.ISORT == 0) return;
  r.f.line("");
  r.f.line(" NUMEROS DES CLASSES DANS LES TIRAGES, DEFINISSANT LES FORMES FORTES :");
  const int per = r.narrow() ? 14 : 20;
  for (int g = 0; g < r.NFF; ++g) {
    r.f.line("");
    std::string l = " ";
    put_i(l, g + 1, 4);
    l += " : ";
    const auto& cl = r.flist[at(g)];
    for (size_t m = 0; m < cl.size(); ++m) {
      if (m > 0 && m % at(per) == 0) {
        r.f.line(l);
        l = "        ";
      }
      put_i(l, cl[m], 5);
    }
    r.f.line(l);
  }
}

// STOPAR: the partition file, then its summary. Returns false when it cannot be closed.
bool STOPAR(Run& r) {
  const int NI = r.NI, D = r.draws, NP = D + 1;
  std::vector<int> table(at(NP) * at(NI), 0), counts(at(NP), 0);
  for (int d = 0; d < D; ++d) {
    const auto& rec = r.records[at(d)];
    std::vector<int> number(at(r.NCL) + 1, 0);
    int n = 0;
    for (int k = 0; k < r.NCL; ++k)
      if (rec[at(k)] != 0) number[at(k) + 1] = ++n;
    counts[at(d)] = n;
    for (int i = 0; i < NI; ++i) table[at(d) * at(NI) + at(i)] = number[at(rec[at(r.NCL + i)])];
  }
  size_t pos = 0;
  for (int g = 0; g < r.NFF; ++g)
    for (int m = 0; m < r.fsize[at(g)]; ++m)
      table[at(D) * at(NI) + at(r.order[pos++] - 1)] = g + 1;
  counts[at(D)] = r.NFF;
  std::vector<std::string> ids(r.ids.begin(), r.ids.begin() + NI);
  if (write_partition_file(r.f.rs, ids, table, NP, r.part_unit) != 0) {
    close_failure(r.f, "PARTITIONS", r.part_unit);
    return false;
  }
  const Frame& f = r.f;
  std::string l(1, f.rs.unites.CSAUT);
  l += "ON STOCKE DANS LE FICHIER";
  put_i(l, r.part_unit, 3);
  l += ", ";
  put_i(l, NP, 3);
  l += " PARTITIONS";
  f.line(l);
  f.line(" Y COMPRIS CELLE DONNEE PAR LES FORMES FORTES");
  f.line("");
  f.line("");
  l = " IMPRESSION DES";
  const int shown = std::min(NI, 10);
  put_i(l, shown, 3);
  l += " PREMIERS INDIVIDUS";
  f.line(l);
  f.line("");
  auto numbers = [&](std::string head, const std::function<std::string(int)>& field) {
    for (int c = 0; c < NP; ++c) {
      if (c > 0 && c % 15 == 0) {
        f.line(head);
        head = "        ";
      }
      head += field(c);
    }
    f.line(head);
  };
  numbers(" EFF.   ", [&](int c) {
    std::string s;
    put_i(s, counts[at(c)], 4);
    return s;
  });
  numbers(" -------", [](int) { return std::string("----"); });
  for (int i = 0; i < shown; ++i) {
    std::string h = " ";
    put_a(h, ids[at(i)], 4);
    h += "   ";
    numbers(h, [&](int c) {
      std::string s;
      put_i(s, table[at(c) * at(NI) + at(i)], 4);
      return s;
    });
  }
  return true;
}

// DYNTIR: every draw, its listings and its strong forms.
Next DYNTIR(Run& r) {
  const int NCL = r.NCL;
  const size_t cols = at(NCL) * at(r.NITER);
  r.U.assign(cols, 0.0);
  r.V.assign(cols, 0.0);
  r.E.assign(cols, 0.0);
  r.F.assign(cols, 0.0);
  r.C.assign(at(r.NITER), 0.0);
  r.sums.assign(3 * at(r.NITER), 0.0);
  r.kc.assign(at(NCL) * at(r.NJ), 0.0);
  r.cc.assign(at(NCL) * at(r.NJ), 0.0);
  r.km.assign(at(NCL), 0.0);
  r.cm.assign(at(NCL), 0.0);
  r.csize.assign(at(NCL), 0);
  r.cstart.assign(at(NCL), 0);
  r.empty.assign(at(NCL), 0);
  r.members.assign(at(r.NI), 0);
  r.cls.assign(at(r.NI), 0);
  const int passes = r.NTIR == 0 ? 1 : r.NTIR;
  const Blocks blocks(r);
  for (int d = 1; d <= passes; ++d) {
    if (r.NTIR != 0) {
      std::string l(1, r.f.rs.unites.CSAUT);
      l += "********** TIRAGE AU HASARD DES NOYAUX  NUMERO";
      put_i(l, d, 3);
      r.f.line(l);
      r.f.line("");
      ALEATO(d - 1, r.kernel, r.NTOT, r.NI, r.HASARD, r.X);
    }
    std::fill(r.empty.begin(), r.empty.end(), 0);
    IMPIND(r, r.KS, r.kernel, NCL, false);
    const Next n = PARTIT(r);
    if (n != Next::Go) return n;
    r.f.line("");
    if (r.converged != 0) {
      std::string l = " LA CONVERGENCE EST ATTEINTE A L'ITERATION";
      put_i(l, r.last, 3);
      r.f.line(l);
    } else {
      r.f.line(" LA CONVERGENCE N'A PAS ETE ATTEINTE");
    }
    const int t = r.last - 1;
    if (r.ISORT == 0) {
      r.f.line("");
      const int width = r.narrow() ? 4 : 6;
      const std::string pad(33, ' ');
      for (int k0 = 0; k0 < NCL; k0 += width) {
        const int k1 = std::min(NCL, k0 + width);
        std::string h = pad + "!", s = pad + "!";
        for (int k = k0; k < k1; ++k) {
          h += " ";
          put_i(h, k + 1, 8);
          h += " !";
          s += " -------- !";
        }
        r.f.line(h);
        r.f.line(s);
        auto row = [&](std::string_view label, const std::function<void(std::string&, int)>& v) {
          std::string l;
          put_a(l, label, 33);
          l += "!";
          for (int k = k0; k < k1; ++k) {
            l += " ";
            v(l, k);
            l += " !";
          }
          r.f.line(l);
          r.f.line(s);
        };
        row("EFFECTIFS DES CLASSES", [&](std::string& l, int k) { put_i(l, r.csize[at(k)], 8); });
        row("VARIANCES DES CLASSES", [&](std::string& l, int k) { put_e(l, r.at2(r.U, k, t), 8); });
        row("VARIANCES DES NOYAUX ", [&](std::string& l, int k) { put_e(l, r.at2(r.V, k, t), 8); });
        row("DISTANCE CDG CLASSES-CDG NOYAUX ",
            [&](std::string& l, int k) { put_e(l, r.at2(r.E, k, t), 8); });
        row("COUT ASSOCIE A LA CLASSE        ",
            [&](std::string& l, int k) { put_e(l, r.at2(r.F, k, t), 8); });
        r.f.line("");
      }
      r.f.line("");
      r.f.line(" VALEUR DU CRITERE POUR CHAQUE ITERATION");
      IMPVEC(r, r.last, r.C.data());
    } else {
      std::vector<double> sv(at(r.last)), su(at(r.last)), se(at(r.last));
      for (int q = 0; q < r.last; ++q) {
        sv[at(q)] = r.sums[at(3 * q)];
        su[at(q)] = r.sums[at(3 * q + 1)];
        se[at(q)] = r.sums[at(3 * q + 2)];
      }
      auto title = [&](std::string_view a) {
        r.f.line("");
        r.f.line(a);
      };
      title(" VARIANCE DES NOYAUX A CHAQUE ITERATION");
      IMPMAT(r, r.last, r.V);
      title(" SOMME DES VARIANCES DES NOYAUX A CHAQUE ITERATION");
      IMPVEC(r, r.last, sv.data());
      title(" VARIANCES DES CLASSES A CHAQUE ITERATION");
      IMPMAT(r, r.last, r.U);
      title(" SOMME DES VARIANCES DES CLASSES A CHAQUE ITERATION");
      IMPVEC(r, r.last, su.data());
      title(" DISTANCES DES CGR DES NOYAUX AUX CGR DES CLASSES A CHAQUE ITERATION");
      IMPMAT(r, r.last, r.E);
      title(" SOMME DES DISTANCES DES CGR DES NOYAUX AUX CGR DES CLASSES A CHAQUE ITERATION");
      IMPVEC(r, r.last, se.data());
      title(" DISTANCES DES NOYAUX DES CLASSES");
      IMPMAT(r, r.last, r.F);
      title(" VALEUR DU CRITERE POUR CHAQUE ITERATION");
      IMPVEC(r, r.last, r.C.data());
    }
    if (!FORTES(r)) return Next::Error;
  }
  r.NFORT = r.NFF;
  IMPFOR(r);
  return Next::Go;
}

// ---------------------------------------------------------------------------------------
// The program.

Next open_units(Run& r, int& status) {
  Frame& f = r.f;
  if (r.LECIJ == 2) {
    r.data_unit = f.rs.unites.IENTR;
  } else {
    DEFUNI(f.rs, r.LECIJ == 3 ? "LBIN" : "LECT", "OUVE", r.data_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  if (r.LECNO == 2) {
    r.standard_unit = f.rs.unites.IENTR;
  } else if (r.LECNO == 1 || r.LECNO == 3) {
    DEFUNI(f.rs, r.LECNO == 3 ? "LBIN" : "LECT", "OUVE", r.standard_unit, 2, status);
    if (status != 0) return Next::Return;
  }
  if (r.STAF > 0) {
    DEFUNI(f.rs, "ECRI", "OUVE", r.part_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  return Next::Go;
}

Next run(Run& r, int& MEMOIR, int& status, Words& used) {
  Frame& f = r.f;
  std::string title(80, ' ');
  if (factorial::read_card(f, "A80 ", "TITRE :", CARD_TITRE, 1, {}, 1, {},
                           std::span<char>(title.data(), title.size())) != 0)
    return Next::Error;
  int v[10] = {};
  if (factorial::read_card(f, "16I5", PARAM_LABEL, CARD_PARAM, 10, v) != 0) return Next::Error;
  r.NI = v[0];
  r.NJ = v[1];
  r.NFSTOC = v[2];
  r.IOPT = v[3];
  r.NCL = v[4];
  r.NFORT = v[5];
  r.IPOND = v[6];
  r.LECIJ = v[7];
  r.LECNO = v[8];
  r.STAF = v[9];
  if (r.NFSTOC == 0) r.NFSTOC = r.NJ;
  r.stored = v[2] > 0 ? v[2] : -std::max(r.NFSTOC, 0);
  if (r.LECIJ == 0) r.LECIJ = 1;
  if (r.LECNO == 0) r.LECNO = 1;
  // Values no table can be read with, refused before any unit is opened.
  if (r.NI < 1) return refuse(f, "NI", r.NI);
  if (r.NJ < 1) return refuse(f, "NJ", r.NJ);
  if (r.NCL < 1) return refuse(f, "NCL", r.NCL);
  if (r.NFSTOC < r.NJ) {
    invalid_value(f, "NFSTOC", r.NFSTOC);
    f.free_line({"NFSTOC DOIT ETRE AU MOINS EGAL A NJ=", r.NJ});
    return Next::Error;
  }
  if (r.LECIJ < 1 || r.LECIJ > 3) return refuse(f, "LECIJ", r.LECIJ);
  if (r.LECNO < -1 || r.LECNO > 3) return refuse(f, "LECNO", r.LECNO);
  Next n = open_units(r, status);
  if (n != Next::Go) return n;
  int o[6] = {};
  if (factorial::read_card(f, "16I5", OPTIONS_LABEL, CARD_OPTIONS, 6, o) != 0) return Next::Error;
  r.NTIR = o[0];
  r.NETAL = o[1];
  r.NITER = o[2];
  r.IOUT = o[3];
  r.ISORT = o[4];
  r.HASARD = o[5] == 0 ? 23 : o[5];
  if (const Next n = drawn_kernels_fit(r, r.NI); n != Next::Go) return n;
  if (MEMOIR < r.NCL) {
    f.line("");
    f.line(" POUR LA LECTURE DES CARTES PARAMETRES");
    used = r.NCL;
    return Next::Memory;
  }
  // The listing numbers the draws in three columns, and every draw lists its partition.
  if (r.NTIR < 0 || r.NTIR > 999) return refuse(f, "NTIR", r.NTIR);
  // A kernel of more standard elements than the set has elements lists the set over again.
  if (r.NTIR >= 1 && r.NETAL < 1) return refuse(f, "NETAL", r.NETAL);
  if (r.NITER < 1) return refuse(f, "NITER", r.NITER);
  // The generator stays at 0 from a seed of 0 or a multiple of 8191.
  if (r.NTIR >= 1 && (r.HASARD < 0 || r.HASARD % 8191 == 0))
    return refuse(f, "HASARD", r.HASARD);
  if (r.NTIR == 0 && r.LECNO == -1) return refuse(f, "LECNO", r.LECNO);
  if (r.NTIR == 0) {
    // The need of a set of NI + NCL rows at least, checked before the NCL kernel sizes are
    // read.
    const Words least = (Words(r.NJ) + 7) * (Words(r.NI) + r.NCL) + (Words(2) * r.NJ + 10) * r.NCL;
    used = least;
    if (const Next fits = factorial::check_memory(f, least, MEMOIR); fits != Next::Go) return fits;
  }
  r.KS.assign(at(r.NCL), r.NETAL);
  if (r.NTIR == 0) {
    // A shorter list leaves kernels of no place, reported below.
    if (factorial::read_list_card(f, "16I5", NOYAUX_LABEL, CARD_NOYAUX, r.NCL, r.KS) != 0)
      return Next::Error;
    for (int k = 0; k < r.NCL; ++k) {
      if (r.KS[at(k)] >= 1) continue;
      // A kernel of no standard element has no distance to any element: refused.
      f.line("");
      f.free_line({"ATTENTION, ci dessus effectif nul ou manquant"});
      f.free_line({"    pour le noyau numero ", k + 1});
      return refuse(f, "NOYAUX", r.KS[at(k)]);
    }
  }
  long long ntot = 0;
  for (int k : r.KS) {
    ntot += k;
    r.MAXK = std::max(r.MAXK, k);
  }
  if (ntot > INT_MAX / 2) return refuse(f, "NOYAUX", ntot);
  r.NTOT = static_cast<int>(ntot);
  r.NTIRE = std::max(r.NTIR, 1);
  r.NROW = clamp_int(r.NTIR >= 1 ? Words(r.NI).count() : (Words(r.NI) + r.NTOT).count());
  const Words NROW = r.NTIR >= 1 ? Words(r.NI) : Words(r.NI) + r.NTOT;
  const Words NJ = r.NJ, NCL = r.NCL, NITER = r.NITER, NFORT = std::max(r.NFORT, 0),
              NTIRE = r.NTIRE;
  const Words M1 = (NJ + 7) * NROW + (Words(2) * NJ + 10) * NCL + r.NFSTOC + r.NTOT +
                   Words(2) * (NTIRE + 1) * NFORT + Words(4) * NITER + Words(2) * r.MAXK;
  const Words M2 = Words(4) * NITER * NCL;
  const Words M3 = r.STAF > 0 ? (NTIRE + 3) * NROW + NCL + NFORT + Words(2) * NTIRE + 1 : Words(0);
  const Words need = max(M3, M1 + M2);
  used = need;
  n = factorial::check_memory(f, need, MEMOIR);
  if (n != Next::Go) return n;
  used = r.STAF > 0 ? M3 : M1 + M2;
  r.kernel.assign(at(r.NTOT), 0);
  if (r.IOPT < 1) {
    f.line(" ERREUR SUR LE PARAMETRE IDIST");
    return Next::Error;
  }
  f.line("");
  if (r.IOPT == 1) {
    f.line(" DISTANCE EUCLIDIENNE SUR FACTEURS");
  } else if (r.IOPT == 2) {
    f.line(" DISTANCE DU CHI2");
  } else {
    f.line(" DISTANCE EUCLIDIENNE");
    r.IOPT = 3;
  }
  if (r.IPOND == 1) {
    f.line("");
    f.line(" PONDERATION UNIFORME");
  }
  if (LECNUE(r) != 0) return Next::Error;
  n = DYNTIR(r);
  if (n != Next::Go) return n;
  if (r.part_unit > 0) {
    // The writer's layout holds the NFF forms found, not the NFORT provided for.
    used = (NTIRE + 3) * NROW + NCL + Words(r.NFF) + Words(2) * NTIRE + 1;
    if (!STOPAR(r)) return Next::Error;
  }
  return Next::Go;
}

}  // namespace

}  // namespace classification

void NUEDYN(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  Frame f(rs, PROGRAM_CODE);
  DEBPRG(rs, f.MODBAT, rs.unites.IENTR, rs.unites.IIMPR);
  program_banner(f, {" NUEES DYNAMIQUES (NUEDYN)"});
  Run r(f);
  Words used = 0;
  const Next next = factorial::guarded(f, [&]() { return run(r, MEMOIR, status, used); });
  factorial::end_program(f, next, used, MEMOIR);
}
