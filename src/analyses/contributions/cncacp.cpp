// CNCACP: the classes and nodes of a stored hierarchy described by the centred and reduced
// variables of a measurement table.
#include "analyses/contributions/cncacp.h"

#include <cmath>
#include <string>
#include <vector>

#include "analyses/contributions/frame.h"
#include "library/library_state.h"
#include "library/tables.h"

namespace contributions {
namespace {

size_t at(int i) { return static_cast<size_t>(i); }

// CCPLEC, the table: the NI rows, standardised with the divisor NI; each element weighs
// 1/NI, each variable's inertia is 1 and the total inertia NJ. A constant variable cannot
// be reduced: it is refused with its name.
bool CCPLEC_table(HierarchyRun& h) {
  Frame& f = h.f;
  std::string& fmt = library_state(f.rs).liste.FMTLEC[0];
  std::vector<double> row(at(h.NJ));
  std::string id;
  for (int i = 1; i <= h.NI; ++i) {
    h.W[at(i)] = 1.0 / h.NI;
    int iend = 0;
    TABLAF(f.rs, id, row, h.NJ, h.data_unit, fmt, iend);
    if (iend != 0) {
      short_data(f, i - 1, h.data_unit);
      return false;
    }
    id.resize(4, ' ');
    h.ids[at(i)] = id;
    for (int v = 1; v <= h.NJ; ++v) h.x(i, v) = row[at(v - 1)];
  }
  int constant = 0;
  for (int v = 1; v <= h.NJ; ++v) {
    double m = 0.0, largest = 0.0;
    for (int i = 1; i <= h.NI; ++i) {
      m += h.x(i, v);
      largest = std::max(largest, std::fabs(h.x(i, v)));
    }
    m /= h.NI;
    double ss = 0.0;
    for (int i = 1; i <= h.NI; ++i) ss += (h.x(i, v) - m) * (h.x(i, v) - m);
    const double s = std::sqrt(ss / h.NI);
    // Equal values whose mean rounds differently leave a deviation of rounding alone.
    if (!(s > 1e-12 * largest)) {
      std::string l = " VARIABLE";
      factorial::put_i(l, v, 4);
      f.line(l + "  (" + h.names[at(v - 1)] + ") D'ECART-TYPE NUL");
      ++constant;
      continue;
    }
    for (int i = 1; i <= h.NI; ++i) h.x(i, v) = (h.x(i, v) - m) / s;
  }
  if (constant > 0) {
    f.line("");
    f.line("");
    f.line("");
    std::string l = " LE PROGRAMME EST ARRETE. IL Y A";
    factorial::put_i(l, constant, 3);
    f.line(l + " VARIABLES D'ECART-TYPE NUL");
    return false;
  }
  h.I = 0.0;
  for (int i = 1; i <= h.NI; ++i) {
    double m = 0.0;
    for (int v = 1; v <= h.NJ; ++v) {
      const double q = h.W[at(i)] * h.x(i, v) * h.x(i, v);
      m += q;
      h.V[at(v)] += q;
    }
    h.M[at(i)] = m;
    h.I += m;
  }
  return true;
}

}  // namespace
}  // namespace contributions

void CNCACP(RunState& rs, int& MEMOIR, int& status) {
  static const contributions::HierarchyProgram program = {
      310,
      " D'UN TABLEAU DE MESURES (CNCACP)",
      false,
      false,
      {"",
       " ATTENTION : ON SE PLACE ICI DANS L'ESPACE DES NJ VARIABLES CENTREES ET",
       " RUDURUES : A CHAQUE VARIABLE V CORRESPOND UN AXE, LA COORDONNEE SUR CET AXE",
       " ETANT LA COMPOSANTE DE LA VARIABLE V.",
       "    QLT = QUALITE DE LA REPRESENTATION DANS LE SOUS-ESPACE DES NVAR VARIABLES",
       "          RETENUES",
       "    RHO2= DISTANCE DE LA CLASSE AU CENTRE DU NUAGE"},
      "    CTR = CONTRIBUTION RELATIVE DE (L'ECART DE) LA CLASSE  A L'INERTIE",
      {" ON DONNE LA DIFFERENCE ENTRE LES COMPOSANTES SUR L'AXE V DES COORDONNEES DE",
       " L'AINE ET DU BENJAMIN DU NOEUD N  (FV(A(N)) - FV(B(N)))."},
      {"    QLD = QUALITE DE LA REPRESENTATION DU VECTEUR DIFFERENCE DES COORDONNEES",
       "          DANS L'ESPACE DES NVAR VARIABLES RETENUES"},
      "          DIFFERENCE (OU CONTRIBUTION RELATIVE DE LA VARIABLE V AU NOEUD)",
      contributions::CCPLEC_table,
  };
  contributions::run_hierarchy_program(rs, MEMOIR, status, program);
}
