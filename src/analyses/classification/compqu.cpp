#include "analyses/classification/compqu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <span>
#include <string>
#include <vector>

#include "analyses/classification/cah2co.h"
#include "analyses/classification/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_classification.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "numeric/sorts.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "runtime/format.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace numeric;
using namespace workfiles;

namespace classification {

namespace {

using listing::at;

constexpr cards::Programs PROGRAM = "COMPQU";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr int CARD_PARAM = cards::COMPQU_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::COMPQU_CARDS.ordinal("OPTIONS"),
              CARD_LISTE = cards::COMPQU_CARDS.ordinal("LISTE"),
              CARD_LISTE_SUP = cards::COMPQU_CARDS.ordinal("LISTE_SUP");
using cards::labels::compqu::OPTIONS_LABEL;
using cards::labels::compqu::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DE BASE - A,F) :";
constexpr std::string_view LISTE_SUP_LABEL = "LISTE (LECTURE DU TABLEAU SUPPLEMENTAIRE - A,F) :";

// Every row of the program: base elements 1 ... NI, nodes NI+1 ... N2, supplementary
// elements N2+1 ... NT (numbers from 1).
struct Rows {
  int NI = 0, NJ = 0, NI2 = 0, NNS = 0, IOPT = 0;
  int IFORS = 0, ITAB = 0, ISUP = 0, ICLA = 0;
  int tree_unit = 0, base_unit = 0, sup_unit = 0;  // sup_unit 0: after the base rows
  std::vector<std::string> names;                  // NJ column names
  std::vector<std::string> ids;                    // NT identifiers
  Hierarchy t;
  std::vector<double> X, W;  // NT x NJ by rows; NT weights
  std::vector<double> SS;    // thresholds of the upper nodes
  std::vector<int> ERR;
  // A squared distance at or below this is none: 1e-10 of the largest squared norm of a base
  // row of the table as it is ranked, so that a table in any units ranks alike.
  double zero = 0.0;
  int N2() const { return 2 * NI - 1; }
  int NT() const { return N2() + NI2; }
  int LOW() const { return N2() - NNS + 1; }
  double* row(int r) { return X.data() + at(r - 1) * at(NJ); }
  const double* row(int r) const { return X.data() + at(r - 1) * at(NJ); }
};

std::string node_id(int J) {
  std::string s;
  put_i(s, J, 4);
  return s;
}

// ENTEXT: the external base on unit made ready for row reading through fmt. The dictionary
// is built unless the unit already has one (a list card naming the base built it); the base's
// variables are then matched with the list. Returns the error word.
int ENTEXT(Frame& f, int unit, std::string& fmt, int NJ) {
  RunState& rs = f.rs;
  if (!rs.units.opened(unit)) {
    rt::write_free(rs.units, rs.entmon.run_log, {unit, " pas ouvert liste en -- indisponible"});
    ARRPRG();
  }
  const int n = unit - 10;
  if (n < 1 || n > 4) return 1;
  const size_t u = at(n - 1);
  const ExternalReaders& ext = rs.external;
  // A list card naming the base on this unit has built its dictionary already: a second
  // build would stop the transport reader.
  const bool have = rs.extdic.NVADIC[u] > 0 || rs.extuni.dictionary_read[u] > 0;
  if (!have) {
    const char letter = fmt.size() > 3 ? fmt[3] : ' ';
    const ExternalReaders::DictionaryReader* reader = letter == 'X'   ? &ext.DXPORT
                                                      : letter == 'S' ? &ext.DSPP
                                                      : letter == 'E' ? &ext.DEXCEL
                                                                      : nullptr;
    if (!reader) {
      rt::write_free(rs.units, rs.entmon.run_log,
                     {"compqu a programmer pour ", std::string_view(fmt).substr(0, 4)});
      ARRPRG();
    }
    if (!*reader) {
      f.free_line({" LES BASES EXTERNES NE PEUVENT PAS ENCORE ETRE LUES, $F", unit});
      return 1;
    }
    if (letter == 'S') rs.extuni.EXTCOU = unit;
    EXTDIC& dic = rs.extdic;
    if (dic.NTODIC < 0) dic.NTODIC = 0;
    dic.BASDIC[u] = dic.NTODIC;
    int ierr = 0, nvar = 0;
    (*reader)(rs, n, ierr, nvar, rs.extuni.TABNOM[u]);
    if (ierr != 0 && letter == 'S') {
      rt::write_free(rs.units, rs.entmon.run_log, {"zavovo89", "entree2 dspss iend<>0"});
      ARRPRG();
    }
    if (ierr != 0) return ierr;
    dic.NTODIC += dic.NVADIC[u];
  }
  if (!ext.BASCUL) {
    f.free_line({" LES BASES EXTERNES NE PEUVENT PAS ENCORE ETRE LUES, $F", unit});
    return 1;
  }
  fmt[1] = '*';
  int iend = 0;
  ext.BASCUL(rs, unit, fmt, NJ, iend, RowKind::Reals);
  return iend;
}

// LECDIC: the LISTE cards, the hierarchy and both tables. Returns 0, or 1 after the message.
int LECDIC(Frame& f, Rows& s) {
  auto& formats = reader_state(f.rs).liste.FMTLEC;
  const int NI = s.NI, NJ = s.NJ, N2 = s.N2();
  s.names.assign(at(NJ), std::string(4, ' '));
  if (s.IOPT == 1) {
    for (int j = 0; j < NJ; ++j) {
      std::string n = "F" + std::to_string(j + 1);
      n.resize(4, ' ');
      s.names[at(j)] = n;
    }
  } else {
    if (program::read_card(f, {.code = "LIST",
                               .label = LISTE_LABEL,
                               .card = CARD_LISTE,
                               .nnames = NJ,
                               .names = s.names,
                               .text = std::span<char>(formats[0].data(), formats[0].size())}) != 0)
      return 1;
    for (auto& n : s.names) n.resize(4, ' ');
    formats[1] = formats[0];
    if (s.IFORS != 0) {
      std::vector<std::string> unused(1, std::string(4, ' '));
      if (program::read_card(f, {.code = "LIST",
                                 .label = LISTE_SUP_LABEL,
                                 .card = CARD_LISTE_SUP,
                                 .names = unused,
                                 .text = std::span<char>(formats[1].data(), formats[1].size())}) !=
          0)
        return 1;
    }
  }
  s.t.reset(NI);
  if (!read_stored_hierarchy(f, s.tree_unit, s.t, MessageStyle::Zozeva)) return 1;
  const int NTmax = s.NT();
  s.ids.assign(at(NTmax), std::string(4, ' '));
  // The rows grow as they are read (the nodes' rows, between the base and the supplementary
  // ones, with them): a file shorter than announced costs no table of NTmax rows.
  s.X.clear();
  s.W.assign(at(NTmax), 0.0);
  for (int J = NI + 1; J <= N2; ++J) s.ids[at(J - 1)] = node_id(J);
  const int sup_unit = s.sup_unit == 0 ? s.base_unit : s.sup_unit;
  std::string fact;
  if (s.IOPT == 1) FMTSTD(f.rs, "FACT", fact);
  auto read = [&](int r, int unit, std::string& fmt) {
    int iend = 0;
    std::string& id = s.ids[at(r - 1)];
    if (s.X.size() < at(r) * at(NJ)) s.X.resize(at(r) * at(NJ), 0.0);
    if (s.IOPT == 1) {
      double iner = 0.0, weight = 0.0;
      TABFAC(f.rs, id, iner, weight, std::span<double>(s.row(r), at(NJ)), NJ, unit, fact, iend);
    } else {
      TABLAF(f.rs, id, std::span<double>(s.row(r), at(NJ)), NJ, unit,
             std::span<char>(fmt.data(), fmt.size()), iend);
    }
    id.resize(4, ' ');
    return iend == 0;
  };
  for (int r = 1; r <= NI; ++r) {
    if (!read(r, s.base_unit, formats[0])) {
      rows_read_message(f, r - 1, "DONNEES DE BASE", s.base_unit);
      return 1;
    }
    if (!row_is_element(f, s.t, r - 1, s.ids[at(r - 1)], s.IOPT == 1 ? "FACTEURS" : "DONNEES"))
      return 1;
  }
  int last = N2;
  const bool same = sup_unit == f.rs.unites.IENTR || sup_unit == s.base_unit;
  for (int r = N2 + 1; r <= NTmax; ++r) {
    bool got = false;
    if (s.IOPT == 1) {
      got = read(r, sup_unit, formats[0]);
    } else if (same) {
      f.free_line({"compqu89", "meme    tablaf ", s.base_unit, NI + 1});
      got = read(r, sup_unit, formats[0]);
    } else {
      if (formats[1].compare(0, 3, "###") == 0 && ENTEXT(f, sup_unit, formats[1], NJ) != 0) {
        // The base could not be made ready: said, and the process ends.
        f.line("");
        std::string l = " LA BASE EXTERNE DES DONNEES SUPPLEMENTAIRES (UNITE";
        put_i(l, sup_unit, 3);
        l += " ) NE PEUT PAS ETRE LUE - ARRET";
        f.line(l);
        ARRPRG();
      }
      got = read(r, sup_unit, formats[1]);
    }
    if (!got) break;
    last = r;
  }
  s.NI2 = last - N2;
  if (s.NI2 == 0) {
    rows_read_message(f, 0, "DONNEES SUPPLEMENTAIRES", sup_unit);
    return 1;
  }
  s.ids.resize(at(s.NT()));
  s.X.resize(at(s.NT()) * at(NJ));
  s.W.resize(at(s.NT()));
  for (int i = 1; i <= NI; ++i) s.t.P[at(i)] = 1;
  return 0;
}

// " IL Y A" with the count of columns and what is wrong with them, " - STOP".
void columns_message(const Frame& f, int count, std::string_view what) {
  f.line("");
  std::string l = " IL Y A";
  put_i(l, count, 4);
  l += " COLONNE(S) DE ";
  l += what;
  l += " - STOP";
  f.line(l);
}

// CENNOE: weights from the sizes (1 for a supplementary row) and every node at the centre of
// its base elements.
void CENNOE(Rows& s) {
  const int NI = s.NI, N2 = s.N2(), NJ = s.NJ;
  for (int r = 1; r <= N2; ++r) s.W[at(r - 1)] = s.t.P[at(r)];
  for (int r = N2 + 1; r <= s.NT(); ++r) s.W[at(r - 1)] = 1.0;
  for (int J = NI + 1; J <= N2; ++J) {
    const int a = s.t.A[at(J)], b = s.t.B[at(J)];
    const double wa = s.W[at(a - 1)], wb = s.W[at(b - 1)], w = s.W[at(J - 1)];
    for (int k = 0; k < NJ; ++k) s.row(J)[k] = (wa * s.row(a)[k] + wb * s.row(b)[k]) / w;
  }
}

// PROCHI: chi-square coordinates (profiles over the square roots of the column masses) and
// masses of a table of counts. Returns 0, or 1 after the message.
int PROCHI(Frame& f, Rows& s) {
  const int NI = s.NI, N2 = s.N2(), NJ = s.NJ, NT = s.NT();
  std::vector<double> mass(at(NJ), 0.0);
  double T = 0.0;
  for (int r = 1; r <= NI; ++r) {
    double sum = 0.0;
    for (int k = 0; k < NJ; ++k) {
      sum += s.row(r)[k];
      mass[at(k)] += s.row(r)[k];
    }
    s.W[at(r - 1)] = sum;
    T += sum;
  }
  int zero = 0;
  for (double& m : mass) {
    if (!(m > 0.0)) ++zero;
    if (T > 0.0) m /= T;
  }
  if (zero != 0) {
    columns_message(f, zero, "POIDS NUL");
    return 1;
  }
  for (int J = NI + 1; J <= N2; ++J) {
    const int a = s.t.A[at(J)], b = s.t.B[at(J)];
    s.W[at(J - 1)] = s.W[at(a - 1)] + s.W[at(b - 1)];
    for (int k = 0; k < NJ; ++k) s.row(J)[k] = s.row(a)[k] + s.row(b)[k];
  }
  for (int r = N2 + 1; r <= NT; ++r) {
    double sum = 0.0;
    for (int k = 0; k < NJ; ++k) sum += s.row(r)[k];
    s.W[at(r - 1)] = sum;
  }
  for (int r = 1; r <= NT; ++r) {
    const double w = s.W[at(r - 1)];
    if (!(w > 0.0)) {
      f.line("");
      std::string l = " IL Y A AU MOINS UN INDIVIDU DE POIDS NUL (NUMERO";
      put_i(l, r, 5);
      l += " )  -  STOP";
      f.line(l);
      return 1;
    }
    for (int k = 0; k < NJ; ++k) s.row(r)[k] /= std::sqrt(mass[at(k)]) * w;
  }
  for (double& w : s.W) w /= T;
  return 0;
}

// CENRED: base and supplementary rows centred and reduced by the base elements' means and
// deviations (divisor NI). Returns 0, or 1 after the message.
int CENRED(Frame& f, Rows& s) {
  const int NI = s.NI, NJ = s.NJ;
  std::vector<double> mean(at(NJ), 0.0), sd(at(NJ), 0.0);
  int zero = 0;
  for (int k = 0; k < NJ; ++k) {
    const numeric::Spread c = numeric::spread(NI, [&](int r) { return s.row(r + 1)[k]; });
    mean[at(k)] = c.mean;
    if (c.zero)
      ++zero;
    else
      sd[at(k)] = c.sd;
  }
  if (zero != 0) {
    columns_message(f, zero, "VARIANCE NULLE");
    return 1;
  }
  auto reduce = [&](int r) {
    for (int k = 0; k < NJ; ++k) s.row(r)[k] = (s.row(r)[k] - mean[at(k)]) / sd[at(k)];
  };
  for (int r = 1; r <= NI; ++r) reduce(r);
  for (int r = s.N2() + 1; r <= s.NT(); ++r) reduce(r);
  return 0;
}

// The power of ten that gives the largest absolute value four digits (0 when all are 0).
int power_of_ten(double largest) {
  if (!(largest > 0.0) || !std::isfinite(largest)) return 0;
  return static_cast<int>(-program::nint(std::log10(largest) - 3.0));
}

// IMPCOO: the coordinate tables asked for.
void IMPCOO(const Frame& f, Rows& s) {
  const int per_block = f.rs.unites.LARGIM == 80 ? 10 : 18;
  const int NJ = s.NJ, N2 = s.N2();
  auto table = [&](std::string_view title, std::string_view count_text,
                   const std::vector<int>& rows) {
    heading(f, title);
    f.line("");
    std::string l(count_text);
    put_i(l, static_cast<long long>(rows.size()), 6);
    f.line(l);
    f.line("");
    double vmax = 0.0, pmax = 0.0;
    for (int r : rows) {
      pmax = std::max(pmax, std::fabs(s.W[at(r - 1)]));
      for (int k = 0; k < NJ; ++k) vmax = std::max(vmax, std::fabs(s.row(r)[k]));
    }
    const int IV = power_of_ten(vmax), IP = power_of_ten(pmax);
    if (IV != 0) {
      l = " LES VALEURS DU TABLEAU SONT MULTIPLIEES PAR  10**(";
      listing::put_exponent(l, IV, 3);
      f.line(l + ")");
    }
    if (IP != 0) {
      l = " LES POIDS SONT MULTIPLIES PAR  10**(";
      listing::put_exponent(l, IP, 3);
      f.line(l + ")");
    }
    const double sv = std::pow(10.0, IV), sp = std::pow(10.0, IP);
    for (int k0 = 0; k0 < NJ; k0 += per_block) {
      const int k1 = std::min(NJ, k0 + per_block);
      f.line("");
      f.line("");
      f.line("");
      std::string h = std::string(7, ' ') + "  POID";
      for (int k = k0; k < k1; ++k) h += "  " + s.names[at(k)];
      f.line(h);
      f.line("");
      f.line("");
      for (int r : rows) {
        l = "  " + s.ids[at(r - 1)] + " ";
        put_i(l, program::nint(sp * s.W[at(r - 1)]), 6);
        for (int k = k0; k < k1; ++k) put_i(l, program::nint(sv * s.row(r)[k]), 6);
        f.line(l);
      }
    }
  };
  std::vector<int> rows;
  if (s.ITAB != 0) {
    s.ITAB = std::min(s.ITAB, s.NI);
    rows.clear();
    for (int r = 1; r <= s.ITAB; ++r) rows.push_back(r);
    table("TABLEAU DES COORDONNEES DES ELEMENTS DE BASE", " NOMBRE D'ELEMENTS IMPRIMES :", rows);
  }
  if (s.ICLA != 0) {
    rows.clear();
    for (int J = N2; J >= s.LOW(); --J) rows.push_back(J);
    table("TABLEAU DES COORDONNEES DES CLASSES DE BASE", " NOMBRE DE CLASSES IMPRIMEES :", rows);
  }
  if (s.ISUP != 0) {
    s.ISUP = std::min(s.ISUP, s.NI2);
    rows.clear();
    for (int r = N2 + 1; r <= N2 + s.ISUP; ++r) rows.push_back(r);
    table("TABLEAU DES COORDONNEES DES ELEMENTS SUPPLEMENTAIRES",
          " NOMBRE D'ELEMENTS IMPRIMES :", rows);
  }
}

// RAPELT: the distance ratio of row r at a node of elder a and younger b.
double RAPELT(const Rows& s, int r, int a, int b) {
  double da = 0.0, db = 0.0;
  const double *x = s.row(r), *xa = s.row(a), *xb = s.row(b);
  for (int k = 0; k < s.NJ; ++k) {
    da += (x[k] - xa[k]) * (x[k] - xa[k]);
    db += (x[k] - xb[k]) * (x[k] - xb[k]);
  }
  // A row on the younger centre: the ratio is as large as it is printed.
  if (db < s.zero) return 1e10;
  return da * s.W[at(a - 1)] / (db * s.W[at(b - 1)]);
}

// SEUNOE: at each upper node, the threshold on the ratio that misplaces fewest of its base
// elements, with the table of thresholds and rates.
void SEUNOE(const Frame& f, Rows& s) {
  const int NI = s.NI, N2 = s.N2();
  f.page_eject();
  f.line(" TABLEAU DES SEUILS ET DES TAUX ASSOCIES");
  f.line(std::string(12, ' ') + "A TOUT NOEUD DE LA CLASSIFICATION ARBORESCENTE");
  f.line("");
  f.line("");
  f.line(std::string(5, ' ') + "  N " + "  " + "  SS(N)  " + "ERR(N)" + " " + "TAUX(N)");
  f.line("");
  s.SS.assign(at(N2) + 1, 0.0);
  s.ERR.assign(at(N2) + 1, 0);
  std::vector<int> side(at(NI)), members, stack, perm(at(NI));
  std::vector<double> ratio(at(NI) + 1);
  for (int N = N2; N >= s.LOW(); --N) {
    const int a = s.t.A[at(N)], b = s.t.B[at(N)];
    std::fill(side.begin(), side.end(), 0);
    members.clear();
    s.t.members(a, members, stack);
    for (int e : members) side[at(e - 1)] = 1;
    members.clear();
    s.t.members(b, members, stack);
    for (int e : members) side[at(e - 1)] = -1;
    // RAPDIS: the ratios of the node's elements, the others 0, sorted.
    std::fill(ratio.begin(), ratio.end(), 0.0);
    for (int e = 1; e <= NI; ++e)
      if (side[at(e - 1)] != 0) ratio[at(e - 1)] = RAPELT(s, e, a, b);
    TRIREL(NI, std::span<double>(ratio.data(), at(NI)), perm);
    const int PN = s.t.P[at(N)];
    int errors = s.t.P[at(a)], best = errors;
    double SS = ratio[at(NI - PN)] - 0.01;
    ratio[at(NI)] = ratio[at(NI - 1)] + 0.01;
    for (int k = 0; k < NI; ++k) {
      const int sd = side[at(perm[at(k)] - 1)];
      if (sd == 0) continue;
      errors -= sd;
      if (errors < best) {
        best = errors;
        // Midway to the next ratio of the node: the zeros of the elements outside it are no
        // place to cut, else an elder element of ratio 0 among them gets threshold 0 and is
        // sent to the younger side (ratio - SS >= 0).
        size_t next = at(k) + 1;
        while (next < at(NI) && side[at(perm[next] - 1)] == 0) ++next;
        SS = (ratio[at(k)] + ratio[next]) / 2.0;
      }
    }
    s.SS[at(N)] = SS;
    s.ERR[at(N)] = best;
    std::string l = " ";
    put_i(l, N, 8);
    put_f(l, SS, 9, 2);
    l += "  ";
    put_i(l, best, 4);
    l += "  ";
    put_i(l, 100LL * best / PN, 4);
    f.line(l);
  }
}

// Lines of identifiers, 10 to a line, each after one blank, 3 blanks at the end; the first
// line after first, the next ones after more.
void id_lines(const Frame& f, const std::string& first, const std::string& more,
              const std::vector<std::string>& items) {
  std::string l = first;
  size_t on = 0;
  for (const auto& id : items) {
    if (on == 10) {
      f.line(l + "   ");
      l = more;
      on = 0;
    }
    l += ' ';
    put_a(l, id, 4);
    ++on;
  }
  f.line(l + "   ");
}

// AFFSUP: each supplementary element sent down from the root through the thresholds, its
// record on the scratch unit; the tree's upper nodes with their elements, then the nodes
// each supplementary element passed through.
void AFFSUP(Frame& f, Rows& s, int scratch) {
  const int N2 = s.N2(), LOW = s.LOW();
  std::vector<std::vector<int>> paths(at(s.NI2));
  program::ScratchFile file(f.rs, scratch);
  program::check_io(f.rs, file, file.rewind());
  std::vector<double> record(at(N2) + 1);
  for (int r = N2 + 1; r <= s.NT(); ++r) {
    std::vector<int>& path = paths[at(r - N2 - 1)];
    path.push_back(N2);
    int v = N2;
    while (v >= LOW) {
      const int a = s.t.A[at(v)], b = s.t.B[at(v)];
      v = RAPELT(s, r, a, b) - s.SS[at(v)] >= 0.0 ? b : a;
      path.push_back(v);
    }
    std::sort(path.begin(), path.end());
    std::fill(record.begin(), record.end(), 0.0);
    record[0] = r;
    for (int j : path) record[at(j)] = 1.0;
    program::check_io(f.rs, file, file.write(s.ids[at(r - 1)], record));
  }
  program::check_io(f.rs, file, file.rewind());

  f.page_eject();
  f.line(std::string(10, ' ') + "DESCRIPTION DE L'ARBRE COMPLET");
  f.line("");
  f.line("    J  A(J) B(J) P(J) ! DESCRIPTION (ELEMENTS DE BASE * ELEMENTS SUPPLEMENTAIRES");
  f.line(" " + std::string(21, '-') + "!" + std::string(50, '-'));
  std::vector<int> members, stack;
  std::vector<std::string> items;
  for (int J = LOW; J <= N2; ++J) {
    members.clear();
    s.t.members(J, members, stack);
    items.clear();
    for (int e : members) items.push_back(s.ids[at(e - 1)]);
    items.push_back(" *  ");
    for (int k = 0; k < s.NI2; ++k)
      if (std::binary_search(paths[at(k)].begin(), paths[at(k)].end(), J)) {
        items.push_back(s.ids[at(N2 + k)]);
        ++s.t.P[at(J)];
      }
    std::string l = " ";
    for (int v : {J, s.t.A[at(J)], s.t.B[at(J)], s.t.P[at(J)]}) put_i(l, v, 5);
    l += " !";
    id_lines(f, l, std::string(22, ' ') + "!", items);
  }

  f.page_eject();
  f.line(" TABLEAU DES CLASSES D'AFFECTATION");
  f.line(" DES ELEMENTS SUPPLEMENTAIRES");
  f.line("");
  f.line(" ELEMENT !" + std::string(15, ' ') + "CLASSES D'AFFECTATION");
  f.line(" " + std::string(8, '-') + "!" + std::string(50, '-'));
  for (int k = 0; k < s.NI2; ++k) {
    items.clear();
    for (int j : paths[at(k)]) items.push_back(s.ids[at(j - 1)]);
    id_lines(f, "   " + s.ids[at(N2 + k)] + "  !", std::string(9, ' ') + "!", items);
  }
}

Next run(Frame& f, int& MEMOIR, int& status, Words& need) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  Rows s;
  s.NI = v.get<"NI1">();
  s.NJ = v.get<"NJ">();
  s.NI2 = v.get<"NI2">();
  s.NNS = v.get<"NNS">();
  s.IOPT = v.get<"IOPT">();
  int LECAH = v.get_or<"LECAH">(1), LECI1 = v.get_or<"LECI1">(1), LECI2 = v.get_or<"LECI2">(1);
  // Values no table or unit can be set up from.
  for (auto [name, value, low, high] :
       {std::tuple<std::string_view, int, int, int>{"NI1", s.NI, 2, INT32_MAX},
        {"NJ", s.NJ, 1, INT32_MAX},
        {"NI2", s.NI2, 0, INT32_MAX},
        {"NNS", s.NNS, 1, s.NI - 1},
        {"IOPT", s.IOPT, 1, 3},
        {"LECAH", LECAH, 1, 2},
        {"LECI1", LECI1, 1, 3},
        {"LECI2", LECI2, -1, 3}})
    if (value < low || value > high || (name == "LECI2" && value == 0)) {
      invalid_value(f, name, value);
      return Next::Error;
    }
  Next next =
      open_tree_inputs(f, LECAH, LECI1, LECI2, s.tree_unit, s.base_unit, s.sup_unit, status);
  if (next != Next::Go) return next;
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  s.IFORS = o.get<"IFORS">();
  s.ITAB = o.get<"ITAB">();
  s.ISUP = o.get<"ISUP">();
  s.ICLA = o.get<"ICLA">();
  const Words NI = s.NI, NJ = s.NJ, N2 = Words(2LL * s.NI - 1), NT = N2 + Words(s.NI2);
  need = NJ * NT + NJ + Words(3) * NT + Words(8) * N2 + Words(2) * NI + Words(1) +
         max(Words(2) * NJ, NI);
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  if (LECDIC(f, s) != 0) return Next::Error;
  if (s.IOPT == 3) {
    if (CENRED(f, s) != 0) return Next::Error;
    s.IOPT = 1;
  }
  if (s.IOPT == 1) {
    CENNOE(s);
  } else if (PROCHI(f, s) != 0) {
    return Next::Error;
  }
  if (s.ITAB != 0 || s.ISUP != 0 || s.ICLA != 0) IMPCOO(f, s);
  double largest = 0.0;
  for (int r = 1; r <= s.NI; ++r) {
    double norm = 0.0;
    for (int k = 0; k < s.NJ; ++k) norm += s.row(r)[k] * s.row(r)[k];
    largest = std::max(largest, norm);
  }
  s.zero = 1e-10 * largest;
  SEUNOE(f, s);
  int scratch = 0;
  DEFUNI(f.rs, "TRAV", "OUVE", scratch, 1, status);
  if (status != 0) return Next::Return;
  AFFSUP(f, s, scratch);
  DEFUNI(f.rs, "TRAV", "FERM", scratch, 1, status);
  if (status != 0) return Next::Return;
  return Next::Go;
}

}  // namespace

}  // namespace classification

void COMPQU(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  program::run_program(
      rs, PROGRAM_CODE,
      " AFFECTATION D'ELEMENTS SUPPLEMENTAIRES DANS UNE CAH PAR DICHOTOMIES (COMPQU)", MEMOIR,
      status, run);
}
