// The four listings of the hierarchy contribution programs: the highest classes and the
// partition classes (CCPIMC / CCRIMC), the node differences (CCPIMN / CCRIMN) and the
// mutual contributions (CCPMUT / CCRMUT), with their scale exponents (CCPECH / CCRECH).
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "analyses/classification/frame.h"
#include "analyses/contributions/frame.h"
#include "listing/listing_util.h"
#include "state/run_state.h"

namespace contributions {

using program::half_up;
using program::nint;
using program::put_i;

namespace {

using listing::at;

// Thousandths: the integer part of 1000 x + 1/2.
long long thousandths(double x) { return half_up(1000.0 * x); }
// Signed thousandths: halves away from zero.
long long signed_thousandths(double x) { return nint(1000.0 * x); }
// A value scaled by 10^p.
long long scaled(double x, int p) { return half_up(std::pow(10.0, p) * x); }

// A vertex in 5 columns: a node's number, or a blank and an element's identifier.
std::string vertex(const HierarchyRun& h, int J) {
  std::string s;
  if (J > h.NI)
    put_i(s, J, 5);
  else
    s = " " + h.ids[at(J)];
  return s;
}

// The first 19 columns of a row: the vertex and its two parts (blank for an element).
std::string row_head(const HierarchyRun& h, int J) {
  std::string s = "  " + vertex(h, J) + " ";
  if (J > h.NI)
    s += vertex(h, h.t.A[at(J)]) + " " + vertex(h, h.t.B[at(J)]);
  else
    s += std::string(11, ' ');
  return s;
}

// Blocks of nc listed variables: [first, last) entries of the selection list. NVAR 0
// still gives one block, with no variable.
struct Blocks {
  int nc, count;
  Blocks(const HierarchyRun& h, int narrow, int wide)
      : nc(h.f.rs.unites.LARGIM == 80 ? narrow : wide), count((h.NVAR - 1) / nc + 1) {}
};

std::string variable_rule(int first, int last) {
  std::string s = std::string(19, ' ') + "!" + std::string(23, ' ');
  for (int k = first; k < last; ++k) s += "!" + std::string(17, ' ');
  return s;
}

// A table by blocks of listed variables (nc 2 at printer width 80, else 4): per block three
// blank lines, the heading (head, then "! name" and words per variable), the rule, one line
// per vertex, the rule and the line of the sums of each variable's last column. row(vertex,
// first, last, sums) makes a vertex's line over list entries [first, last), adding to sums.
void variable_blocks(const HierarchyRun& h, std::string_view head, std::string_view words,
                     const std::vector<int>& vertices,
                     const std::function<std::string(int, int, int, std::vector<double>&)>& row) {
  const Frame& f = h.f;
  const Blocks blocks(h, 2, 4);
  for (int b = 0; b < blocks.count; ++b) {
    const int first = b * blocks.nc, last = std::min(first + blocks.nc, h.NVAR);
    f.line("");
    f.line("");
    f.line("");
    std::string l(head);
    for (int k = first; k < last; ++k)
      l += "! " + h.names[at(h.sel[at(k)] - 1)] + std::string(words);
    f.line(l);
    const std::string rule = variable_rule(first, last);
    f.line(rule);
    std::vector<double> sums(at(last - first), 0.0);
    for (int vertex : vertices) f.line(row(vertex, first, last, sums));
    f.line(rule);
    l = std::string(19, ' ') + "!" + std::string(23, ' ');
    for (double s : sums) {
      l += "!" + std::string(11, ' ');
      put_i(l, thousandths(s), 6);
    }
    f.line(l);
  }
}

void multiplied_by_1000(const Frame& f, std::string_view what, int p) {
  f.line("");
  f.line(" (TOUTES LES VALEURS SONT MULTIPLIEES PAR 1000,");
  std::string l = " A L'EXCEPTION DE ";
  l += what;
  l += " QUI EST MULTIPLIE PAR  10**(";
  listing::put_exponent(l, p, 3);
  f.line(l + "))");
}

}  // namespace

void class_table(const HierarchyRun& h, ClassMode mode) {
  const Frame& f = h.f;
  // The vertices of the rows, and their rows in the row table.
  std::vector<int> vertices, rows;
  if (mode == ClassMode::Hierarchy) {
    for (int J = h.N2; J >= h.T; --J) {
      vertices.push_back(J);
      rows.push_back(h.R[at(J)]);
    }
  } else {
    for (int c = 1; c <= h.NS1; ++c) {
      vertices.push_back(h.H[at(c)]);
      rows.push_back(h.NI + c);
    }
  }
  auto rho2 = [&](int r) { return h.M[at(r)] * h.G / h.W[at(r)]; };
  double largest = 0.0;
  for (int r : rows) largest = std::max(largest, rho2(r));
  const int p = program::decimal_print_scale(largest);
  multiplied_by_1000(f, "RHO2", p);
  // Rows by vertex: the class's row in the row table.
  std::vector<int> row_of(at(h.N2) + 1, 0);
  for (size_t i = 0; i < rows.size(); ++i) row_of[at(vertices[i])] = rows[i];
  variable_blocks(
      h, " CLASSE  AINE BNJMN!POIDS   INR   QLT  RHO2", "   COR   CTR", vertices,
      [&](int vertex, int first, int last, std::vector<double>& sums) {
        const int r = row_of[at(vertex)];
        std::string l = row_head(h, vertex) + "!";
        put_i(l, thousandths(h.W[at(r)] / h.G), 5);
        put_i(l, thousandths(h.M[at(r)] / h.I), 6);
        put_i(l, thousandths(h.Q[at(r)]), 6);
        put_i(l, scaled(rho2(r), p), 6);
        for (int k = first; k < last; ++k) {
          const int v = h.sel[at(k)];
          const double t = h.term(r, v);
          l += "!";
          put_i(l, h.profiles ? thousandths(h.profile(r, v)) : signed_thousandths(h.x(r, v)), 5);
          long long cor = 0;
          if (h.divides_inertia(h.M[at(r)])) {
            cor = thousandths(t / h.M[at(r)]);
            if (h.profile(r, v) < h.mean(v)) cor = -cor;
          }
          put_i(l, cor, 6);
          put_i(l, thousandths(t / h.V[at(v)]), 6);
          sums[at(k - first)] += t / h.V[at(v)];
        }
        return l;
      });
}

void node_table(const HierarchyRun& h, const HierarchyProgram& prog, double dmax) {
  const Frame& f = h.f;
  std::string l = "VARIABLES POUR LES DIFFERENCES ASSOCIEES AUX ";
  put_i(l, h.NNS, 4);
  classification::heading(f, l + " NOEUDS LES PLUS HAUTS");
  f.line("");
  f.line(" ATTENTION : DANS LA PREMIERE COLONNE DE CHAQUE BLOC AFFERANT A UNE VARIABLE V");
  for (auto n : prog.node_notes) f.line(n);
  f.line("    IND = INERTIE DU DIPOLE A(N)-B(N) RAPPORTEE A L'INERTIE TOTALE DU NUAGE");
  for (auto n : prog.node_quality_notes) f.line(n);
  f.line("    D2AB= DISTANCE ENTRE A(N) ET B(N)");
  f.line("    COD = COSINUS CARRE DE L'ANGLE ENTRE L'AXE DE LA VARIABLE V ET LE VECTEUR");
  f.line(prog.node_cod_line);
  f.line("    CTD = INERTIE DU DIPOLE A(N)-B(N) SUR L'AXE DE LA VARIABLE V");
  f.line("          (OU CONTRIBUTION RELATIVE DU NOEUD N A L'INERTIE SUR L'AXE V)");
  const int p = program::decimal_print_scale(dmax);
  multiplied_by_1000(f, "D2AB", p);
  std::vector<int> nodes;
  for (int J = h.N2; J >= h.T; --J) nodes.push_back(J);
  variable_blocks(h, "  NOEUD  AINE BNJMN!POIDS   IND   QLD  D2AB", "   COD   CTD", nodes,
                  [&](int J, int first, int last, std::vector<double>& sums) {
                    const int r = h.R[at(J)];
                    const double D = h.D[at(r)], M = h.M[at(r)];
                    std::string l = row_head(h, J) + "!";
                    put_i(l, thousandths(h.W[at(r)] / h.G), 5);
                    put_i(l, thousandths(M / h.I), 6);
                    put_i(l, thousandths(h.Q[at(r)]), 6);
                    put_i(l, h.divides_weight(D) ? scaled(M * h.G / D, p) : 0, 6);
                    for (int k = first; k < last; ++k) {
                      const int v = h.sel[at(k)];
                      const double t = D * h.x(r, v) * h.x(r, v) / h.C[at(v)];
                      l += "!";
                      put_i(l, signed_thousandths(h.x(r, v)), 5);
                      put_i(l, h.divides_inertia(M) ? thousandths(t / M) : 0, 6);
                      put_i(l, thousandths(t / h.V[at(v)]), 6);
                      sums[at(k - first)] += t / h.V[at(v)];
                    }
                    return l;
                  });
}

void mutual_table(const HierarchyRun& h) {
  const Frame& f = h.f;
  double largest = 0.0;
  for (int J = h.T; J <= h.N2; ++J) largest = std::max(largest, h.M[at(h.R[at(J)])]);
  for (int k = 0; k < h.NVAR; ++k) largest = std::max(largest, h.V[at(h.sel[at(k)])]);
  const int p = program::decimal_print_scale(largest / h.I);
  classification::heading(f, "TABLEAU DES CONTRIBUTIONS MUTUELLES");
  f.line("");
  std::string l = " (TOUTES LES VALEURS SONT MULTIPLIEES PAR  10**(";
  listing::put_exponent(l, p, 3);
  f.line(l + ")");
  f.line(" LA DERNIERE LIGNE DONNE LA PART DE L'INERTIE D'UNE VARIABLE A L'INERTIE TOTALE");
  f.line("");
  double S = 0.0;
  const Blocks blocks(h, 8, 15);
  const std::string rule = std::string(19, ' ') + "!" + std::string(6, ' ') + "!";
  for (int b = 0; b < blocks.count; ++b) {
    const int first = b * blocks.nc, last = std::min(first + blocks.nc, h.NVAR);
    f.line("");
    f.line("");
    f.line("");
    l = "  NOEUD  AINE BNJMN! IN(N)!";
    for (int k = first; k < last; ++k) l += "  " + h.names[at(h.sel[at(k)] - 1)];
    f.line(l);
    f.line(rule);
    for (int J = h.N2; J >= h.T; --J) {
      const int r = h.R[at(J)];
      l = row_head(h, J) + "!";
      put_i(l, scaled(h.M[at(r)] / h.I, p), 6);
      l += "!";
      for (int k = first; k < last; ++k) {
        const int v = h.sel[at(k)];
        const double t = h.x(r, v) * h.x(r, v) * h.D[at(r)] / h.C[at(v)];
        put_i(l, scaled(t / h.I, p), 6);
        S += t;
      }
      f.line(l);
    }
    f.line(rule);
    l = rule;
    for (int k = first; k < last; ++k) put_i(l, scaled(h.V[at(h.sel[at(k)])] / h.I, p), 6);
    f.line(l);
  }
  f.line("");
  f.line("");
  l = " TOTAL DES CONTRIBUTIONS MUTUELLES =";
  put_i(l, scaled(S / h.I, p), 6);
  f.line(l);
}

void axes_heading(const Frame& f, int k1, int k2) {
  f.line("");
  f.line("");
  f.line("");
  std::string l = " AXES FACTORIELS";
  put_i(l, k1, 3);
  l += " A";
  put_i(l, k2, 3);
  f.line(l);
  f.line("");
  f.line(" (TOUTES LES VALEURS SONT MULTIPLIEES PAR 1000)");
  f.line("");
  f.line("");
}

}  // namespace contributions
