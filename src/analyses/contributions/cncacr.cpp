// CNCACR: the classes and nodes of a stored hierarchy described by the profiles of a
// correspondence table, in the chi-square metric.
#include "analyses/contributions/cncacr.h"

#include <string>
#include <vector>

#include "analyses/contributions/frame.h"
#include "listing/listing_util.h"
#include "numeric/variance.h"
#include "state/program.h"

namespace contributions {
namespace {

using listing::at;

// CCRLEC, the table: row totals W, column totals C, the grand total G, and the chi-square
// inertias of the rows (M), of the columns (V) and of the table (I, its chi-square over
// G). Columns and rows of weight zero are refused, and so is a table of no inertia (rows
// all proportional), whose contributions would all divide by zero.
bool CCRLEC_table(HierarchyRun& h) {
  if (!read_table_rows(h)) return false;
  // Every figure is a ratio of counts: the table in any units gives the same ones.
  numeric::scale_to_unit(h.X);
  h.G = 0.0;
  for (int v = 1; v <= h.NJ; ++v) h.C[at(v)] = 0.0;
  for (int i = 1; i <= h.NI; ++i) {
    double w = 0.0;
    for (int v = 1; v <= h.NJ; ++v) {
      w += h.x(i, v);
      h.C[at(v)] += h.x(i, v);
    }
    h.W[at(i)] = w;
    h.G += w;
  }
  std::vector<int> empty;
  for (int v = 1; v <= h.NJ; ++v) {
    h.V[at(v)] = 0.0;
    if (!(h.C[at(v)] > 0.0)) empty.push_back(v);
  }
  if (!empty.empty()) {
    variable_refusals(h.f, h.names, empty, "DE POIDS NUL");
    return false;
  }
  Frame& f = h.f;
  h.I = 0.0;
  for (int i = 1; i <= h.NI; ++i) {
    const double w = h.W[at(i)];
    if (!(w > 0.0)) {
      stop_lines(f);
      std::string l = " LE PROGRAMME EST ARRETE : ON A AU MOINS UNE LIGNE DE POIDS NUL (";
      program::put_i(l, i, 4);
      f.line(l + ")");
      return false;
    }
    double m = 0.0;
    for (int v = 1; v <= h.NJ; ++v) {
      const double d = h.x(i, v) - w * h.C[at(v)] / h.G;
      h.V[at(v)] += d * d / w;
      m += d * d / h.C[at(v)];
    }
    h.M[at(i)] = m / w;
    h.I += h.M[at(i)];
  }
  for (int v = 1; v <= h.NJ; ++v) h.V[at(v)] /= h.C[at(v)];
  // The inertia of a table over its total is at most the smaller of its counts of rows
  // and columns less one; what is left of a table of proportional rows is rounding.
  if (!(h.I > 1e-12 * h.G)) {
    f.line("");
    f.line(" LE PROGRAMME EST ARRETE : L'INERTIE TOTALE DU TABLEAU EST NULLE");
    f.line(" (TOUTES LES LIGNES SONT PROPORTIONNELLES)");
    return false;
  }
  h.inertia_unit = h.I;
  return true;
}

}  // namespace
}  // namespace contributions

void CNCACR(RunState& rs, int& MEMOIR, int& status) {
  static const contributions::HierarchyProgram kProgram = {
      program_code("CNCACR"),
      " D'UN TABLEAU DE CORRESPONDANCE (CNCACR)",
      true,
      true,
      {"", " ATTENTION : ON SE PLACE ICI DANS L'ESPACE DES PROFILS SUR L'ENSEMBLE DES",
       " CARDJ VARIABLES: A CHAQUE VARIABLE V CORRESPOND UN AXE, LA COORDONNEE",
       " SUR CET AXE ETANT LA COMPOSANTE DU PROFIL RELATIVE A LA VARIABLE V.",
       "    QLT = QUALITE DE LA REPRESENTATION DANS LE SOUS-ESPACE",
       "          DES NVAR VARIABLES RETENUES",
       "    RHO2= DISTANCE DE LA CLASSE AU CENTRE DU NUAGE"},
      "    CTR = CONTRIBUTION RELATIVE DE (L'ECART DE)  LA CLASSE A L'INERTIE",
      {" ON DONNE LA DIFFERENCE ENTRE LES COMPOSANTES SUR L'AXE V DES PROFILS DE L'AINE ",
       " ET DU BENJAMIN DU NOEUD N  (FV(A(N)) - FV(B(N)))."},
      {"    QLD = QUALITE DE LA REPRESENTATION DU VECTEUR DIFFERENCE DES PROFILS DANS ",
       "          L'ESPACE DES NVAR VARIABLES RETENUES"},
      "           DIFFERENCE (OU CONTRIBUTION RELATIVE DE LA VARIABLE V AU NOEUD)",
      contributions::CCRLEC_table,
  };
  contributions::run_hierarchy_program(rs, MEMOIR, status, kProgram);
}
