#include "analyses/regression/regqox.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analyses/regression/frame.h"
#include "analyses/regression/pivot.h"
#include "cards/program_cards.h"
#include "cards/labels_regression.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/need.h"
#include "workfiles/short_file.h"
#include "listing/plotpt.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "runtime/stop.h"
#include "runtime/threads.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace listing;
using namespace numeric;
using namespace workfiles;

namespace {

using discriminant::blank_lines;
using listing::put_f;
using program::put_a;
using program::put_i;
using regression::heading;
using regression::Next;
using regression::put_e;
using regression::refuse;

constexpr cards::Programs PROGRAM = "REGQOX";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr std::string_view BANNER =
    " REGRESSION USUELLE ET SOUS CONTRAINTES DE POSITIVITE (REGQOX)";
using cards::labels::regqox::OPTIONS_LABEL;
using cards::labels::regqox::PARAM_LABEL;
using cards::labels::regqox::SEUILS_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
constexpr int CARD_PARAM = cards::REGQOX_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::REGQOX_CARDS.ordinal("OPTIONS"),
              CARD_SEUILS = cards::REGQOX_CARDS.ordinal("SEUILS"),
              CARD_LISTE = cards::REGQOX_CARDS.ordinal("LISTE");

// The smallest tolerance of a variable (1 - R2 of it on the variables in the model) that the
// engine pivots on: below it the variable is collinear with them.
constexpr double EPS = 1.0E-6;
constexpr double PLOT_K = 27.0 / 61.0;  // the factor of every plot ordinate

using listing::at;
std::string blanks(int n) { return std::string(at(n), ' '); }

// One run of the program. Variables are numbered from 1 as in the listings; the matrix C
// is NJ x NJ by columns, Y last.
struct Regqox {
  explicit Regqox(RunState& rs) : f(rs, PROGRAM_CODE) {}

  program::Frame f;
  std::optional<program::ScratchFile> scratch;  // TRAV 1
  int NI = 0, NIB = 0, NIT = 0, NJ = 0, NMOY = 0, IPOS = 0, NPA = 0, NUM = 0, LECIJ = 0, STCOEF = 0;
  int IOUT = 0, NYY = 0, NGR1 = 0, NGR2 = 0, NGR3 = 0, NGR4 = 0;
  double FENTR = 0.0, FSORT = 0.0;
  int report = 1, continuation = 0;
  double DDL = 0.0, R2 = 0.0, CONST = 0.0, SIGMA = 0.0;
  int pass_ipos = 0, pass_nmoy = 0;  // IPOS and NMOY of the pass under way
  double NDDL0 = 0.0;                // residual degrees of freedom of the empty model
  long long COUNT = 0;
  Words NEED;

  std::vector<std::string> names;
  std::vector<double> C, S, V, M, X;
  // D[j] is DS[j] 2^DE[j]: the deviation of the variable's values scaled as moments takes
  // them, and their power of two.
  std::vector<double> DS;
  std::vector<int> DE;
  // D[a] / D[b], from the scaled deviations.
  double ratio(int a, int b) const {
    return std::ldexp(DS[at(a)] / DS[at(b)], DE[at(a)] - DE[at(b)]);
  }
  std::vector<double> D;       // deviation of each variable (divisor n), or its root mean
                               // square without centring: V is its square
  std::vector<double> SDC;     // deviation about the mean (divisor n), for the statistics
  std::vector<char> constant;  // no deviation beyond rounding on the base sample
  std::vector<char> excluded;  // left out of the fit: constant, or zeros without centring
  std::vector<double> B;       // pivot scratch

  bool narrow() const { return f.rs.unites.LARGIM == 80; }
  double& c(int i, int j) { return C[at(i - 1) + at(j - 1) * at(NJ)]; }
  bool in_model(int j) { return c(j, NJ) * c(NJ, j) < 0.0; }
  // Rounding in the scale of the correlation matrix, where the variance of Y is 1: a residual
  // part, a partial covariance or a step of the constrained path no larger than this is
  // rounding alone, whatever the units of the data.
  double rounding() const { return NJ * numeric::ROUNDING_ULPS * DBL_EPSILON; }

  Next run(int& MEMOIR, int& status);
  Next cards(int& status);
  Next LECREG(int ipos, int nmoy);
  void moments(int nmoy, const std::vector<double>& largest);
  void rerun_moments();
  void finish_matrix();
  void statistics();
  void constant_lines();
  void correlations();
  void data_table();
  void PIVREG(int k);
  void MCOREG(int ipos, int nmoy, int npa);
  void selection(int npa);
  void constrained();
  void RESREG();
  void STOCOE();
  void PREREG(int nmoy);
  void step_line(int step, bool added, int k, double F, double q, bool with_f);
};

// ---- Cards --------------------------------------------------------------------------------

Next Regqox::cards(int& status) {
  discriminant::start_program(f, BANNER);
  if (discriminant::open_scratch(f, status) != Next::Go) return Next::Return;
  if (discriminant::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  NI = v.get<"NI">();
  NIB = v.get<"NIB">();
  NIT = v.get<"NIT">();
  NJ = v.get<"NJ">();
  NMOY = v.get<"NMOY">();
  IPOS = v.get<"IPOS">();
  NPA = v.get<"NPA">();
  NUM = v.get<"NUM">();
  LECIJ = v.get<"LECIJ">();
  STCOEF = v.get<"STCOEF">();
  // Values the passes cannot work with are refused before any unit is opened.
  if (NJ < 1) return refuse(f, " NOMBRE DE VARIABLES NJ NUL OU NEGATIF :", NJ);
  if (NIB < 2) return refuse(f, " ECHANTILLON DE BASE NIB INFERIEUR A 2 :", NIB);
  if (NIT < 0) return refuse(f, " NOMBRE D'INDIVIDUS TEST NIT NEGATIF :", NIT);
  if (NMOY != 0 && NMOY != 1) return refuse(f, " VALEUR DE NMOY NON PREVUE (0 OU 1) :", NMOY);
  if (IPOS < 0 || IPOS > 3) return refuse(f, " VALEUR DE IPOS NON PREVUE (0 A 3) :", IPOS);
  if (NPA < 0 || NPA > 4) return refuse(f, " VALEUR DE NPA NON PREVUE (0 A 4) :", NPA);
  if (NUM < 0 || NUM > NJ) return refuse(f, " VALEUR DE NUM NON PREVUE (0 A NJ) :", NUM);
  if (LECIJ < 0 || LECIJ > 3) return refuse(f, " VALEUR DE LECIJ NON PREVUE (0 A 3) :", LECIJ);
  if (STCOEF < 0) return refuse(f, " VALEUR DE STCOEF NEGATIVE :", STCOEF);
  if (LECIJ == 0) LECIJ = 1;
  if (LECIJ == 2) {
    f.data_unit = f.rs.unites.IENTR;
  } else {
    DEFUNI(f.rs, LECIJ == 1 ? "LECT" : "LBIN", "OUVE", f.data_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  if (STCOEF > 0) STCOEF = 1;
  if (NUM == 0) NUM = NJ;
  if (IPOS == 3 && NMOY == 1) IPOS = 1;
  if (IPOS != 0) NPA = 0;
  if (static_cast<long long>(NI) < static_cast<long long>(NIB) + NIT) {
    if (static_cast<long long>(NIB) + NIT > 2000000000LL)
      return refuse(f, " NOMBRE D'INDIVIDUS NIB+NIT TROP GRAND :", NIB);
    NI = NIB + NIT;
  }
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  IOUT = o.get<"IOUT">();
  NYY = o.get<"NYY">();
  NGR1 = o.get<"NGR1">();
  NGR2 = o.get<"NGR2">();
  NGR3 = o.get<"NGR3">();
  NGR4 = o.get<"NGR4">();
  for (int k = 0; k < o.size; ++k) {
    const int value = o.values()[at(k)];
    if (value >= 0) continue;
    return refuse(f, " VALEUR NEGATIVE DE L'OPTION " + std::string(o.name(k)) + " :", value);
  }
  COUNT =
      static_cast<long long>(NGR1) + NYY + NGR2 + NGR3 + NGR4 + (static_cast<long long>(NI) - NIB);
  return Next::Go;
}

Next Regqox::run(int& MEMOIR, int& status) {
  Next next = cards(status);
  if (next != Next::Go) return next;
  const Words nj = Words(NJ);
  const Words end1 = Words(6) * nj + Words(2) * nj * nj;
  const Words end2 = Words(5) * nj + nj * nj + Words(8) * Words(NI);
  NEED = COUNT != 0 ? max(end1, end2) : end1;
  next = program::check_memory(f, NEED, MEMOIR);
  if (next != Next::Go) return next;
  report = 1;
  continuation = 0;
  if (IPOS == 0) {
    if (NPA == 2) {
      cards::Keywords<SEUILS_LABEL, double> r;
      if (program::read_keywords<PROGRAM>(f, "8F10", CARD_SEUILS, r) != 0) return Next::Error;
      FENTR = r.get<"FENTR">() > 0.0001 ? r.get<"FENTR">() : 4.0;
      FSORT = r.get<"FSORT">() > 0.0001 ? r.get<"FSORT">() : 3.8;
    }
    if (NPA == 0 || NPA == 3) report = 0;
  }
  scratch.emplace(f.rs, f.row_scratch, program::ScratchFile::Held::InMemory);
  return program::guarded(f, [&] {
    C.assign(at(NJ) * at(NJ), 0.0);
    B.assign(at(NJ) * at(NJ), 0.0);
    S.assign(at(NJ), 0.0);
    V.assign(at(NJ), 0.0);
    D.assign(at(NJ), 0.0);
    DS.assign(at(NJ), 0.0);
    DE.assign(at(NJ), 0);
    SDC.assign(at(NJ), 0.0);
    constant.assign(at(NJ), 0);
    excluded.assign(at(NJ), 0);
    M.assign(at(NJ), 0.0);
    X.assign(at(NJ), 0.0);
    if (LECREG(IPOS, NMOY) != Next::Go) return Next::Error;
    // First pass.
    if (IPOS == 0) {
      if (NPA == 0 || NPA == 3)
        heading(f, "REGRESSION USUELLE", 18);
      else if (NPA == 1 || NPA == 4)
        heading(f, "REGRESSION PAS A PAS ASCENDANTE ", 31);
      else {
        heading(f, "REGRESSION STEPWISE ", 19);
        f.line("");
        std::string l = blanks(5) + "SEUIL D'ENTREE D'UNE VARIABLE FENTR=";
        put_e(l, FENTR, 15, 8);
        f.line(l);
        l = blanks(5) + "SEUIL DE SORTIE D'UNE VARIABLE FSORT=";
        put_e(l, FSORT, 15, 8);
        f.line(l);
      }
    } else {
      heading(f, "REGRESSION SOUS CONTRAINTES ", 27);
    }
    MCOREG(IPOS, NMOY, NPA);
    if (IPOS == 3 && CONST < 0.0) {
      // The constant came out negative: the constrained fit is made again on the raw data,
      // without centring, so that Y is rebuilt additively.
      continuation = 0;
      LECREG(4, 1);
      heading(f, "REGRESSION SOUS CONTRAINTES ", 27);
      blank_lines(f, 2);
      f.line(" LE TERME CONSTANT DANS LA REGRESSION SOUS CONTRAINTE PRECEDENTE ETANT NEGATIF ");
      f.line(" ON REFAIT LA REGRESSION SOUS CONTRAINTE SANS CENTRER POUR AVOIR UNE");
      f.line(" RECONSTITUTION ADDITIVE DE Y  ");
      MCOREG(4, 1, NPA);
      if (COUNT > 0) PREREG(NMOY);
      return Next::Go;
    }
    if (COUNT > 0) PREREG(NMOY);
    if (IPOS == 2) {
      report = 0;
      continuation = 1;
      heading(f, "REGRESSION USUELLE", 18);
      MCOREG(0, NMOY, NPA);
      if (COUNT > 0) PREREG(NMOY);
    } else if (NPA >= 3) {
      report = 1;
      continuation = 1;
      FENTR = FSORT = 1.0E26;
      heading(f, "REGRESSION PAS A PAS DESCENDANTE ", 32);
      MCOREG(IPOS, NMOY, NPA);
    }
    return Next::Go;
  });
}

// ---- Data and simple statistics ------------------------------------------------------------

Next Regqox::LECREG(int ipos, int nmoy) {
  const double n = NIB;
  discriminant::rewind(f, *scratch);
  std::string ident(4, ' ');
  if (ipos == 4) {
    // Rerun: the raw cross products of the base sample follow the rows.
    discriminant::skip_records(f, *scratch, NI);
    std::vector<double> row(at(NJ));
    for (int j = 1; j <= NJ; ++j) {
      discriminant::read_record(f, *scratch, ident, row);
      for (int i = 1; i <= NJ; ++i) c(j, i) = row[at(i - 1)];
    }
    rerun_moments();
  } else {
    std::vector<std::string> card_names;
    if (discriminant::read_liste(f, LISTE_LABEL, CARD_LISTE, NJ, card_names) != Next::Go)
      return Next::Error;
    // Y moves to the last place; the explanatory variables keep their order.
    names = card_names;
    names.erase(names.begin() + NUM - 1);
    names.push_back(card_names[at(NUM - 1)]);
    std::fill(S.begin(), S.end(), 0.0);
    std::fill(C.begin(), C.end(), 0.0);
    blank_lines(f, 2);
    f.line(" VARIABLES EXPLICATIVES ");
    std::string l;
    for (int j = 1; j <= NJ - 1; ++j) {
      l += ' ';
      put_i(l, j, 5);
      l += ' ';
      put_a(l, names[at(j - 1)], 4);
      if (j % 7 == 0 || j == NJ - 1) {
        f.line(l);
        l.clear();
      }
    }
    blank_lines(f, 2);
    l = " VARIABLE A EXPLIQUER  ";
    put_i(l, NJ, 4);
    l += "  ";
    put_a(l, names[at(NJ - 1)], 4);
    f.line(l);

    std::span<char> fmt = reader_state(f.rs).liste.FMTLEC[0];
    std::vector<double> row(at(NJ)), largest(at(NJ), 0.0);
    int rows = 0;
    TableRowsAhead table(f.rs, NJ, f.data_unit, fmt);
    scratch->expect(at(NI), 4 + sizeof(double) * at(NJ));
    while (rows < NI) {
      int iend = 0;
      try {
        table.next(ident, row, iend, static_cast<long long>(NI) - rows);
      } catch (const rt::ProcessStop&) {
        // The reader has named the row and field it could not read: this program ends.
        f.line(" ARRET DU PROGRAMME");
        return Next::Error;
      }
      if (iend != 0) break;
      for (int j = 0; j < NJ; ++j) X[at(j)] = row[at(j)];
      if (NUM != NJ) {
        X.erase(X.begin() + NUM - 1);
        X.push_back(row[at(NUM - 1)]);
      }
      program::check_io(f.rs, *scratch, scratch->write(ident, X));
      ++rows;
      if (rows <= NIB) {
        for (int j = 1; j <= NJ; ++j) {
          const double xj = X[at(j - 1)];
          S[at(j - 1)] += xj;
          largest[at(j - 1)] = std::max(largest[at(j - 1)], std::fabs(xj));
          // The raw cross products are kept only for the rerun without centring.
          if (ipos == 3)
            for (int i = 1; i <= j; ++i) c(j, i) += xj * X[at(i - 1)];
        }
      }
    }
    if (rows < 1) {
      short_file(f.rs, rows, "DONNEES", f.data_unit, ShortForm::OneLine);
      return Next::Error;
    }
    if (rows < NIB + NIT) {
      blank_lines(f, 3);
      l = " ON A LU";
      put_i(l, rows, 6);
      l += " INDIVIDUS";
      f.line(l);
      l = " IL EN FAUDRAIT AU MOINS";
      put_i(l, NIB + NIT, 6);
      l += " - STOP";
      f.line(l);
      return Next::Error;
    }
    if (rows < NI)
      rows_short_of_announced(f.rs, rows, NI, f.data_unit);
    else
      rows_beyond_announced(f.rs, NI, f.data_unit);
    NI = rows;
    for (int j = 0; j < NJ; ++j) M[at(j)] = S[at(j)] / n;
    if (ipos == 3) {
      std::vector<double> raw(at(NJ));
      for (int j = 1; j <= NJ; ++j) {
        for (int i = 1; i <= NJ; ++i) raw[at(i - 1)] = i <= j ? c(j, i) : 0.0;
        program::check_io(f.rs, *scratch, scratch->write("    ", raw));
      }
    }
    if (IOUT != 0) data_table();
    moments(nmoy, largest);
  }
  if (ipos == 4) return Next::Go;
  statistics();
  constant_lines();
  correlations();
  return Next::Go;
}

// The moments of the first call, from a second pass over the base rows on the scratch
// file. Each variable is divided by the power of two of its largest magnitude (exactly) and
// taken from its mean: the sums of squares and products lose no digits to a large mean or
// an offset (a date, a value plus 1e9), and values of any magnitude give the correlations
// and the coefficients they give in units. A variable is left out as constant by the shared
// rule: its deviation within rounding of its largest value (without centring, only a
// variable of zeros is left out: a constant then plays the part of the constant term).
void Regqox::moments(int nmoy, const std::vector<double>& largest) {
  const double n = NIB;
  std::vector<double> scale(at(NJ)), origin(at(NJ)), drift(at(NJ), 0.0);
  std::vector<int> e(at(NJ));
  for (int j = 0; j < NJ; ++j) {
    e[at(j)] = numeric::binary_scale(largest[at(j)]);
    scale[at(j)] = std::ldexp(1.0, -e[at(j)]);
    origin[at(j)] = std::ldexp(S[at(j)], -e[at(j)]) / n;
  }
  // Lower triangles: the products about the means, and the raw products without centring.
  std::vector<double> P(at(NJ) * at(NJ), 0.0), Q;
  if (nmoy != 0) Q.assign(at(NJ) * at(NJ), 0.0);
  std::string ident;
  discriminant::rewind(f, *scratch);
  // The rows a block at a time: their scaled values in order, then the products of each
  // column on a thread of its own. Every sum takes the rows in order, whatever the threads.
  constexpr int kBlockRows = 2048;
  const std::size_t nj = at(NJ);
  std::vector<double> us(std::size_t{kBlockRows} * nj), vs(std::size_t{kBlockRows} * nj);
  for (int r0 = 0; r0 < NIB; r0 += kBlockRows) {
    const int rows = std::min(kBlockRows, NIB - r0);
    for (int r = 0; r < rows; ++r) {
      discriminant::read_record(f, *scratch, ident, X);
      double* ur = &us[at(r) * nj];
      double* vr = &vs[at(r) * nj];
      for (int j = 0; j < NJ; ++j) {
        // (2^-e is beyond the reals for subnormal values: they are scaled by ldexp.)
        ur[j] = scale[at(j)] <= DBL_MAX ? X[at(j)] * scale[at(j)] : std::ldexp(X[at(j)], -e[at(j)]);
        vr[j] = ur[j] - origin[at(j)];
        drift[at(j)] += vr[j];
      }
    }
    const double work = 0.5 * (nmoy != 0 ? 2.0 : 1.0) * rows * static_cast<double>(nj * nj);
    rt::share(NJ, work, [&](int j) {
      double* pj = &P[at(j) * nj];
      double* qj = nmoy != 0 ? &Q[at(j) * nj] : nullptr;
      for (int r = 0; r < rows; ++r) {
        const double* vr = &vs[at(r) * nj];
        const double vj = vr[j];
        for (int i = 0; i <= j; ++i) pj[i] += vj * vr[i];
        if (qj == nullptr) continue;
        const double* ur = &us[at(r) * nj];
        const double uj = ur[j];
        for (int i = 0; i <= j; ++i) qj[i] += uj * ur[i];
      }
    });
  }
  discriminant::rewind(f, *scratch);
  auto p = [&](int j, int i) {  // centred product of the scaled variables, from 0
    return P[at(j) * at(NJ) + at(i)] - drift[at(j)] * drift[at(i)] / n;
  };
  std::vector<double> sd(at(NJ), 0.0);  // deviations of the scaled variables
  for (int j = 0; j < NJ; ++j) {
    const double var = p(j, j) / n;
    sd[at(j)] = var > 0.0 ? std::sqrt(var) : 0.0;
    // The scaled values lie within 1 in magnitude.
    constant[at(j)] = numeric::rounding_only(sd[at(j)], 1.0);
    if (constant[at(j)]) sd[at(j)] = 0.0;
    SDC[at(j)] = std::ldexp(sd[at(j)], e[at(j)]);
  }
  for (int j = 1; j <= NJ; ++j) {
    const int j0 = j - 1;
    if (nmoy == 0) {
      excluded[at(j0)] = constant[at(j0)];
      D[at(j0)] = SDC[at(j0)];
      DS[at(j0)] = sd[at(j0)];
      DE[at(j0)] = e[at(j0)];
      S[at(j0)] = M[at(j0)];
      for (int i = 1; i < j; ++i)
        c(j, i) = excluded[at(j0)] || excluded[at(i - 1)]
                      ? 0.0
                      : p(j0, i - 1) / n / (sd[at(j0)] * sd[at(i - 1)]);
    } else {
      const double qjj = Q[at(j0) * at(NJ) + at(j0)];
      excluded[at(j0)] = !(qjj > 0.0);
      DS[at(j0)] = std::sqrt(qjj / n);
      DE[at(j0)] = e[at(j0)];
      D[at(j0)] = std::ldexp(DS[at(j0)], DE[at(j0)]);
      S[at(j0)] = 0.0;
      for (int i = 1; i < j; ++i) {
        const double qii = Q[at(i - 1) * at(NJ) + at(i - 1)];
        c(j, i) = excluded[at(j0)] || excluded[at(i - 1)]
                      ? 0.0
                      : Q[at(j0) * at(NJ) + at(i - 1)] / (std::sqrt(qjj) * std::sqrt(qii));
      }
    }
  }
  finish_matrix();
}

// The moments of the rerun without centring, from the raw cross products stored after the
// rows: cosines, and root mean squares.
void Regqox::rerun_moments() {
  const double n = NIB;
  for (int j = 1; j <= NJ; ++j) {
    const double cjj = c(j, j);
    excluded[at(j - 1)] = !(cjj > 0.0);
    D[at(j - 1)] = excluded[at(j - 1)] ? 0.0 : std::sqrt(cjj / n);
    DS[at(j - 1)] = D[at(j - 1)];
    DE[at(j - 1)] = 0;
    S[at(j - 1)] = 0.0;
  }
  for (int j = 2; j <= NJ; ++j)
    for (int i = 1; i < j; ++i)
      c(j, i) = excluded[at(j - 1)] || excluded[at(i - 1)]
                    ? 0.0
                    : c(j, i) / (std::sqrt(c(j, j)) * std::sqrt(c(i, i)));
  finish_matrix();
}

// The upper triangle and the diagonal of the correlation matrix: a variable left out has no
// correlation, its diagonal included, so the engine never takes it in.
void Regqox::finish_matrix() {
  for (int j = 1; j <= NJ; ++j) {
    for (int i = 1; i < j; ++i) c(i, j) = c(j, i);
    c(j, j) = excluded[at(j - 1)] ? 0.0 : 1.0;
    V[at(j - 1)] = D[at(j - 1)] * D[at(j - 1)];
  }
}

void Regqox::statistics() {
  const double n = NIB;
  f.page_eject();
  f.line("");
  std::string l = "  NOMBRE D'INDIVIDUS LUS";
  put_i(l, NI, 6);
  f.line(l);
  blank_lines(f, 2);
  f.line(" STATISTIQUES SIMPLES DES VARIABLES  ");
  f.line(" CALCULS EFFECTUES SUR L'ECHANTILLON DE BASE");
  blank_lines(f, 2);
  f.line("  NUMERO NOM" + blanks(5) + "MOYENNE" + blanks(6) + "VARIANCE" + blanks(5) +
         "ECART-TYPE" + blanks(6) + "STUDENT");
  f.line("");
  // The unbiased variance about the mean in both modes.
  const double unbias = std::sqrt(n / (n - 1.0));
  for (int j = 1; j <= NJ; ++j) {
    const double mj = M[at(j - 1)];
    const double sd = SDC[at(j - 1)] * unbias;
    const double var = sd * sd;
    const double t = sd > 0.0 ? std::sqrt(n) * mj / sd : 0.0;
    l = blanks(5);
    put_i(l, j, 3);
    l += ' ';
    put_a(l, names[at(j - 1)], 4);
    for (double x : {mj, var, sd, t}) {
      put_e(l, x, 12, 5);
      l += "  ";
    }
    f.line(l);
  }
}

// The variables that the fit leaves out for being constant on the base sample, by name.
void Regqox::constant_lines() {
  bool first = true;
  for (int j = 1; j <= NJ; ++j) {
    if (!excluded[at(j - 1)]) continue;
    if (first) blank_lines(f, 2);
    first = false;
    std::string l = j < NJ
                        ? " VARIABLE CONSTANTE SUR L'ECHANTILLON DE BASE, HORS DE LA REGRESSION :"
                        : " VARIABLE A EXPLIQUER CONSTANTE SUR L'ECHANTILLON DE BASE :";
    put_i(l, j, 4);
    l += ' ';
    put_a(l, names[at(j - 1)], 4);
    f.line(l);
  }
}

void Regqox::correlations() {
  f.page_eject();
  blank_lines(f, 2);
  f.line("  TABLE DES CORRELATIONS (SI NMOY=0)");
  f.line("");
  const int cols = narrow() ? 10 : 20;
  const int blocks = static_cast<int>(static_cast<double>(NJ) / cols + 1.0001);
  for (int b = 1; b <= blocks; ++b) {
    const int j1 = (b - 1) * cols + 1;
    if (j1 > NJ) break;
    const int j2 = std::min(j1 + cols - 1, NJ);
    for (int i = j1; i <= NJ; ++i) {
      std::string l = " ";
      put_a(l, names[at(i - 1)], 4);
      l += "  ";
      for (int j = j1; j <= std::min(i, j2); ++j) {
        // Thousandths, truncated; a correlation within rounding of a whole number of them
        // (0.6 computed as 0.59999...) is that number.
        const double v = c(i, j) * 1000.0, whole = std::nearbyint(v);
        put_i(l, static_cast<long long>(std::fabs(v - whole) <= 1000.0 * rounding() ? whole : v),
              6);
      }
      f.line(l);
    }
    std::string l = blanks(9);
    for (int j = j1; j <= j2; ++j) {
      put_a(l, names[at(j - 1)], 4);
      l += "  ";
    }
    f.line(l);
    blank_lines(f, 2);
  }
}

void Regqox::data_table() {
  const int cols = narrow() ? 5 : 9;
  std::string ident;
  std::vector<double> row(at(NJ));
  auto part = [&](int skip, int count, int ncol) {
    const int blocks = (ncol - 1) / cols + 1;
    for (int b = 0; b < blocks; ++b) {
      const int first = b * cols, last = std::min(ncol, first + cols);
      blank_lines(f, 2);
      std::string l = blanks(5);
      for (int j = first; j < last; ++j) {
        l += blanks(7);
        put_a(l, names[at(j)], 4);
        l += "  ";
      }
      f.line(l);
      f.line("");
      discriminant::rewind(f, *scratch);
      discriminant::skip_records(f, *scratch, skip);
      for (int i = 0; i < count; ++i) {
        discriminant::read_record(f, *scratch, ident, row);
        l = " ";
        put_a(l, ident, 4);
        for (int j = first; j < last; ++j) put_f(l, row[at(j)], 13, 5);
        f.line(l);
      }
    }
  };
  f.line(std::string(1, f.rs.unites.CSAUT) + "TABLEAU DES DONNEES");
  f.line("");
  f.line(" ECHANTILLON DE BASE");
  f.line("");
  part(0, NIB, NJ);
  if (NIT != 0) {
    blank_lines(f, 3);
    f.line(" ECHANTILLON TEST");
    f.line("");
    part(NIB, NIT, NJ);
  }
  if (NIB + NIT != NI) {
    blank_lines(f, 3);
    f.line(" ECHANTILLON OU Y EST INCONNU ");
    f.line("");
    if (NJ >= 2) part(NIB + NIT, NI - NIB - NIT, NJ - 1);
  }
  discriminant::rewind(f, *scratch);
}

// ---- Sweep pivot --------------------------------------------------------------------------

void Regqox::PIVREG(int k) {
  if (regression::sweep(NJ, C, k, B)) return;
  std::string l = " PIVOT NUL POUR LA VARIABLE NUMERO   ";
  put_i(l, k, 3);
  f.line(l);
}

// ---- Regression engine --------------------------------------------------------------------

void Regqox::step_line(int step, bool added, int k, double F, double q, bool with_f) {
  blank_lines(f, 2);
  std::string l = " *PAS NUMERO ";
  put_i(l, step, 4);
  l += added ? "   VARIABLE AJOUTEE NUMERO  " : "   VARIABLE ENLEVEE NUMERO  ";
  put_i(l, k, 4);
  const std::string& name = names[at(k - 1)];
  auto contribution = [&](std::string b) {
    put_e(b, q, 15, 8);
    b += "  R2=";
    put_e(b, R2, 15, 8);
    return b;
  };
  if (with_f) {
    l += "  NOM= " + name;
    f.line(l);
    std::string a =
        narrow() ? blanks(6) + "VALEUR DU F CORRESPONDANT=  " : " VALEUR DU F CORRESPONDANT=  ";
    put_e(a, F, 15, 8);
    const std::string b = contribution("CONTRIBUTION A R2= ");
    if (narrow()) {
      f.line(a);
      f.line(blanks(6) + b);
    } else {
      f.line(a + "  " + b);
    }
    return;
  }
  l += added ? "  NOM=" : "  NOM= ";
  l += name;
  const std::string b =
      contribution(added && narrow() ? "CONTRIBUTION A R2=" : "  CONTRIBUTION A R2=");
  if (narrow()) {
    f.line(l);
    f.line(blanks(6) + b);
  } else {
    f.line(l + blanks(5) + b);
  }
}

void Regqox::MCOREG(int ipos, int nmoy, int npa) {
  pass_ipos = ipos;
  pass_nmoy = nmoy;
  NDDL0 = nmoy == 1 ? NIB : NIB - 1;
  if (continuation != 1) {
    DDL = NDDL0;
    R2 = 0.0;
    // The empty model until a report says otherwise: no coefficient, the constant S(NJ)
    // and the residual deviation of Y; nothing of an earlier pass or run is handed on.
    std::fill(M.begin(), M.end(), 0.0);
    CONST = S[at(NJ - 1)];
    const double sigma2 = V[at(NJ - 1)] * NIB / (NDDL0 > 1.0E-6 ? NDDL0 : 1.0);
    SIGMA = sigma2 > 0.0 ? std::sqrt(sigma2) : 0.0;
  }
  if (continuation == 1 || ipos == 0)
    selection(npa);
  else
    constrained();
}

void Regqox::selection(int npa) {
  const int NJ1 = NJ - 1;
  const double TOL = rounding();
  bool null_pivot = false;
  const bool backward = continuation == 1 && (npa == 3 || npa == 4);
  for (int step = 1; step <= 2 * NJ1; ++step) {
    if (!backward && c(NJ, NJ) < TOL) {
      blank_lines(f, 2);
      std::string l = " *PAS NUMERO ";
      put_i(l, step, 4);
      l += "  SOMME RESIDUELLE ";
      put_e(l, c(NJ, NJ), 15, 8);
      std::string t = "INFERIEURE A TOL= ";
      t += ' ';
      put_e(t, TOL, 15, 8);
      if (narrow()) {
        f.line(l);
        f.line(blanks(19) + t);
      } else {
        f.line(l + blanks(5) + t);
      }
      break;
    }
    int kout = 0, kin = 0;
    double qout = 1.0E15, qin = 0.0;
    for (int j = 1; j <= NJ1; ++j) {
      if (c(j, j) < EPS) {
        null_pivot = true;
        continue;
      }
      const double q = c(j, NJ) * c(NJ, j) / c(j, j);
      if (q < 0.0) {
        if (std::fabs(q) <= std::fabs(qout)) {
          qout = q;
          kout = j;
        }
      } else if (q >= qin) {
        qin = q;
        kin = j;
      }
    }
    int k = 0;
    if (kout != 0) {
      const double Fout = std::fabs(c(NJ, NJ)) <= TOL ? 1.0E-6 : std::fabs(qout) * DDL / c(NJ, NJ);
      if (Fout < FSORT) {
        null_pivot = false;
        DDL += 1.0;
        R2 += qout;
        step_line(step, false, kout, Fout, qout, true);
        k = kout;
      }
    }
    if (k == 0) {
      if (kin == 0) break;
      null_pivot = false;
      const double rest = std::fabs(c(NJ, NJ) - qin);
      const double Fin = rest <= TOL ? 1.0E-6 : std::fabs(qin) * (DDL - 1.0) / rest;
      if (Fin < FENTR) break;
      DDL -= 1.0;
      R2 += qin;
      step_line(step, true, kin, Fin, qin, true);
      k = kin;
    }
    PIVREG(k);
    if (report == 1) RESREG();
  }
  if (null_pivot) {
    blank_lines(f, 2);
    f.line(" PIVOT NUL POUR TOUTES LES VARIABLES RESTANT ");
  }
  if (report != 1) {
    f.page_eject();
    f.line(blanks(40) + "SOLUTION DES MOINDRES CARRES ");
    f.line(blanks(40) + std::string(28, '*'));
    RESREG();
  }
  // The backward pass writes no record.
  if (!backward && (STCOEF == 1 || (STCOEF == 2 && continuation == 1 && npa == 0))) STOCOE();
}

void Regqox::constrained() {
  const int NJ1 = NJ - 1;
  const int ITMAX = std::max(2 * NJ1, 30);
  bool null_pivot = false;
  bool stopped = false;
  auto check = [&](int j) {
    if (X[at(j - 1)] >= 0.0) return;
    std::string l = " ERREUR   ";
    put_i(l, j, 3);
    put_e(l, c(j, NJ) * c(NJ, j), 15, 8);
    put_e(l, X[at(j - 1)], 15, 8);
    f.line(l);
  };
  for (int it = 1;; ++it) {
    int kout = 0, kin = 0;
    double gmax = 0.0, tmin = 1.0E25, qout = 0.0, qin = 0.0;
    for (int j = 1; j <= NJ1; ++j) {
      if (c(j, j) < EPS) {
        null_pivot = true;
        continue;
      }
      const double q = c(j, NJ) * c(NJ, j) / c(j, j);
      const double b = c(j, NJ);
      if (q < 0.0) {
        if (b < 0.0) {
          const double d = X[at(j - 1)] - b;
          if (d > rounding()) {
            const double t = X[at(j - 1)] / d;
            if (t <= tmin) {
              tmin = t;
              kout = j;
              qout = q;
            }
          }
        }
      } else if (b >= gmax) {
        gmax = b;
        kin = j;
        qin = q;
      }
    }
    int k = 0;
    if (kout != 0) {
      null_pivot = false;
      DDL += 1.0;
      R2 += qout;
      for (int j = 1; j <= NJ1; ++j) {
        if (c(j, NJ) * c(NJ, j) > 0.0) continue;
        X[at(j - 1)] += tmin * (c(j, NJ) - X[at(j - 1)]);
        check(j);
      }
      step_line(it, false, kout, 0.0, qout, false);
      X[at(kout - 1)] = 0.0;
      k = kout;
    } else {
      if (kin == 0) break;
      null_pivot = false;
      if (gmax <= rounding()) break;
      DDL -= 1.0;
      R2 += qin;
      for (int j = 1; j <= NJ1; ++j) {
        X[at(j - 1)] = 0.0;
        if (c(j, NJ) * c(NJ, j) < 0.0) {
          X[at(j - 1)] = c(j, NJ);
          check(j);
        }
      }
      step_line(it, true, kin, 0.0, qin, false);
      k = kin;
    }
    PIVREG(k);
    RESREG();
    if (it >= ITMAX) {
      std::string l = " CALCUL ARRETE APRES ITMAX=     ";
      put_i(l, it, 3);
      l += " ITERATIONS";
      f.line(l);
      stopped = true;
      break;
    }
  }
  if (!stopped && null_pivot) {
    blank_lines(f, 2);
    f.line(" PIVOT NUL POUR TOUTES LES VARIABLES RESTANT ");
  }
  if (STCOEF == 1 || (STCOEF == 2 && pass_ipos == 4)) STOCOE();
}

// ---- Report -------------------------------------------------------------------------------

void Regqox::RESREG() {
  const double n = NIB;
  const int NDDL = static_cast<int>(DDL + 0.1);
  double inv_ddl = 1.0;
  if (DDL > 1.0E-6) {
    inv_ddl = 1.0 / DDL;
  } else {
    std::string l = " NOMBRE DE DEGRES DE LIBERTE = ";
    put_i(l, NDDL, 3);
    f.line(l);
    f.line(" NOMBRE TOTAL DE VARIABLES (Y COMPRIS LA CONSTANTE SI NMOY=0)");
    f.line(" SUPERIEUR OU EGAL AU NOMBRE D'INDIVIDUS");
  }
  if (NDDL == static_cast<int>(NDDL0)) {
    // The empty model: no coefficient, the constant S(NJ), the deviation of Y.
    blank_lines(f, 2);
    f.line(pass_ipos != 0 ? " TOUS LES COEFFICIENTS DE REGRESSION SONT NULS"
                          : " IL N Y A PLUS DE VARIABLES DANS LA REGRESSION");
    std::fill(M.begin(), M.end(), 0.0);
    CONST = S[at(NJ - 1)];
    const double sigma2 = V[at(NJ - 1)] * n * inv_ddl;
    SIGMA = sigma2 > 0.0 ? std::sqrt(sigma2) : 0.0;
    return;
  }
  blank_lines(f, 2);
  if (narrow()) {
    f.line(" VARIABLE" + blanks(3) + "COEFFICIENT" + blanks(4) + "ECART TYPE" + blanks(2) +
           "T DE STUDENT" + blanks(3) + "COEFFICIENT" + blanks(4) + "ECART TYPE");
    f.line(" NO  NOM" + blanks(46) + "NORMALISE" + blanks(6) + "ASSOCIE");
  } else {
    f.line(" VARIABLE NUMERO NOM" + blanks(5) + "COEFFICIENT" + blanks(5) + "ECART TYPE" +
           blanks(3) + "T DE STUDENT" + blanks(4) + "COEFFICIENT" + blanks(5) + "ECART TYPE");
    f.line(blanks(71) + "NORMALISE" + blanks(7) + "ASSOCIE");
  }
  const int w = narrow() ? 14 : 15;
  double cst = S[at(NJ - 1)];
  const double SDY = D[at(NJ - 1)];
  // A residual of rounding alone is a perfect fit: its deviations and t values are noise.
  const bool perfect = !(c(NJ, NJ) > rounding());
  int NIN = 0;
  double SUMV = 1.0;
  std::vector<int> in;
  for (int j = 1; j <= NJ - 1; ++j) {
    M[at(j - 1)] = 0.0;
    if (!in_model(j)) continue;
    ++NIN;
    const double b = c(j, NJ);
    const double v = c(j, j) * c(NJ, NJ) * inv_ddl;
    const double sb = std::sqrt(std::fabs(v));
    const double dj = D[at(j - 1)];
    // (Taken on the scaled deviations: the same quotient, and all its digits for subnormal
    // values.)
    const double r = dj > 0.0 ? ratio(NJ - 1, j - 1) : 0.0;
    const double coef = r * b;
    const double t = sb > 0.0 && !perfect ? b / sb : 0.0;
    M[at(j - 1)] = coef;
    std::string l = narrow() ? " " : blanks(12);
    put_i(l, j, 3);
    l += narrow() ? " " : "  ";
    put_a(l, names[at(j - 1)], 4);
    for (double x : {coef, r * sb, t, b, sb}) put_e(l, x, w, 5);
    f.line(l);
    if (pass_nmoy != 1) {
      const double sj = S[at(j - 1)];
      cst -= coef * sj;
      // The means in units of their deviations.
      const double zj = dj > 0.0 ? sj / dj : 0.0;
      SUMV += c(j, j) * zj * zj;
      for (int i : in) {
        const double di = D[at(i - 1)];
        if (di > 0.0 && dj > 0.0) SUMV += 2.0 * c(j, i) * zj * (S[at(i - 1)] / di);
      }
    }
    in.push_back(j);
  }
  CONST = cst;
  if (NIN == 0) return;
  double F = 1.0 - R2 > rounding() ? R2 / (1.0 - R2) : 0.0;
  F = F * DDL / NIN;
  const double RA2 = F > 0.0 ? (1.0 - 1.0 / F) * R2 : R2;
  const double R = R2 > 0.0 ? std::sqrt(R2) : 0.0;
  double SIGMA2 = (1.0 - R2) * SDY * SDY * n * inv_ddl;
  if (SIGMA2 < 0.0) SIGMA2 = 0.0;
  SIGMA = std::sqrt(SIGMA2);
  // A Y in far units (x1e-200, x1e+200) has a residual variance beyond the reals while its
  // deviation, and the constant's, are ordinary numbers: they are then taken root by root.
  const bool far = SIGMA2 > 0.0 ? !std::isnormal(SIGMA2) : SDY > 0.0 && 1.0 - R2 > 0.0;
  if (far) SIGMA = std::sqrt(std::max(0.0, (1.0 - R2) * n * inv_ddl)) * SDY;
  if (pass_nmoy != 1) {
    double VC = SIGMA2 * SUMV / n;
    if (VC <= 0.0) VC = 0.0;
    // The constant's variance may leave the reals where SIGMA2 does not (longley x1e+150):
    // its deviation is then taken root by root too.
    const bool far_constant = far || (SIGMA2 > 0.0 && SUMV > 0.0 && !std::isnormal(VC));
    const double SC = far_constant ? SIGMA * std::sqrt(std::max(0.0, SUMV / n)) : std::sqrt(VC);
    const double nc = SDY > 0.0 ? CONST / SDY : 0.0;
    const double ns = SDY > 0.0 ? SC / SDY : 0.0;
    const double t = SC > 0.0 && !perfect ? CONST / SC : 0.0;
    std::string l = narrow() ? " CONST.  " : blanks(12) + "CONSTANTE";
    for (double x : {CONST, SC, t, nc, ns}) put_e(l, x, w, 5);
    f.line(l);
  }
  blank_lines(f, 2);
  std::string l = " COEFFICIENT DE DETERMINATION" + blanks(21) + "R2=";
  put_e(l, R2, 15, 8);
  f.line(l);
  l = " COEFFICIENT DE DETERMINATION AJUSTE" + blanks(13) + "RA2=";
  put_e(l, RA2, 15, 8);
  f.line(l);
  l = " COEFFICIENT DE CORRELATION MULTIPLE (SI NMOY=0)" + blanks(3) + "R=";
  put_e(l, R, 15, 8);
  f.line(l);
  l = " ESTIMATION DE LA VARIANCE RESIDUELLE" + blanks(9) + "SIGMA2=";
  put_e(l, SIGMA2, 15, 8);
  l += " (";
  put_i(l, NDDL, 4);
  l += " DDL)";
  f.line(l);
  l = " ESTIMATION DE L' ECART TYPE RESIDUEL" + blanks(9) + " SIGMA=";
  put_e(l, SIGMA, 15, 8);
  f.line(l);
  l = " F DE FISHER SNEDECOR  " + blanks(16) + "F(";
  put_i(l, NIN, 4);
  l += "  ";
  put_i(l, NDDL, 4);
  l += ")=";
  put_e(l, F, 15, 8);
  f.line(l);
  if (NIN == NJ - 1 && pass_ipos == 2) {
    pass_ipos = 1;
    IPOS = 1;
    blank_lines(f, 3);
    f.line(blanks(10) + "LA SOLUTION DE LA REGRESSION SOUS CONTRAINTES EST IDENTIQUE");
    f.line(blanks(10) + "A CELLE DE LA REGRESSION USUELLE");
  }
}

// ---- Coefficient file ---------------------------------------------------------------------

void Regqox::STOCOE() {
  M[at(NJ - 1)] = CONST;
  int unit = 0, error = 0;
  DEFUNI(f.rs, "ECRI", "OUVE", unit, STCOEF, error);
  if (error != 0) return;
  std::string fmt;
  FMTST7(f.rs, "DIST", fmt);
  ECRDIS(f.rs, NJ, M, unit, fmt);
  DEFUNI(f.rs, "ECRI", "FERM", unit, STCOEF, error);
  if (error != 0) return;
  f.line("");
  std::string l = " SUR L'UNITE LOGIQUE";
  put_i(l, unit, 3);
  l += ", ON A ECRIT UN ENREGISTREMENT";
  f.line(l);
  l = " CONTENANT LES";
  put_i(l, NJ - 1, 3);
  l += " COEFFICIENTS DE REGRESSION ET LA CONSTANTE";
  f.line(l);
  ++STCOEF;
}

// ---- Fitted values, test sample, predictions, plots ---------------------------------------

void Regqox::PREREG(int nmoy) {
  const int NBT = NIB + NIT;
  std::vector<double> Y(at(NI)), YY(at(NI)), ex(at(NI)), ey(at(NI));
  std::vector<int> ix(at(NI)), iy(at(NI));
  std::vector<std::string> labels(at(NI)), idents(at(NI));
  discriminant::rewind(f, *scratch);
  for (int i = 0; i < NI; ++i) {
    discriminant::read_record(f, *scratch, idents[at(i)], X);
    double yy = CONST;
    for (int j = 0; j < NJ - 1; ++j) yy += M[at(j)] * X[at(j)];
    YY[at(i)] = yy;
    if (i < NBT) Y[at(i)] = X[at(NJ - 1)];
  }
  discriminant::rewind(f, *scratch);
  auto err = [&](int i) { return Y[at(i)] - YY[at(i)]; };
  // Scales over the base and test rows; ERB is the range of the errors over the base rows.
  double ymin = 0, ymax = 0, emin = 0, emax = 0, ERB = 0;
  for (int i = 0; i < NBT; ++i) {
    const double y = Y[at(i)], e = err(i);
    if (i == 0) {
      ymin = ymax = y;
      emin = emax = e;
    } else {
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
      emin = std::min(emin, e);
      emax = std::max(emax, e);
    }
    if (i == NIB - 1) ERB = emax - emin;
  }
  // A range, a deviation or an error within rounding of the largest |Y| is none.
  const double ybig = std::max(std::fabs(ymin), std::fabs(ymax));
  auto none = [&](double v) { return numeric::rounding_only(v, ybig); };
  const double SY = none(ymax - ymin) ? 1.0 : 1.0 / (ymax - ymin);
  const double SE = none(emax - emin) ? 1.0 : 1.0 / (emax - emin);

  auto table_head = [&](std::string_view title) {
    f.page_eject();
    f.line(blanks(10) + std::string(title));
    f.line("");
    f.line(blanks(10) + std::string(title.size(), '*'));
    blank_lines(f, 2);
    f.line(" OBSERVATION" + blanks(5) + "VARIABLE A" + blanks(6) + " VALEUR  " + blanks(6) +
           "ERREUR" + blanks(10) + "ERREUR");
    f.line(blanks(3) + "NUMERO   " + blanks(5) + "EXPLIQUER" + blanks(6) + "APPROCHEE" +
           blanks(20) + "NORMALISEE");
    f.line(blanks(6) + "I" + blanks(14) + "Y" + blanks(14) + "YY" + blanks(11) + "Y-YY" +
           blanks(10) + "(Y-YY)/S");
    f.line("");
  };
  auto table_row = [&](int i, double scale) {
    std::string l = blanks(3);
    put_a(l, idents[at(i)], 4);
    l += blanks(5);
    const double e = err(i);
    for (double v : {Y[at(i)], YY[at(i)], e, none(scale) ? e : e / scale}) put_e(l, v, 15, 7);
    f.line(l);
  };
  if (NYY != 0) {
    table_head("ECHANTILLON DE BASE");
    for (int i = 0; i < NIB; ++i) table_row(i, SIGMA);
  }
  if (NIT != 0) {
    // Y and YY over the test rows: their squared cosine, taken from their means when the
    // model has a constant (their correlation), each variable divided by its deviation (or
    // its root mean square) before the products.
    const double t = NIT;
    double q = 0;
    for (int i = NIB; i < NBT; ++i) q += err(i) * err(i);
    const double Q = q / t;
    const double D = none(std::sqrt(Q)) ? 0.0 : std::sqrt(Q);
    auto y_at = [&](int i) { return Y[at(NIB + i)]; };
    auto yy_at = [&](int i) { return YY[at(NIB + i)]; };
    double cos2 = 0.0;
    if (nmoy != 1) {
      const numeric::Spread a = numeric::spread(NIT, y_at), b = numeric::spread(NIT, yy_at);
      if (!a.zero && !b.zero) {
        double s12 = 0.0;
        for (int i = 0; i < NIT; ++i)
          s12 += (y_at(i) - a.mean) / a.sd * ((yy_at(i) - b.mean) / b.sd);
        cos2 = (s12 / t) * (s12 / t);
      }
    } else {
      double ya = 0.0, yya = 0.0;
      for (int i = 0; i < NIT; ++i) {
        ya = std::max(ya, std::fabs(y_at(i)));
        yya = std::max(yya, std::fabs(yy_at(i)));
      }
      if (ya > 0.0 && yya > 0.0) {
        double s2 = 0, s22 = 0, s12 = 0;
        for (int i = 0; i < NIT; ++i) {
          const double u = y_at(i) / ya, v = yy_at(i) / yya;
          s2 += u * u;
          s22 += v * v;
          s12 += u * v;
        }
        cos2 = s12 / s2 * (s12 / s22);
      }
    }
    const double cosv = cos2 > 0.0 ? std::sqrt(cos2) : 0.0;
    table_head("ECHANTILLON TEST");
    for (int i = NIB; i < NBT; ++i) table_row(i, D);
    blank_lines(f, 3);
    std::string l = " CARRE DU COSINUS ENTRE Y ET YY SUR L'ECHANTILLON TEST" + blanks(8);
    put_e(l, cos2, 15, 8);
    f.line(l);
    f.line(" (CORRELATION SI NMOY=0)");
    l = " COSINUS SUR L'ECHANTILLON TEST" + blanks(31);
    put_e(l, cosv, 15, 8);
    f.line(l);
    f.line(" (CORRELATION SI NMOY=0)");
    l = " ESTIMATION DE LA VARIANCE RESIDUELLE SUR L'ECHANTILLON TEST  ";
    put_e(l, Q, 15, 8);
    f.line(l);
    l = " ESTIMATION DE L'ECART TYPE RESIDUEL SUR L'ECHANTILLON TEST" + blanks(3);
    put_e(l, D, 15, 8);
    f.line(l);
  }
  if (NBT != NI) {
    f.page_eject();
    f.line(" PREVISION DE Y POUR LES INDIVIDUS POUR LESQUELS IL N'EST PAS CONNU ");
    const int per = narrow() ? 4 : 6;
    std::string l;
    int k = 0;
    for (int i = NBT; i < NI; ++i) {
      l += ' ';
      put_a(l, idents[at(i)], 4);
      put_e(l, YY[at(i)], narrow() ? 14 : 15, narrow() ? 5 : 8);
      if (++k % per == 0) {
        f.line(l);
        l.clear();
      }
    }
    if (!l.empty()) f.line(l);
  }
  // The plots: a request of 1 labels the points by their identifiers, 2 by their sample's
  // letter, any other value draws both.
  auto plot = [&](int request, int npts, bool letters_bt, std::string_view title) {
    if (request == 0 || npts < 1) return;
    std::string t(title);
    t.resize(80, ' ');
    std::vector<double> x0(ex.begin(), ex.begin() + npts), y0(ey.begin(), ey.begin() + npts);
    auto draw = [&](bool by_ident) {
      for (int i = 0; i < npts; ++i)
        labels[at(i)] = by_ident ? idents[at(i)] : std::string(letters_bt && i >= NIB ? "T" : "B");
      std::copy(x0.begin(), x0.end(), ex.begin());
      std::copy(y0.begin(), y0.end(), ey.begin());
      int nchar = by_ident ? 4 : 1, npage = 1, opt = 3;
      PLOTPT(f.rs, npts, ex, ey, {.h = 1, .v = 2, .NCHAR = nchar, .NPAGE = npage, .OPT = opt}, ix,
             iy, labels, t);
    };
    if (request != 2) draw(true);
    if (request != 1) draw(false);
  };
  if (NGR1 != 0) {
    for (int i = 0; i < NBT; ++i) {
      ex[at(i)] = Y[at(i)] * SY;
      ey[at(i)] = err(i) * SE * PLOT_K;
    }
    plot(NGR1, NBT, true, "(1) VARIABLE A EXPLIQUER Y  /  (2) ERREUR Y-YY");
  }
  if (NGR2 != 0) {
    for (int i = 0; i < NBT; ++i) {
      ex[at(i)] = Y[at(i)];
      ey[at(i)] = YY[at(i)] * PLOT_K;
    }
    plot(NGR2, NBT, true, "(1) VARIABLE A EXPLIQUER Y  /  (2) VALEUR APPROCHEE YYDE Y");
  }
  if (NGR3 != 0) {
    for (int i = 0; i < NIB; ++i) {
      ex[at(i)] = i == 0 ? 0.0 : err(i - 1);
      ey[at(i)] = err(i) * PLOT_K;
    }
    plot(NGR3, NIB, false, "(1) ERREUR Y(I)-YY(I) / (2) ERREUR Y(I+1)-YY(I+1)");
  }
  if (NGR4 != 0) {
    for (int i = 0; i < NIB; ++i) {
      ex[at(i)] = NIB <= 1 ? i + 1.0 : (i + 1.0) / (NIB - 1.0);
      ey[at(i)] = none(ERB) ? err(i) * PLOT_K : err(i) * PLOT_K / ERB;
    }
    plot(NGR4, NIB, false, "(1) NUMERO DE L'OBSERVATION I / (2) ERREUR Y(I)-YY(I)");
  }
}

}  // namespace

void REGQOX(RunState& rs, int& MEMOIR, int& status) {
  Regqox p(rs);
  const Next how = p.run(MEMOIR, status);
  if (how == Next::Go && p.scratch) p.scratch->rewind();
  program::end_program(p.f, how, p.NEED, MEMOIR);
}
