#include "analyses/classification/cahdis.h"

#include <algorithm>
#include <cmath>

#include "analyses/classification/cah2co.h"
#include "cards/program_cards.h"
#include "cards/labels_classification.h"
#include "workfiles/fmtstd.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "numeric/relative_weights.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace workfiles;

namespace classification {

namespace {

using listing::at;

constexpr cards::Programs PROGRAM = "CAHDIS";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr int CRITERIA = 10;
// Output ordinals of the unit model: one hierarchy file per criterion on ordinals 1 ... 5.
constexpr int OUTPUT_ORDINALS = 5;
using cards::labels::cahdis::OPTIONS_LABEL;
using cards::labels::cahdis::PARAM_LABEL;
constexpr int CARD_PARAM = cards::CAHDIS_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::CAHDIS_CARDS.ordinal("OPTIONS"),
              CARD_AGREGATION = cards::CAHDIS_CARDS.ordinal("AGREGATION"),
              CARD_VAR = cards::CAHDIS_CARDS.ordinal("VAR");

struct Params {
  int NI = 0, IPOND = 0, ICAR = 0, LECDIS = 0, STCAH = 0;
  int DIST = 0, ULTRA = 0, HISTO = 0, DESCRI = 0, ARBRE = 0;
  std::vector<int> chosen;  // criteria in increasing order
};

void TITCRI(const Frame& f, int k) {
  f.line("");
  const auto lines = criterion_title(k);
  f.line(" CRITERE D'AGREGATION: " + lines[0]);
  for (size_t l = 1; l < lines.size(); ++l) f.line(lines[l]);
}

void read_error(const Frame& f, std::string_view what, int unit) {
  f.line("");
  f.line(std::string(" ERREUR DE LECTURE SUR LE FICHIER DES ") + std::string(what) + " ");
  std::string l = "(UNITE";
  put_i(l, unit, 3);
  l += " ) - STOP";
  f.line(l);
}

Next read_cards(Frame& f, Params& p, int& status) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  p.NI = v.get<"NI">();
  p.IPOND = v.get<"IPOND">();
  p.ICAR = v.get<"ICAR">();
  p.LECDIS = v.get_or<"LECDIS">(1);
  p.STCAH = v.get<"STCAH">();
  if (p.NI < 2) {
    invalid_value(f, "NI", p.NI);
    return Next::Error;
  }
  if (p.LECDIS != 1 && p.LECDIS != 2) {
    invalid_value(f, "LECDIS", p.LECDIS);
    return Next::Error;
  }
  // The table is read whole, NI rows: the tree has NI elements.
  if (p.STCAH != 0 && !hierarchy_file_fits(f, p.NI)) return Next::Error;
  if (p.LECDIS == 2) {
    f.data_unit = f.rs.unites.IENTR;
  } else {
    DEFUNI(f.rs, "LECT", "OUVE", f.data_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  p.DIST = o.get<"DIST">();
  p.ULTRA = o.get<"ULTRA">();
  p.HISTO = o.get<"HISTO">();
  p.DESCRI = o.get<"DESCRI">();
  p.ARBRE = o.get<"ARBRE">();
  std::vector<int> a(CRITERIA, 0);
  if (program::read_list_card(
          f, "16I5", "AGREGATION (NUMEROS DES CRITERES CHOISIS) :", CARD_AGREGATION, CRITERIA, a,
          [&f](int) {
            f.free_line({"LA CARTE AGREGATION DONNE PLUS DE", CRITERIA, "VALEURS"});
          }) != 0)
    return Next::Error;
  bool mark[CRITERIA + 1] = {};
  for (int x : a)
    if (x >= 1 && x <= CRITERIA) mark[x] = true;
  for (int k = 1; k <= CRITERIA; ++k)
    if (mark[k]) p.chosen.push_back(k);
  // Hierarchy files go to one output ordinal per criterion, and the unit model has five.
  if (p.STCAH != 0 && static_cast<int>(p.chosen.size()) > OUTPUT_ORDINALS) {
    f.line("");
    std::string l = " AVEC STCAH, AU PLUS";
    put_i(l, OUTPUT_ORDINALS, 2);
    l += " CRITERES (UN FICHIER PAR CRITERE) : ON EN DEMANDE";
    put_i(l, static_cast<long long>(p.chosen.size()), 3);
    l += " - STOP";
    f.line(l);
    return Next::Error;
  }
  return Next::Go;
}

// LIRDIS: names, distances and masses; the values (squared on request) and the masses go to
// the scratch unit, from which each criterion after the first takes them again (the first
// works on D and m as read). Returns false after the message.
bool LIRDIS(Frame& f, const Params& p, std::vector<std::string>& names, int scratch,
            std::vector<double>& D, std::vector<double>& m, int& T) {
  names.assign(at(p.NI), std::string(4, ' '));
  if (program::read_card(f, {.code = "20A4",
                             .label = "VAR (NOMS DES NI ELEMENTS) :",
                             .card = CARD_VAR,
                             .nnames = p.NI,
                             .names = names}) != 0)
    return false;
  for (auto& n : names) n.resize(4, ' ');
  const int NI = p.NI;
  const size_t npair = at(NI) * at(NI - 1) / 2;
  D.resize(npair);
  m.assign(at(NI), 1.0 / NI);
  std::string fmt;
  FMTSTD(f.rs, "DIST", fmt);
  int iend = 0;
  TABDIS(f.rs, static_cast<int>(npair), D, f.data_unit, fmt, iend);
  if (iend != 0) {
    read_error(f, "DISTANCES", f.data_unit);
    return false;
  }
  if (p.IPOND == 1) {
    TABDIS(f.rs, NI, m, f.data_unit, fmt, iend);
    if (iend != 0) {
      read_error(f, "PONDERATIONS", f.data_unit);
      return false;
    }
    // Masses are relative: brought near 1 by one power of two (exactly) before their sum, so
    // that masses whose total passes the doubles keep their ratios.
    const int e = numeric::weight_exponent(m);
    for (double& x : m) x = std::ldexp(x, -e);
    double sum = 0.0;
    for (double x : m) sum += x;
    if (!(sum != 0.0) || !std::isfinite(sum)) {
      f.line("");
      f.line(" LA SOMME DES PONDERATIONS EST NULLE - STOP");
      return false;
    }
    for (double& x : m) x /= sum;
  }
  if (p.DIST == 1) {
    heading(f, "TABLEAU DES DISTANCES");
    f.line(" " + std::string(21, '*'));
    IMPTRI(f, D, names);
  }
  // The values divided by an even power of two near the largest: exact, so that every
  // hierarchy keeps its bits, and the squares and sums of values beyond 1e150 (or below
  // 1e-150) neither over- nor underflow. The table then holds its values divided by 2^T.
  double largest = 0.0;
  for (double x : D) largest = std::max(largest, std::abs(x));
  int e = numeric::binary_scale(largest);
  e -= e % 2;
  for (double& x : D) x = std::ldexp(x, -e);
  T = e;
  if (p.ICAR != 0) {
    for (double& x : D) x *= x;
    T = 2 * e;
  }
  if (p.chosen.size() > 1) {
    program::ScratchFile file(f.rs, scratch);
    program::check_io(f.rs, file, file.write("DIST", D));
    program::check_io(f.rs, file, file.write("MASS", m));
    program::check_io(f.rs, file, file.rewind());
  }
  return true;
}

}  // namespace

std::vector<std::string> criterion_title(int k) {
  switch (k) {
    case 1:
      return {"MINIMISATION DU SAUT ENTRE LES CLASSES"};
    case 2:
      return {"MINIMISATION DU DIAMETRE DE LA REUNION DES CLASSES"};
    case 3:
      return {"MINIMISATION DE LA DISTANCE MOYENNE ENTRE LES CLASSES"};
    case 4:
    case 6:
      return {"MINIMISATION DE LA DISTANCE ANGULAIRE ENTRE LES CLASSES"};
    case 5:
      return {"MINIMISATION DE LA DISTANCE AUGULAIRE ENTRE LES CLASSES"};
    case 7:
      return {"MAXIMISATION DU MOMENT CENTRE D'ORDRE 2 D'UNE PARTITION"};
    case 8:
      return {"MINIMISATION DU MOMENT CENTRE D'ORDRE 2 DES CLASSES"};
    case 9:
      return {"MINIMISATION DE LA VARIANCE DES CLASSES"};
    default:
      return {"MINIMISATION DE LA DISTANCE ENTRE LES CENTRES", " DE GRAVITE DES CLASSES"};
  }
}

namespace {

// The smallest value of each row q of the packed triangle (the pairs p < q) and the first
// position p that holds it, values that are not numbers left aside, kept up to date across
// the merges so that a merge does not rescan the whole triangle. The pair it gives is the one
// the full scan in the order q = 1, 2, ..., p = 0 ... q - 1 would keep: the first one met of
// the smallest value (strictly smaller values replace the candidate).
class RowMinima {
 public:
  RowMinima(const std::vector<double>& D, int NI)
      : D_(D), best_(at(std::max(NI, 1)), 0.0), where_(at(std::max(NI, 1)), -1) {
    for (int q = 1; q < NI; ++q) recompute(q);
  }

  // The pair the scan keeps among the NACT active positions: the pair (0, 1) unless a value
  // is strictly smaller than its own; keeper the higher position, leaver the lower.
  void smallest(int NACT, int& keeper, int& leaver, double& delta) const {
    keeper = 0;
    leaver = 1;
    delta = D_[0];
    if (std::isnan(delta)) return;  // nothing compares below a value that is not a number
    for (int q = 2; q < NACT; ++q)
      if (where_[at(q)] >= 0 && best_[at(q)] < delta) {
        delta = best_[at(q)];
        keeper = q;
        leaver = where_[at(q)];
      }
  }

  // After a merge: the values of position keeper changed against every other position, and
  // position last (gone) moved into position leaver unless it was last itself.
  void after_merge(int last, int keeper, int leaver) {
    const bool moved = leaver != last;
    for (int q = 1; q < last; ++q) {
      if (q == keeper || (moved && q == leaver)) {
        recompute(q);
        continue;
      }
      const int c1 = q > keeper ? keeper : -1;
      const int c2 = moved && q > leaver ? leaver : -1;
      if (c1 < 0 && c2 < 0) continue;
      const double* row = D_.data() + pair_index(0, q);
      int& w = where_[at(q)];
      double& b = best_[at(q)];
      if (w >= 0 && (w == c1 || w == c2)) {
        // The smallest value changed: a value that grew (or is no number) may leave a smaller
        // one elsewhere in the row.
        if (!(row[w] <= b)) {
          recompute(q);
          continue;
        }
        b = row[w];
      }
      for (int c : {c1, c2})
        if (c >= 0) consider(q, c, row[c]);
    }
  }

 private:
  void consider(int q, int p, double v) {
    int& w = where_[at(q)];
    double& b = best_[at(q)];
    if (w < 0 ? !std::isnan(v) : (v < b || (v == b && p < w))) {
      w = p;
      b = v;
    }
  }
  void recompute(int q) {
    const double* row = D_.data() + pair_index(0, q);
    int w = -1;
    double b = 0.0;
    for (int p = 0; p < q; ++p)
      if (w < 0 ? !std::isnan(row[p]) : row[p] < b) {
        w = p;
        b = row[p];
      }
    where_[at(q)] = w;
    best_[at(q)] = b;
  }

  const std::vector<double>& D_;
  std::vector<double> best_;
  std::vector<int> where_;
};

}  // namespace

AgrdisEnd AGRDIS(int k, std::vector<double>& D, const std::vector<double>& m, Hierarchy& t,
                 double& SUM, bool rescan) {
  const int NI = static_cast<int>(m.size());
  const int NN = 2 * NI - 1;
  if (k <= 3) {
    for (double& x : D) x = std::sqrt(x);
  } else if (k >= 7 && k <= 9) {
    for (int j = 1; j < NI; ++j)
      for (int i = 0; i < j; ++i) {
        const double s = m[at(i)] + m[at(j)];
        if (s == 0.0) return AgrdisEnd::ZeroMass;
        double& x = D[pair_index(i, j)];
        x = x * m[at(i)] * m[at(j)] / s;
        if (k == 9) x /= s;
      }
  }
  std::vector<int> pos(at(NI));
  std::vector<double> M(at(NN) + 1, 0.0);
  for (int i = 0; i < NI; ++i) {
    pos[at(i)] = i + 1;
    M[at(i + 1)] = m[at(i)];
    t.A[at(i + 1)] = t.B[at(i + 1)] = 0;
    t.P[at(i + 1)] = 1;
    t.LEVEL[at(i + 1)] = 0.0;
  }
  SUM = 0.0;
  auto value = [&](int p, int q) -> double& {
    return p < q ? D[pair_index(p, q)] : D[pair_index(q, p)];
  };
  RowMinima minima(D, NI);
  for (int J = NI + 1; J <= NN; ++J) {
    const int NACT = 2 * NI - J + 1;
    int keeper = 0, leaver = 1;
    double delta = D[0];
    if (rescan) {
      for (int q = 1; q < NACT; ++q) {
        const double* row = D.data() + pair_index(0, q);
        for (int p = 0; p < q; ++p)
          if (row[p] < delta) {
            delta = row[p];
            keeper = q;
            leaver = p;
          }
      }
    } else {
      minima.smallest(NACT, keeper, leaver, delta);
    }
    const int a = pos[at(keeper)], b = pos[at(leaver)];
    const size_t j = at(J);
    t.A[j] = a;
    t.B[j] = b;
    t.LEVEL[j] = delta;
    SUM += delta;
    t.P[j] = t.P[at(a)] + t.P[at(b)];
    const double na = t.P[at(a)], nb = t.P[at(b)];
    const double ma = M[at(a)], mb = M[at(b)];
    double wa = 0.0, wb = 0.0;
    if (k >= 4 && k <= 6) {
      wa = k == 4 ? ma : k == 5 ? na : 1.0;
      wb = k == 4 ? mb : k == 5 ? nb : 1.0;
      const double square = wa * wa + wb * wb + 2.0 * wa * wb * (1.0 - delta);
      if (square == 0.0) return AgrdisEnd::ZeroMass;
      // Only the updates use the new mass: the last merge may do without it.
      if (!(square > 0.0) && NACT > 2) return AgrdisEnd::NoMass;
      M[j] = std::sqrt(std::max(square, 0.0));
    } else if (k >= 7 && k <= 9) {
      M[j] = ma + mb;
    }
    pos[at(keeper)] = J;
    const double la = t.LEVEL[at(a)], lb = t.LEVEL[at(b)];
    for (int p = 0; p < NACT; ++p) {
      if (p == keeper || p == leaver) continue;
      const int c = pos[at(p)];
      double& da = value(keeper, p);
      const double db = value(leaver, p);
      const double mc = M[at(c)], lc = t.LEVEL[at(c)];
      switch (k) {
        case 1:
          da = std::min(da, db);
          break;
        case 2:
          da = std::max(da, db);
          break;
        case 3:
          da = (na * da + nb * db) / (na + nb);
          break;
        case 4:
        case 5:
        case 6:
          da = 1.0 - ((1.0 - da) * wa + (1.0 - db) * wb) / M[j];
          break;
        case 7: {
          const double s = ma + mb + mc;
          if (s == 0.0) return AgrdisEnd::ZeroMass;
          da = ((mc + ma) * da + (mc + mb) * db - mc * delta) / s;
          break;
        }
        case 8: {
          const double s = ma + mb + mc;
          if (s == 0.0) return AgrdisEnd::ZeroMass;
          da = ((mc + ma) * da + (mc + mb) * db + (ma + mb) * delta - ma * la - mb * lb - mc * lc) /
               s;
          break;
        }
        case 9: {
          const double s = ma + mb + mc;
          if (s == 0.0) return AgrdisEnd::ZeroMass;
          da = ((mc + ma) * (mc + ma) * da + (mc + mb) * (mc + mb) * db +
                (ma + mb) * (ma + mb) * delta - ma * ma * la - mb * mb * lb - mc * mc * lc) /
               (s * s);
          break;
        }
        default: {
          const double s = na + nb;
          da = (na * da + nb * db) / s - na * nb * delta / (s * s);
          break;
        }
      }
    }
    const int last = NACT - 1;
    if (leaver != last) {
      pos[at(leaver)] = pos[at(last)];
      for (int p = 0; p < last; ++p)
        if (p != leaver) value(leaver, p) = value(last, p);
    }
    if (!rescan) minima.after_merge(last, keeper, leaver);
  }
  return AgrdisEnd::Done;
}

void ultrametric(const Hierarchy& t, std::vector<double>& U) {
  const int NI = t.NI;
  U.assign(at(NI) * at(NI - 1) / 2, 0.0);
  std::vector<int> left, right, stack;
  for (int J = t.N2(); J > NI; --J) {
    left.clear();
    right.clear();
    t.members(t.A[at(J)], left, stack);
    t.members(t.B[at(J)], right, stack);
    for (int x : left)
      for (int y : right) {
        const int p = std::min(x, y) - 1, q = std::max(x, y) - 1;
        U[pair_index(p, q)] = t.LEVEL[at(J)];
      }
  }
}

void IMPTRI(const Frame& f, const std::vector<double>& T, const std::vector<std::string>& names) {
  const int NI = static_cast<int>(names.size());
  const int w = f.rs.unites.LARGIM == 80 ? 10 : 20;
  constexpr int BLOCK = 50;
  for (int r0 = 1; r0 <= NI; r0 += BLOCK) {
    const int r1 = std::min(r0 + BLOCK - 1, NI);
    const bool last_block = r1 == NI;
    const int bands = (r1 + w - 1) / w;
    for (int band = 0; band < bands; ++band) {
      const int c0 = band * w + 1, c1 = std::min(c0 + w - 1, NI);
      std::string head(7, ' ');
      for (int j = c0; j <= c1; ++j) head += "  " + names[at(j - 1)];
      f.line(head);
      for (int i = r0; i <= r1; ++i) {
        std::string l = " " + names[at(i - 1)];
        for (int j = c0; j <= std::min(c1, i - 1); ++j) put_f(l, T[pair_index(j - 1, i - 1)], 6, 2);
        f.line(l);
      }
      f.line(head);
      if (!last_block) f.page_eject();
    }
  }
}

namespace {

// The cards, the need and the hierarchies of the criteria chosen; need is set once known.
Next run(Frame& f, int& MEMOIR, int& status, Words& need) {
  Params p;
  Next next = read_cards(f, p, status);
  if (next != Next::Go) return next;
  const Words NI = p.NI, NN = Words(2LL * p.NI - 1);
  const Words NPAIR = Words(p.NI) * Words(p.NI - 1LL) / 2;
  need = max(Words(4) * NI + Words(5) * NN + NPAIR, Words(17LL * p.NI - 7));
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  f.line("");
  {
    std::string l = " NOMBRE DE CRITERES D'AGREGATION UTILISES ";
    put_i(l, static_cast<long long>(p.chosen.size()), 2);
    f.line(l);
  }
  for (int k : p.chosen) TITCRI(f, k);
  int scratch = 0;
  DEFUNI(f.rs, "TRAV", "OUVE", scratch, 1, status);
  if (status != 0) return Next::Return;
  return program::guarded(f, [&]() -> Next {
    std::vector<std::string> names;
    std::vector<double> D, m;
    int T = 0;
    if (!LIRDIS(f, p, names, scratch, D, m, T)) return Next::Error;
    int files = 0;
    for (int k : p.chosen) {
      if (k != p.chosen.front()) {  // the criteria are distinct
        program::ScratchFile file(f.rs, scratch);
        std::string ident;
        program::check_io(f.rs, file, file.read(ident, D));
        program::check_io(f.rs, file, file.read(ident, m));
        program::check_io(f.rs, file, file.rewind());
      }
      Hierarchy t;
      t.reset(p.NI);
      double SUM = 0.0;
      // The angular criteria take the values as they are; the others are homogeneous in
      // them, and their levels are multiplied back (the square roots of k <= 3 by half).
      const bool angular = k >= 4 && k <= 6;
      if (angular)
        for (double& x : D) x = std::ldexp(x, T);
      const AgrdisEnd end = AGRDIS(k, D, m, t, SUM);
      const int back = angular ? 0 : k <= 3 ? T / 2 : T;
      for (int J = p.NI + 1; J < 2 * p.NI; ++J) t.LEVEL[at(J)] = std::ldexp(t.LEVEL[at(J)], back);
      SUM = std::ldexp(SUM, back);
      if (end != AgrdisEnd::Done) {
        f.line("");
        std::string l = " CRITERE";
        put_i(l, k, 3);
        l += end == AgrdisEnd::ZeroMass
                 ? " : DIVISION PAR UNE MASSE NULLE - STOP"
                 : " : NIVEAU TROP GRAND POUR LES MASSES REUNIES (MASSE NON DEFINIE) - STOP";
        f.line(l);
        return Next::Error;
      }
      if (p.ULTRA == 1) {
        ultrametric(t, D);
        heading(f, "TABLEAU DES DISTANCES ULTRAMETRIQUES");
        f.line(" " + std::string(36, '*'));
        IMPTRI(f, D, names);
      }
      f.line("");
      f.line("");
      f.line("");
      TITCRI(f, k);
      int unit = 0;
      if (p.STCAH != 0) {
        ++files;
        DEFUNI(f.rs, "ECRI", "OUVE", unit, files, status);
        if (status != 0) return Next::Return;
      }
      // The elements' names are the VAR card's words: they go on the listings, not into the
      // tree, where a table's identifiers would be compared with them.
      if (!STOCAH(f, t, names, SUM, unit, p.HISTO, p.DESCRI, false)) return Next::Error;
      if (p.ARBRE == 1) {
        f.page_eject();
        f.line(std::string(30, ' ') + "REPRESENTATION DE LA CLASSIFICATION HIERARCHIQUE");
        f.line("");
        TITCRI(f, k);
        f.line("");
        f.line("");
        f.line("");
        ARBCAH(f, t, names);
      }
    }
    return Next::Go;
  });
}

}  // namespace

}  // namespace classification

void CAHDIS(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  program::run_program(rs, PROGRAM_CODE,
                       {" Z E V A N - 89 -", "",
                        " CLASSIFICATION ASCENDANTE HIERARCHIQUE D'UN NUAGE DE "
                        "POINTS MUNIS DE DISTANCES ET DE MASSES (CAHDIS)",
                        ""},
                       MEMOIR, status, run, program::Guard::Own);
}
