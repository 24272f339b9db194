// CNCAFA: the classes of the highest nodes of a stored hierarchy, the classes of the
// partition below them and the nodes' dipoles, as supplementary elements of a factorial
// analysis read from its factor file; the mutual contributions of nodes and factors.
#include "analyses/contributions/cncafa.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analyses/classification/frame.h"
#include "analyses/contributions/frame.h"
#include "workfiles/short_file.h"
#include "workfiles/fmtstd.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "state/program.h"
#include "state/run_state.h"
#include "cards/labels_contributions.h"

using numeric::Words;

using namespace workfiles;

namespace contributions {
namespace {

using program::half_up;
using program::nint;
using program::put_i;

constexpr cards::Programs PROGRAM = "CNCAFA";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::cncafa::PARAM_LABEL;

using listing::at;
long long thousandths(double x) { return half_up(1000.0 * x); }
long long signed_thousandths(double x) { return nint(1000.0 * x); }

void refuse(const Frame& f, const std::string& text) { program::refuse(f, {"", text}); }

struct Cncafa {
  explicit Cncafa(RunState& rs) : h(rs, PROGRAM_CODE) {}
  HierarchyRun h;  // NJ is NF; W the weights, X the coordinates, M the inertias, V the λ
  int NF = 0, NFSTOC = 0, OPT = 0, LECFI = 0;
  // NFSTOC as given, or minus the count implied (TABFAC names a record of fewer)
  int stored = 0;
  double P = 0.0;  // total weight (h.G, so that the weights print as shares of it)
};

// CFALEC: the hierarchy with its level indices, then NI records of the factor file.
bool CFALEC(Cncafa& a) {
  HierarchyRun& h = a.h;
  Frame& f = h.f;
  h.t.reset(h.NI);
  if (!classification::read_stored_hierarchy(f, h.hierarchy_unit, h.t,
                                             classification::MessageStyle::Zozeva))
    return false;
  std::string fmt;
  FMTSTD(f.rs, "FACT", fmt);
  std::vector<double> buffer(at(a.NFSTOC));
  std::string id;
  a.P = 0.0;
  h.I = 0.0;
  for (int i = 1; i <= h.NI; ++i) {
    double iner = 0.0, poid = 0.0;
    int iend = 0;
    TABFAC(f.rs, id, iner, poid, buffer, a.NFSTOC, h.data_unit, fmt, iend, a.stored);
    if (iend != 0) {
      short_file(f.rs, i - 1, "FACTEURS", h.data_unit, ShortForm::OneLine);
      return false;
    }
    // The tables once a first record holds the NF factors asked: a file of fewer factors
    // costs none.
    if (i == 1) h.allocate();
    if (!classification::row_is_element(f, h.t, i - 1, id, "FACTEURS")) return false;
    if (!(poid > 0.0)) {
      stop_lines(f);
      std::string l = " LE PROGRAMME EST ARRETE : ON A AU MOINS UNE LIGNE DE POIDS NUL (";
      put_i(l, i, 4);
      f.line(l + ")");
      return false;
    }
    id.resize(4, ' ');
    h.ids[at(i)] = id;
    h.W[at(i)] = poid;
    h.M[at(i)] = iner;
    for (int k = 1; k <= a.NF; ++k) h.x(i, k) = buffer[at(k - 1)];
  }
  // Weights and inertias divided by the power of two of the largest of them, exactly, before
  // they are summed: every figure is a ratio of two of them, and neither their totals (past
  // the doubles for weights of 1e308) nor the products of weights in the climb under- or
  // overflow, in any units.
  double largest = 0.0;
  for (int i = 1; i <= h.NI; ++i)
    for (double v : {h.W[at(i)], std::fabs(h.M[at(i)])})
      if (std::isfinite(v)) largest = std::max(largest, v);
  const int e = numeric::binary_scale(largest);
  numeric::scale_down(h.W, e);
  numeric::scale_down(h.M, e);
  for (int i = 1; i <= h.NI; ++i) {
    a.P += h.W[at(i)];
    h.I += h.M[at(i)];
    for (int k = 1; k <= a.NF; ++k) h.V[at(k)] += h.W[at(i)] * h.x(i, k) * h.x(i, k);
  }
  for (int k = 1; k <= a.NF; ++k) h.V[at(k)] /= a.P;
  if (a.OPT == 2) {
    h.I = 0.0;
    for (int i = 1; i <= h.NI; ++i) {
      double s = 0.0;
      for (int k = 1; k <= a.NF; ++k) s += h.x(i, k) * h.x(i, k);
      h.M[at(i)] = h.W[at(i)] * s;
      h.I += h.M[at(i)];
    }
  }
  h.G = a.P;
  h.inertia_unit = h.I;
  return true;
}

// A label in 5 columns: a number, or a blank and an element's identifier (0 is a number).
std::string label(const HierarchyRun& h, int n) {
  std::string s;
  if (n >= 1 && n <= h.NI)
    s = " " + h.ids[at(n)];
  else
    put_i(s, n, 5);
  return s;
}

std::string labels(const HierarchyRun& h, int n) {
  const bool node = n > h.NI;
  return " " + label(h, n) + " " + label(h, node ? h.t.A[at(n)] : 0) + " " +
         label(h, node ? h.t.B[at(n)] : 0);
}

// A row of the class or node listing: weight, inertia and quality of row r, then per
// factor of the block the coordinate, its share of the row's inertia and its share of
// the axis's; m weighs the squared coordinates (the class's weight, or the dipole's).
std::string factor_row(const HierarchyRun& h, int n, int r, double m, int k1, int k2,
                       std::vector<double>& sums) {
  const double In = h.M[at(r)];
  std::string l = labels(h, n) + "!";
  put_i(l, thousandths(h.W[at(r)] / h.G), 6);
  put_i(l, thousandths(In / h.I), 6);
  put_i(l, thousandths(h.Q[at(r)]), 6);
  for (int k = k1; k <= k2; ++k) {
    const double t = m * h.x(r, k) * h.x(r, k);
    l += "!";
    put_i(l, signed_thousandths(h.x(r, k)), 6);
    put_i(l, h.divides_inertia(In) ? thousandths(t / In) : 0, 6);
    put_i(l, thousandths(t / (h.G * h.V[at(k)])), 6);
    sums[at(k - k1)] += t;
  }
  return l;
}

// The class and node listings: per block of factors (4, or 2 at width 80), the axes line,
// the heading, the rows of the vertices and the totals of the last column of each factor.
// row(vertex, k1, k2, sums) makes a row's line, adding to sums.
void factor_blocks(const HierarchyRun& h, std::string_view head, char letter,
                   std::string_view words, const std::vector<int>& vertices,
                   const std::function<std::string(int, int, int, std::vector<double>&)>& row) {
  const Frame& f = h.f;
  const int nc = f.rs.unites.LARGIM == 80 ? 2 : 4;
  std::string sep = " " + std::string(18, ' ') + "!" + std::string(18, ' ');
  for (int k1 = 1; k1 <= h.NJ; k1 += nc) {
    const int k2 = std::min(k1 + nc - 1, h.NJ);
    axes_heading(f, k1, k2);
    std::string l = std::string(head);
    std::string rule = sep;
    for (int k = k1; k <= k2; ++k) {
      l += "!   ";
      l += letter;
      put_i(l, k, 2);
      l += words;
      rule += "!" + std::string(18, ' ');
    }
    f.line(l);
    f.line(rule);
    std::vector<double> sums(at(k2 - k1 + 1), 0.0);
    for (int n : vertices) f.line(row(n, k1, k2, sums));
    f.line(rule);
    l = sep;
    for (int k = k1; k <= k2; ++k) {
      l += "!" + std::string(12, ' ');
      put_i(l, thousandths(sums[at(k - k1)] / (h.G * h.V[at(k)])), 6);
    }
    f.line(l);
  }
}

// CFAIMC: the class centres, mode 1 the highest nodes, mode 2 the partition classes.
void CFAIMC(const HierarchyRun& h, ClassMode mode) {
  std::vector<int> vertices;
  std::vector<int> row_of(at(h.N2) + 1, 0);
  if (mode == ClassMode::Hierarchy) {
    for (int J = h.N2; J >= h.T; --J) {
      vertices.push_back(J);
      row_of[at(J)] = h.R[at(J)];
    }
  } else {
    for (int c = 1; c <= h.NS1; ++c) {
      vertices.push_back(h.H[at(c)]);
      row_of[at(h.H[at(c)])] = h.NI + c;
    }
  }
  factor_blocks(h, " CLASSE  AINE BNJMN! POIDS   INR   QLT", 'F', "   COR   CTR", vertices,
                [&](int n, int k1, int k2, std::vector<double>& sums) {
                  const int r = row_of[at(n)];
                  return factor_row(h, n, r, h.W[at(r)], k1, k2, sums);
                });
}

// CFAIMN: the differences of the highest nodes' children.
void CFAIMN(const HierarchyRun& h) {
  const Frame& f = h.f;
  std::string l = "FACTEURS POUR LES DIFFERENCES ASSOCIEES AUX ";
  put_i(l, h.NNS, 4);
  classification::heading(f, l + "  N O E U D S  LES PLUS HAUTS");
  f.line("");
  f.line(" ATTENTION : D EST LA DIFFERENCE  FA(A(N)) - FA(B(N))  DES VALEURS DU FACTEUR FA");
  f.line(" POUR L'AINE ET LE BENJAMIN DU  NOEUD N ; DE MEME IND,QLD,COD ET CTD CONCERNENT");
  f.line(" LE VECTEUR DIFFERENCE  A(N) - B(N) .");
  f.line("    IND = INERTIE DU DIPOLE A(N)-B(N) RAPPORTEE A L'INERTIE TOTALE DU NUAGE");
  f.line("    QLD = QUALITE DE LA REPRESENTATION DU VECTEUR A(N)-B(N) DANS L'ESPACE ");
  f.line("          DES FACTEURS DEMANDES");
  f.line("    COD = COSINUS CARRE DE L'ANGLE ENTRE L'AXE FACTORIEL ET LE VECTEUR");
  f.line("          DIFFERENCE (OU CONTRIBUTION RELATIVE DU FACTEUR AU NOEUD)");
  f.line("    CTD = INERTIE DU DIPOLE A(N)-B(N) SUR L'AXE RAPPORTEE A L'INERTIE TOTALE");
  f.line("          SUR CET AXE (OU CONTRIBUTION RELATIVE DU NOEUD A L'AXE)");
  std::vector<int> nodes;
  for (int J = h.N2; J >= h.T; --J) nodes.push_back(J);
  factor_blocks(h, "  NOEUD  AINE BNJMN! POIDS   IND   QLD", 'D', "   COD   CTD", nodes,
                [&](int J, int k1, int k2, std::vector<double>& sums) {
                  const int s = h.R[at(J)];
                  return factor_row(h, J, s, h.D[at(s)], k1, k2, sums);
                });
}

// CFAMUT: the mutual contributions of the highest nodes and the factors.
void CFAMUT(const HierarchyRun& h) {
  const Frame& f = h.f;
  f.line(std::string(1, f.rs.unites.CSAUT));
  const int nc = f.rs.unites.LARGIM == 80 ? 6 : 10;
  double grand = 0.0;
  for (int k1 = 1; k1 <= h.NJ; k1 += nc) {
    const int k2 = std::min(k1 + nc - 1, h.NJ);
    f.line("");
    f.line("");
    f.line("");
    std::string l = " TABLEAU DES CONTRIBUTIONS RELATIVES MUTUELLES SUR LES FACTEURS";
    put_i(l, k1, 3);
    l += " A";
    put_i(l, k2, 3);
    f.line(l);
    f.line("");
    l = "  NOEUD  AINE BNJMN!  Q(N)   IND INCUM!";
    for (int k = k1; k <= k2; ++k) {
      l += "   F";
      put_i(l, k, 2);
    }
    f.line(l);
    f.line(" " + std::string(18, ' ') + "!" + std::string(18, ' ') + "!");
    double cumulated = 0.0;
    for (int J = h.N2; J >= h.T; --J) {
      const int s = h.R[at(J)];
      const double mu = h.D[at(s)], ind = h.M[at(s)] / h.I;
      cumulated += ind;
      l = labels(h, J) + "!";
      put_i(l, thousandths(mu / h.G), 6);
      put_i(l, thousandths(ind), 6);
      put_i(l, thousandths(cumulated), 6);
      l += "!";
      for (int k = k1; k <= k2; ++k) {
        const double t = mu * h.x(s, k) * h.x(s, k);
        put_i(l, thousandths(t / h.I), 6);
        grand += t;
      }
      f.line(l);
    }
  }
  f.line("");
  std::string l = " TOTAL DES CONTRIBUTIONS MUTUELLES =";
  put_i(l, thousandths(grand / h.I), 6);
  f.line(l);
}

void titles(const HierarchyRun& h, ClassMode mode) {
  const Frame& f = h.f;
  std::string l = "FACTEURS POUR LES ";
  if (mode == ClassMode::Hierarchy) {
    put_i(l, h.NNS, 4);
    classification::heading(f, l + "  C L A S S E S  LES PLUS HAUTES DE LA HIERARCHIE");
  } else {
    put_i(l, h.NS1, 4);
    classification::heading(f, l + " CLASSES DE LA  P A R T I T I O N ");
    l = " (DEFINIE A PARTIR DES";
    put_i(l, h.NNS, 4);
    f.line(l + " NOEUDS LES PLUS HAUTS)");
  }
  f.line("");
  f.line(" LES CENTRES DE GRAVITE DES CLASSES SONT ADJOINTS EN ELEMENTS SUPPLEMENTAIRES ");
  f.line(" A L'ANALYSE FACTORIELLE");
  if (mode == ClassMode::Partition) return;
  f.line("    COR = CONTRIBUTION RELATIVE DE L'AXE A (L'ECART DE) LA CLASSE");
  f.line("    CTR = CONTRIBUTION RELATIVE DE (L'ECART DE) LA CLASSE");
  f.line("           A (L'INERTIE SUR) L'AXE");
}

Next run(Cncafa& a, int& MEMOIR, int& status, Words& need) {
  HierarchyRun& h = a.h;
  Frame& f = h.f;
  cards::Keywords<PARAM_LABEL> p;
  if (!start_program<PROGRAM>(f,
                              {" CONTRIBUTIONS MUTUELLES ENTRE CLASSES D'UNE HIERARCHIE ",
                               " ET FACTEURS D'UNE ANALYSE FACTORIELLE (CNCAFA)"},
                              p))
    return Next::Error;
  h.NI = p.get<"NI">();
  a.NF = p.get<"NF">();
  const int NFSTOC = p.get<"NFSTOC">();
  a.NFSTOC = NFSTOC == 0 ? a.NF : NFSTOC;
  a.stored = stored_factors(NFSTOC, a.NFSTOC);
  h.NNS = p.get<"NNS">();
  a.OPT = p.get<"OPT">();
  const int LECAH = p.get_or<"LECAH">(1);
  a.LECFI = p.get_or<"LECFI">(1);
  if (!check_counts(f, h.NI, "NF", a.NF, "FACTEUR", h.NNS)) return Next::Error;
  // Factors beyond those of each record would be read from nowhere.
  if (a.NF > a.NFSTOC) {
    std::string l = " NF=";
    put_i(l, a.NF, 6);
    l += " DEPASSE LE NOMBRE DE FACTEURS PAR ENREGISTREMENT NFSTOC=";
    put_i(l, a.NFSTOC, 6);
    refuse(f, l);
    return Next::Error;
  }
  Next next = classification::open_two_inputs(f, LECAH, "LECFI", a.LECFI, 2, h.hierarchy_unit,
                                              h.data_unit, status);
  if (next != Next::Go) return next;
  need = cncafa_need(h.NI, a.NF, a.NFSTOC, h.NNS);
  next = program::check_memory(f, need, MEMOIR);
  if (next == Next::Memory) {
    classification::memory_lines(f, need, MEMOIR);
    return Next::Return;
  }
  if (next != Next::Go) return next;
  h.NJ = a.NF;
  h.NVAR = a.NF;
  h.NS1 = h.NNS + 1;
  h.N2 = 2 * h.NI - 1;
  h.L = h.NI + h.NNS + 1;
  h.T = 2 * h.NI - h.NNS;
  h.sel.resize(at(a.NF));
  for (int k = 1; k <= a.NF; ++k) h.sel[at(k - 1)] = k;
  if (!CFALEC(a)) return Next::Error;
  // The inertia of a centre: from the children and the level index, or (OPT 3 and more)
  // from its own coordinates; that of a dipole: the level index times the total weight,
  // or its own.
  const auto& levels = h.t.LEVEL;
  const int OPT = a.OPT;
  const double P = a.P;
  h.node_inertia = [&levels, OPT, P](int J, double children, double own) {
    return OPT >= 3 ? own : children - levels[at(J)] * P;
  };
  h.dipole_inertia = [&levels, OPT, P](int J, double, double own) {
    return OPT >= 3 ? own : levels[at(J)] * P;
  };
  if (!climb(h)) {
    refuse(f, " LA HIERARCHIE NE PERMET PAS DE CONSTRUIRE LES CLASSES DES NOEUDS LES PLUS HAUTS");
    return Next::Error;
  }
  titles(h, ClassMode::Hierarchy);
  CFAIMC(h, ClassMode::Hierarchy);
  titles(h, ClassMode::Partition);
  CFAIMC(h, ClassMode::Partition);
  dipoles(h);
  CFAIMN(h);
  CFAMUT(h);
  return Next::Go;
}

}  // namespace
}  // namespace contributions

Words cncafa_need(int NI, int NF, int NFSTOC, int NNS) {
  // Tables of NI + NNS + 1 rows and NF factors; the reading buffer (table 12) grows when a
  // record holds more factors than the row table has rows.
  const Words NT = Words(NI) + NNS + 1;
  Words need = Words(12) * NI + Words(7) * NNS + Words(NF) * (NT + 1);
  const long long beyond = static_cast<long long>(NFSTOC) - NI - NNS - 1;
  if (beyond > 0) need += Words(beyond);
  return need;
}

void CNCAFA(RunState& rs, int& MEMOIR, int& status) {
  contributions::Cncafa a(rs);
  Words need = 0;
  const program::Next next =
      program::guarded(a.h.f, [&] { return contributions::run(a, MEMOIR, status, need); });
  program::end_program(a.h.f, next, need, MEMOIR);
}
