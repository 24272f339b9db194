// CNCACP: the classes and nodes of a stored hierarchy described by the centred and reduced
// variables of a measurement table.
#include "analyses/contributions/cncacp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/contributions/frame.h"
#include "listing/listing_util.h"
#include "numeric/variance.h"
#include "state/program.h"

namespace contributions {
namespace {

using listing::at;

// CCPLEC, the table: the NI rows, standardised with the divisor NI; each element weighs
// 1/NI, each variable's inertia is 1 and the total inertia NJ. A constant variable cannot
// be reduced: it is refused with its name.
bool CCPLEC_table(HierarchyRun& h) {
  if (!read_table_rows(h)) return false;
  std::vector<int> constant;
  for (int v = 1; v <= h.NJ; ++v) {
    for (int i = 1; i <= h.NI; ++i) h.W[at(i)] = 1.0 / h.NI;
    const numeric::Spread c = numeric::spread(h.NI, [&](int i) { return h.x(i + 1, v); });
    if (c.zero) {
      constant.push_back(v);
      continue;
    }
    for (int i = 1; i <= h.NI; ++i) h.x(i, v) = (h.x(i, v) - c.mean) / c.sd;
  }
  if (!constant.empty()) {
    variable_refusals(h.f, h.names, constant, "D'ECART-TYPE NUL");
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
  static const contributions::HierarchyProgram kProgram = {
      program_code("CNCACP"),
      " D'UN TABLEAU DE MESURES (CNCACP)",
      false,
      false,
      {"", " ATTENTION : ON SE PLACE ICI DANS L'ESPACE DES NJ VARIABLES CENTREES ET",
       " RUDURUES : A CHAQUE VARIABLE V CORRESPOND UN AXE, LA COORDONNEE SUR CET AXE",
       " ETANT LA COMPOSANTE DE LA VARIABLE V.",
       "    QLT = QUALITE DE LA REPRESENTATION DANS LE SOUS-ESPACE DES NVAR VARIABLES",
       "          RETENUES", "    RHO2= DISTANCE DE LA CLASSE AU CENTRE DU NUAGE"},
      "    CTR = CONTRIBUTION RELATIVE DE (L'ECART DE) LA CLASSE  A L'INERTIE",
      {" ON DONNE LA DIFFERENCE ENTRE LES COMPOSANTES SUR L'AXE V DES COORDONNEES DE",
       " L'AINE ET DU BENJAMIN DU NOEUD N  (FV(A(N)) - FV(B(N)))."},
      {"    QLD = QUALITE DE LA REPRESENTATION DU VECTEUR DIFFERENCE DES COORDONNEES",
       "          DANS L'ESPACE DES NVAR VARIABLES RETENUES"},
      "          DIFFERENCE (OU CONTRIBUTION RELATIVE DE LA VARIABLE V AU NOEUD)",
      contributions::CCPLEC_table,
  };
  contributions::run_hierarchy_program(rs, MEMOIR, status, kProgram);
}
