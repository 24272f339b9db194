#include "analyses/regression/vizuru.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/regression/frame.h"
#include "analyses/regression/neighbours.h"
#include "cards/program_cards.h"
#include "cards/labels_regression.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "listing/table.h"
#include "numeric/need.h"
#include "workfiles/short_file.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace numeric;
using namespace workfiles;

namespace {

using discriminant::blank_lines;
using listing::put_f;
using program::put_a;
using program::put_i;
using regression::Next;
using regression::refuse;

constexpr cards::Programs PROGRAM = "VIZURU";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr std::string_view BANNER = " REGRESSION PAR BOULE (VIZURU)";
using cards::labels::vizuru::OPTIONS_LABEL;
using cards::labels::vizuru::PARAM_LABEL;
constexpr std::string_view QUANT_LABEL =
    "QUANT (NOMS DES NQUANT VARIABLES A ESTIMER QUANTITATIVES) :";
constexpr std::string_view QUALI_LABEL =
    "QUALI (NOMS DES NQUALI VARIABLES A ESTIMER QUALITATIVES) :";
constexpr std::string_view CLASSES_LABEL =
    "CLASSES (NOMBRE DE CLASSES POUR LES NQUALI VARIABLES QUALITATIVES) :";
constexpr std::string_view INDBASE_LABEL =
    "INDBASE (EFFECTIFS DES NCLASS CLASSES DES INDIVIDUS DE BASE) :";
constexpr std::string_view INDTEST_LABEL =
    "INDTEST (EFFECTIFS DES NCLASS CLASSES DES INDIVIDUS-TESTS) :";
constexpr std::string_view VOISINS_LABEL =
    "VOISINS (NESTIM NOMBRES DE VOISINS A CONSERVER DANS LES ESTIMATIONS) :";
constexpr std::string_view ORGAN_LABEL =
    "ORGAN (ORGANISATION DES NJ1+NJ2 VARIABLES, 0=EXPLICATIVE, 1=A EXPLIQUER) :";
constexpr std::string_view LISTE_DATA_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
constexpr std::string_view LISTE_VALUES_LABEL = "LISTE (LECTURE DES VARIABLES A EXPLIQUER - A,F) :";
constexpr int CARD_PARAM = cards::VIZURU_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::VIZURU_CARDS.ordinal("OPTIONS"),
              CARD_QUANT = cards::VIZURU_CARDS.ordinal("QUANT"),
              CARD_QUALI = cards::VIZURU_CARDS.ordinal("QUALI"),
              CARD_CLASSES = cards::VIZURU_CARDS.ordinal("CLASSES"),
              CARD_INDBASE = cards::VIZURU_CARDS.ordinal("INDBASE"),
              CARD_INDTEST = cards::VIZURU_CARDS.ordinal("INDTEST"),
              CARD_VOISINS = cards::VIZURU_CARDS.ordinal("VOISINS"),
              CARD_ORGAN = cards::VIZURU_CARDS.ordinal("ORGAN"),
              CARD_LISTE_DATA = cards::VIZURU_CARDS.ordinal("LISTE"),
              CARD_LISTE_VALUES = cards::VIZURU_CARDS.ordinal("LISTE_VALEURS");

using listing::at;
std::string stars(int n) { return " " + std::string(at(n), '*'); }
std::string name4(std::string_view s) {
  std::string n(s.substr(0, std::min<size_t>(s.size(), 4)));
  n.resize(4, ' ');
  return n;
}

using program::write_lines;

// One request of the request loop.
struct Request {
  int KVAR = 1;                 // 1 continuous, 2 qualitative or classes
  std::string NOMV = "    ";    // variable name; blank for the class request
  int KBOULE = 0;               // neighbours used
  int NCLAS = 0;                // classes (0 for a continuous variable)
  std::vector<int> base_sizes;  // class request: INDBASE sizes
  std::vector<int> test_sizes;  // class request: INDTEST sizes (NIT > 0)
};

struct Vizuru {
  explicit Vizuru(RunState& rs) : f(rs, PROGRAM_CODE) {}

  program::Frame f;
  int NIB = 0, NIT = 0, NIA = 0, NITOT = 0, NJ1 = 0, NJ2 = 0, NJ = 0, NFSTOC = 0, KBMAX = 0,
      IOPT = 0, IPOND = 0, LECIJ1 = 0, LECIJ2 = 0;
  int stored = 0;  // NFSTOC as given, or minus the count implied (see TABFAC)
  int NQUANT = 0, NQUALI = 0, NCLASS = 0, NESTIM = 0, IOUT = 0, IVOIS = 0, IAFF = 0;
  int NCMAX = 0;
  int unit1 = 0, unit2 = 0;
  int scratch[3] = {0, 0, 0};
  Words NEED;
  std::vector<Request> requests;

  // Reading layout.
  std::vector<std::string> names;  // NJ column names, explanatory first
  std::vector<std::string> ident;  // NITOT identifiers
  std::vector<double> w;           // NITOT weights, as read
  // The weights the estimates and votes take: w divided by the power of two of the heaviest
  // (exactly). Only their ratios matter, so weights x1e-300 or x1e+300, or whose total passes
  // the doubles, give the estimates of the weights as read; PW brings sums of them back.
  std::vector<double> ws;
  int PW = 0;
  std::vector<double> X;           // explanatory matrix, row i at X[i*NJ1]
  std::vector<double> values;      // NJ2 values to explain per base and test (or every) row
  std::vector<double> table;       // data table as read (IOUT), NJ values per row
  // Neighbour lists.
  std::vector<int> nb;         // KBMAX base numbers (from 0) per individual
  std::vector<double> radius;  // squared distance of the KBMAX-th neighbour
  // Per explanatory coordinate, the magnitude whose rounding it carries beyond its own: a
  // standardised column carries that of its values as read, divided by the deviation.
  std::vector<double> carried;

  bool narrow() const { return f.rs.unites.LARGIM == 80; }
  std::string csaut() const { return std::string(1, f.rs.unites.CSAUT); }
  int nb_at(int i, int r) const { return nb[at(i) * at(KBMAX) + at(r)]; }

  Next run(int& MEMOIR, int& status);
  Next params(int& status);
  Next CARBOU();
  // The coordinates and the values to explain, once the cards that describe them are read:
  // they grow a row at a time as the rows are read (grow_to), so that a file shorter than
  // announced costs no table of NITOT rows.
  void tables() {
    X.clear();
    values.clear();
  }
  void grow_to(int rows) {
    X.resize(at(rows) * at(NJ1), 0.0);
    values.resize(at(rows) * at(NJ2), 0.0);
  }
  Next FACBOU();
  Next KHIBOU_CRDBOU();
  void TDOBOU();
  void VOIBOU();
  Next DEMBOU(const Request& q, std::vector<double>& y, std::vector<int>& code);
  void ESTCON(const Request& q, const std::vector<double>& y);
  void AFFBOU(const Request& q, const std::vector<int>& code);
  void VOTBOU(int first, int last, const Request& q, const std::vector<int>& code,
              std::vector<int>& est, std::vector<double>& T, std::vector<int>& A);
  // The formats of a table of assignments: its heading, its rule and its lines.
  struct AssignmentLayout {
    rt::Format head, rule, line;
  };
  void assignment_bands(int first, int last, const Request& q, const std::vector<int>& code,
                        std::vector<int>& est, const AssignmentLayout& layout, bool with_class,
                        bool vote_estimates);
  void LAFBOU(int first, int last, const Request& q, const std::vector<int>& code,
              std::vector<int>& est);
  void LANBOU(const Request& q, const std::vector<int>& code, std::vector<int>& est);
  void TCOBOU(int nclas, const std::vector<double>& T);
  void TAFBOU(int nclas, const std::vector<int>& A);
  // The bands of a table with a column per class: 8 columns at a page of 80, 15 otherwise.
  std::vector<listing::Band> class_bands(int columns) const {
    return listing::bands(columns, listing::per_band(f.rs.unites.LARGIM, 8, 15));
  }
  // The heading of a band of class columns: their numbers in head, then rule with the dashes
  // "----" and `more` for each.
  void band_heading(const rt::Format& head, const rt::Format& rule, listing::Band b,
                    const char* more);
  template <class Cell>
  void class_table(int nclas, int columns, const rt::Format& rule, const rt::Format& line,
                   const std::vector<Cell>& cells);
  // The weighted class scores of an individual over its first KBOULE neighbours; their
  // total weight comes back.
  double scores(int i, int kboule, const std::vector<int>& code, std::vector<double>& s) const;
  void request_line(const Request& q);
  Next short_table(std::string_view file, int rows, int unit, std::string_view more = {});
  bool read_row(int unit, std::string& id, std::span<double> x, int n, bool& failed);
};

// ---- Cards ---------------------------------------------------------------------------------

Next Vizuru::params(int& status) {
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  program::banner(f, BANNER);
  if (discriminant::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  NIB = v.get<"NIB">();
  NIT = v.get<"NIT">();
  NIA = v.get<"NIA">();
  NJ1 = v.get<"NJ1">();
  NJ2 = v.get<"NJ2">();
  NFSTOC = v.get<"NFSTOC">();
  KBMAX = v.get<"KBMAX">();
  IOPT = v.get<"IOPT">();
  IPOND = v.get<"IPOND">();
  LECIJ1 = v.get<"LECIJ1">();
  LECIJ2 = v.get<"LECIJ2">();
  if (NFSTOC == 0) NFSTOC = NJ1;
  stored = stored_factors(v.get<"NFSTOC">(), NFSTOC);
  if (IPOND != 1) IPOND = 0;
  if (LECIJ1 == 0) LECIJ1 = 1;
  if (LECIJ2 == 0) LECIJ2 = 1;
  // Every value other than 2 and 3 reads the factor file, and then needs the second table
  // as the factor file's reading does.
  if (IOPT != 2 && IOPT != 3) IOPT = 1;
  if (IOPT != 1 || IPOND + NJ2 == 0) LECIJ2 = -1;

  // What the lists and the tables rely on is refused before any unit is opened.
  if (NIB < 2) return refuse(f, " NOMBRE D'INDIVIDUS DE BASE NIB INFERIEUR A 2 :", NIB);
  if (NIT < 0) return refuse(f, " NOMBRE D'INDIVIDUS-TESTS NIT NEGATIF :", NIT);
  if (NIA < 0) return refuse(f, " NOMBRE D'INDIVIDUS ANONYMES NIA NEGATIF :", NIA);
  if (NJ1 < 1) return refuse(f, " NOMBRE DE VARIABLES DE BASE NJ1 NUL OU NEGATIF :", NJ1);
  if (NJ2 < 0) return refuse(f, " NOMBRE DE VARIABLES A ESTIMER NJ2 NEGATIF :", NJ2);
  if (KBMAX < 1 || KBMAX > NIB - 1)
    return refuse(f, " NOMBRE DE VOISINS KBMAX HORS DES BORNES 1 ET NIB-1 :", KBMAX);
  if (IOPT == 1 && NFSTOC < NJ1)
    return refuse(f, " NOMBRE DE FACTEURS STOCKES NFSTOC INFERIEUR A NJ1 :", NFSTOC);
  const long long total = static_cast<long long>(NIB) + NIT + NIA;
  const long long columns = static_cast<long long>(NJ1) + NJ2;
  if (total > INT_MAX / 2) return refuse(f, " NOMBRE TOTAL D'INDIVIDUS TROP GRAND :", total);
  if (columns > INT_MAX / 8) return refuse(f, " NOMBRE TOTAL DE VARIABLES TROP GRAND :", columns);
  NITOT = static_cast<int>(total);
  NJ = static_cast<int>(columns);
  if (LECIJ1 < 1 || LECIJ1 > 3)
    return refuse(f, " VALEUR DE LECIJ1 NON PREVUE (1, 2 OU 3) :", LECIJ1);
  if (LECIJ2 != -1 && (LECIJ2 < 1 || LECIJ2 > 3))
    return refuse(f, " VALEUR DE LECIJ2 NON PREVUE (1, 2 OU 3) :", LECIJ2);

  auto open = [&](int lecij, int ordinal, int& unit) {
    unit = 0;
    if (lecij == 2)
      unit = f.rs.unites.IENTR;
    else if (lecij == 1)
      DEFUNI(f.rs, "LECT", "OUVE", unit, ordinal, status);
    else if (lecij == 3)
      DEFUNI(f.rs, "LBIN", "OUVE", unit, ordinal, status);
    return status == 0;
  };
  if (!open(LECIJ1, 1, unit1) || !open(LECIJ2, 2, unit2)) return Next::Return;

  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  NQUANT = o.get<"NQUANT">();
  NQUALI = o.get<"NQUALI">();
  NCLASS = o.get<"NCLASS">();
  NESTIM = o.get<"NESTIM">();
  IOUT = o.get<"IOUT">();
  IVOIS = o.get<"IVOIS">();
  IAFF = o.get<"IAFF">();
  for (int k = 0; k < 3; ++k) {
    DEFUNI(f.rs, "TRAV", "OUVE", scratch[k], k + 1, status);
    if (status != 0) return Next::Return;
  }
  return Next::Go;
}

// CARBOU: the cards of the requests, their checks, and the list of requests.
Next Vizuru::CARBOU() {
  NCMAX = 0;
  std::vector<std::string> quant, quali;
  std::vector<int> classes, indbase, indtest, voisins;
  if (NQUANT > 0) {
    quant.assign(at(NQUANT), "    ");
    if (program::read_card(f, {.code = "20A4",
                               .label = QUANT_LABEL,
                               .card = CARD_QUANT,
                               .nnames = NQUANT,
                               .names = quant}) != 0)
      return Next::Error;
  }
  if (NQUALI > 0) {
    quali.assign(at(NQUALI), "    ");
    if (program::read_card(f, {.code = "20A4",
                               .label = QUALI_LABEL,
                               .card = CARD_QUALI,
                               .nnames = NQUALI,
                               .names = quali}) != 0)
      return Next::Error;
    classes.assign(at(NQUALI), 0);
    if (program::read_list_card(f, "16I5", CLASSES_LABEL, CARD_CLASSES, NQUALI, classes) != 0)
      return Next::Error;
    NCMAX = *std::max_element(classes.begin(), classes.end());
  }
  auto sizes_message = [&](std::string_view which, long long sum, std::string_view nb_name, int n) {
    f.line("");
    f.line(std::string(" ERREUR DANS LES EFFECTIFS DES CLASSES DES INDIVIDUS") +
           std::string(which) + " :");
    std::string l = " LA SOMME (=";
    put_i(l, sum, 5);
    l += " ) EST DIFFERENTE DE ";
    l += nb_name;
    l += " (=";
    put_i(l, n, 5);
    l += " ) - STOP";
    f.line(l);
    return Next::Error;
  };
  if (NCLASS >= 1) {
    NCMAX = std::max(NCMAX, NCLASS);
    indbase.assign(at(NCLASS), 0);
    if (program::read_list_card(f, "16I5", INDBASE_LABEL, CARD_INDBASE, NCLASS, indbase) != 0)
      return Next::Error;
    long long sum = 0;
    for (int n : indbase) sum += n;
    if (sum != NIB) return sizes_message(" DE BASE", sum, "NB", NIB);
    if (NIT >= 1) {
      indtest.assign(at(NCLASS), 0);
      if (program::read_list_card(f, "16I5", INDTEST_LABEL, CARD_INDTEST, NCLASS, indtest) != 0)
        return Next::Error;
      sum = 0;
      for (int n : indtest) sum += n;
      if (sum != NIT) return sizes_message("-TESTS", sum, "NT", NIT);
    }
  }
  if (NESTIM > 0) {
    voisins.assign(at(NESTIM), 0);
    if (program::read_list_card(f, "16I5", VOISINS_LABEL, CARD_VOISINS, NESTIM, voisins) != 0)
      return Next::Error;
    for (int k : voisins) {
      if (k > KBMAX) {
        f.line("");
        f.line(" ERREUR DANS LE NOMBRE DE VOISINS A RETENIR :");
        std::string l = " ILS DOIVENT ETRE INFERIEURS A KBMAX (=";
        put_i(l, KBMAX, 4);
        f.line(l + " ) - STOP");
        return Next::Error;
      }
      if (k < 1) {
        // A ball of no neighbour estimates nothing.
        f.line("");
        f.line(" ERREUR DANS LE NOMBRE DE VOISINS A RETENIR :");
        std::string l = " ILS DOIVENT ETRE AU MOINS EGAUX A 1 (ON A LU";
        put_i(l, k, 6);
        f.line(l + " ) - STOP");
        return Next::Error;
      }
    }
  } else {
    voisins.assign(1, KBMAX);
  }
  for (const std::string& n : quant)
    for (int k : voisins) requests.push_back({1, name4(n), k, 0, {}, {}});
  for (size_t q = 0; q < quali.size(); ++q)
    for (int k : voisins) requests.push_back({2, name4(quali[q]), k, classes[q], {}, {}});
  if (NCLASS > 0)
    for (int k : voisins) requests.push_back({2, "    ", k, NCLASS, indbase, indtest});
  NESTIM = static_cast<int>(requests.size());
  return Next::Go;
}

// ---- Reading -------------------------------------------------------------------------------

// One row of a table through the LISTE format. false at the end of the table, or, with
// failed set, when the reader could not read the row (it has said why).
bool Vizuru::read_row(int unit, std::string& id, std::span<double> x, int n, bool& failed) {
  std::span<char> fmt = reader_state(f.rs).liste.FMTLEC[0];
  int iend = 0;
  failed = false;
  if (!program::read_or_stop(f, [&] { TABLAF(f.rs, id, x, n, unit, fmt, iend); })) {
    failed = true;
    return false;
  }
  return iend == 0;
}

Next Vizuru::short_table(std::string_view file, int rows, int unit, std::string_view more) {
  short_file(f.rs, rows, file, unit, ShortForm::TwoLines, more);
  return Next::Error;
}

// FACBOU: factor coordinates from a FACT file; weights and values from the second table.
Next Vizuru::FACBOU() {
  names.assign(at(NJ), "    ");
  if (IPOND + NJ2 > 0) {
    std::vector<std::string> card;
    if (discriminant::read_liste(f, LISTE_VALUES_LABEL, CARD_LISTE_VALUES, IPOND + NJ2, card) !=
        Next::Go)
      return Next::Error;
    for (int k = 0; k < NJ2; ++k) names[at(NJ1 + k)] = card[at(k)];
  }
  for (int k = 1; k <= NJ1; ++k) names[at(k - 1)] = name4("F" + std::to_string(k));
  tables();

  std::string fmt;
  FMTSTD(f.rs, "FACT", fmt);
  std::vector<double> coords(at(NFSTOC));
  for (int i = 0; i < NITOT; ++i) {
    int iend = 0;
    double iner = 0.0, poid = 0.0;
    if (!program::read_or_stop(f, [&] {
          TABFAC(f.rs, ident[at(i)], iner, poid, coords, NFSTOC, unit1, fmt, iend, stored);
        }))
      return Next::Error;
    if (iend != 0) {
      return short_table("FACTEURS", i, unit1);
    }
    ident[at(i)] = name4(ident[at(i)]);
    grow_to(i + 1);
    std::copy_n(coords.begin(), NJ1, X.begin() + static_cast<long>(at(i) * at(NJ1)));
  }

  const int count = NJ2 + IPOND;
  std::vector<double> row(at(std::max(count, 1)));
  std::string id(4, ' ');
  for (int i = 0; i < NIB + NIT; ++i) {
    if (count == 0) break;
    bool failed = false;
    if (!read_row(unit2, id, row, count, failed)) {
      if (failed) return Next::Error;
      const bool both = IPOND == 1 && NJ2 >= 1;
      return short_table(NJ2 == 0 || both ? "PONDERATIONS" : "VARIABLES A EXPLIQUER", i, unit2,
                         both ? " ET VAR. A EXPLIQUER" : "");
    }
    if (IPOND == 1) w[at(i)] = row[at(NJ2)];
    std::copy_n(row.begin(), NJ2, values.begin() + static_cast<long>(at(i) * at(NJ2)));
  }
  if (count != 0) rows_beyond_announced(f.rs, NIB + NIT, unit2);
  if (IOUT != 0) {
    table.assign(at(NITOT) * at(NJ), 0.0);
    for (int i = 0; i < NITOT; ++i) {
      double* t = &table[at(i) * at(NJ)];
      std::copy_n(&X[at(i) * at(NJ1)], NJ1, t);
      if (i < NIB + NIT) std::copy_n(&values[at(i) * at(NJ2)], NJ2, t + NJ1);
    }
    TDOBOU();
  }
  return Next::Go;
}

// KHIBOU and CRDBOU: coordinates from columns of a data table, as chi-square profiles
// (IOPT 2) or centred and reduced (IOPT 3) with the statistics of the base rows.
Next Vizuru::KHIBOU_CRDBOU() {
  std::vector<int> p(at(NJ));
  for (int k = 0; k < NJ; ++k) p[at(k)] = k;
  if (NJ2 != 0) {
    std::vector<int> organ(at(NJ), 0);
    if (program::read_list_card(f, "80I1", ORGAN_LABEL, CARD_ORGAN, NJ, organ) != 0)
      return Next::Error;
    int explanatory = 0;
    for (int c : organ) explanatory += c < 1 ? 1 : 0;
    if (explanatory != NJ1) {
      f.line("");
      f.line(" ERREUR DANS LA CARTE DONNANT IOR - ARRET DU PROGRAMME");
      return Next::Error;
    }
    int e = 0, t = NJ1;
    for (int k = 0; k < NJ; ++k) p[at(k)] = organ[at(k)] < 1 ? e++ : t++;
  }
  std::vector<std::string> card;
  if (discriminant::read_liste(f, LISTE_DATA_LABEL, CARD_LISTE_DATA, NJ + IPOND, card) != Next::Go)
    return Next::Error;
  names.assign(at(NJ), "    ");
  for (int k = 0; k < NJ; ++k) names[at(p[at(k)])] = card[at(k)];

  const int count = NJ + IPOND;
  std::vector<double> input(at(count)), row(at(NJ)), raw_largest(at(NJ1), 0.0);
  tables();
  table.clear();
  auto read = [&](int i, bool& failed) {
    if (!read_row(unit1, ident[at(i)], input, count, failed)) return false;
    grow_to(i + 1);
    table.resize(at(i + 1) * at(NJ), 0.0);
    ident[at(i)] = name4(ident[at(i)]);
    w[at(i)] = IPOND == 1 ? input[at(NJ)] : 1.0;
    double* t = &table[at(i) * at(NJ)];
    for (int k = 0; k < NJ; ++k) t[p[at(k)]] = input[at(k)];
    std::copy_n(t + NJ1, NJ2, values.begin() + static_cast<long>(at(i) * at(NJ2)));
    std::copy_n(t, NJ1, X.begin() + static_cast<long>(at(i) * at(NJ1)));
    for (int k = 0; k < NJ1; ++k)
      raw_largest[at(k)] = std::max(raw_largest[at(k)], std::fabs(t[k]));
    return true;
  };
  auto short_rows = [&](std::string_view file, int rows) {
    return short_table(file, rows, unit1, IPOND == 1 ? " AVEC PONDERATION" : " SANS PONDERATION");
  };
  for (int i = 0; i < NIB; ++i) {
    bool failed = false;
    if (!read(i, failed)) return failed ? Next::Error : short_rows("INDIVIDUS DE BASE", i);
  }

  // Column statistics over the base rows; base rows finished.
  auto x = [&](int i, int k) -> double& { return X[at(i) * at(NJ1) + at(k)]; };
  std::vector<double> m(at(NJ1), 0.0), sd(at(NJ1), 0.0);
  if (IOPT == 2) {
    double T = 0.0;
    std::vector<double> c(at(NJ1), 0.0);
    for (int i = 0; i < NIB; ++i) {
      double r = 0.0;
      for (int k = 0; k < NJ1; ++k) {
        c[at(k)] += x(i, k);
        r += x(i, k);
      }
      if (r != 0.0) {
        for (int k = 0; k < NJ1; ++k) x(i, k) /= r;
        T += r;
      }
    }
    for (int k = 0; k < NJ1; ++k) {
      // No mass at all (every base row summing to 0): the columns are left unscaled.
      m[at(k)] = T != 0.0 ? c[at(k)] / T : 0.0;
      if (m[at(k)] > 0.0) m[at(k)] = std::sqrt(m[at(k)]);
    }
    for (int i = 0; i < NIB; ++i)
      for (int k = 0; k < NJ1; ++k)
        if (m[at(k)] > 0.0) x(i, k) /= m[at(k)];
  } else {
    for (int k = 0; k < NJ1; ++k) {
      double lo = x(0, k), hi = x(0, k);
      for (int i = 0; i < NIB; ++i) {
        lo = std::min(lo, x(i, k));
        hi = std::max(hi, x(i, k));
      }
      if (lo == hi) {
        // A constant column is only centred, on its value itself: rounding of the mean must
        // not turn its zeros into noise divided by noise.
        m[at(k)] = lo;
        sd[at(k)] = 0.0;
        continue;
      }
      // The shared spread: no under- or overflow at any scale, and a column whose values
      // differ by rounding alone is only centred.
      const numeric::Spread c = numeric::spread(NIB, [&](int i) { return x(i, k); });
      m[at(k)] = c.mean;
      sd[at(k)] = c.sd;
    }
    for (int i = 0; i < NIB; ++i)
      for (int k = 0; k < NJ1; ++k) {
        x(i, k) -= m[at(k)];
        if (sd[at(k)] > 0.0) x(i, k) /= sd[at(k)];
      }
  }

  for (int i = NIB; i < NITOT; ++i) {
    bool failed = false;
    if (!read(i, failed)) return failed ? Next::Error : short_rows("INDIVIDUS-TESTS", i - NIB);
    if (IOPT == 2) {
      double r = 0.0;
      for (int k = 0; k < NJ1; ++k) r += x(i, k);
      if (r > 0.0)
        for (int k = 0; k < NJ1; ++k)
          if (m[at(k)] > 0.0) x(i, k) = x(i, k) / r / m[at(k)];
    } else {
      for (int k = 0; k < NJ1; ++k) {
        x(i, k) -= m[at(k)];
        if (sd[at(k)] > 0.0) x(i, k) /= sd[at(k)];
      }
    }
  }
  rows_beyond_announced(f.rs, NITOT, unit1);
  carried.assign(at(NJ1), 0.0);
  if (IOPT != 2)
    for (int k = 0; k < NJ1; ++k)
      carried[at(k)] =
          (raw_largest[at(k)] + std::fabs(m[at(k)])) / (sd[at(k)] > 0.0 ? sd[at(k)] : 1.0);
  if (IOUT != 0) TDOBOU();
  return Next::Go;
}

// TDOBOU: the data table, base, test and anonymous rows, in blocks of columns.
void Vizuru::TDOBOU() {
  static const rt::Format HEAD = rt::Format::parse("(/,5X,'!','  POIDS  ','!',10(2X,A4,4X))");
  static const rt::Format RULE = rt::Format::parse("(1X,15('-'),10(2A4,A2))");
  static const rt::Format LINE = rt::Format::parse("(1X,A4,'!',F9.4,'!',10(F9.4,1X))");
  static const rt::Format ANON = rt::Format::parse("(1X,A4,'!',9X,'!',10(F9.4,1X))");
  f.line(csaut() + "TABLEAU DES DONNEES");
  f.line(stars(19));
  f.line("");
  std::string l = " NOMBRE DE VARIABLES DE BASE : ";
  put_i(l, NJ1, 4);
  f.line(l);
  l = " NOMBRE DE VARIABLES A ESTIMER : ";
  put_i(l, NJ2, 4);
  f.line(l);
  blank_lines(f, 2);
  f.line(" INDIVIDUS DE BASE");
  f.line(stars(17));
  f.line("");
  const int per = narrow() ? 5 : 10;
  auto blocks = [&](int first, int last, int columns, bool anonymous) {
    for (int v = 0; v < columns; v += per) {
      const int u = std::min(columns, v + per);
      std::vector<rt::OutItem> items;
      for (int k = v; k < u; ++k) items.emplace_back(names[at(k)]);
      f.line("");
      write_lines(f, HEAD, items);
      items.clear();
      for (int k = v; k < u; ++k) {
        items.emplace_back("----");
        items.emplace_back("----");
        items.emplace_back("--");
      }
      write_lines(f, RULE, items);
      for (int i = first; i < last; ++i) {
        items.clear();
        items.emplace_back(ident[at(i)]);
        if (!anonymous) items.emplace_back(w[at(i)]);
        for (int k = v; k < u; ++k) items.emplace_back(table[at(i) * at(NJ) + at(k)]);
        write_lines(f, anonymous ? ANON : LINE, items);
      }
    }
  };
  blocks(0, NIB, NJ, false);
  if (NIT > 0) {
    f.line(csaut() + "INDIVIDUS TESTS");
    f.line(stars(15));
    blocks(NIB, NIB + NIT, NJ, false);
  }
  if (NIA > 0) {
    f.line(csaut() + "INDIVIDUS ANONYMES");
    f.line(stars(18));
    blocks(NIB + NIT, NITOT, NJ1, true);
  }
}

// ---- Neighbours ----------------------------------------------------------------------------

// VOIBOU: the KBMAX nearest base individuals of every individual, nearest first, and the
// radius of its ball; the lists printed on request.
void Vizuru::VOIBOU() {
  nb.assign(at(NITOT) * at(KBMAX), 0);
  radius.assign(at(NITOT), 0.0);
  // The grain of each coordinate: rounding of its own magnitude, or of the magnitude it
  // carries, over every individual.
  std::vector<double> grain(at(NJ1), 0.0);
  for (int k = 0; k < NJ1; ++k) {
    double big = carried.empty() ? 0.0 : carried[at(k)];
    for (int i = 0; i < NITOT; ++i) big = std::max(big, std::fabs(X[at(i) * at(NJ1) + at(k)]));
    grain[at(k)] = numeric::ROUNDING_ULPS * DBL_EPSILON * big;
  }
  regression::NeighbourIndex index(std::span<const double>(X.data(), at(NIB) * at(NJ1)), NIB, NJ1,
                                   grain);
  std::vector<double> dist(at(KBMAX));
  for (int i = 0; i < NITOT; ++i) {
    index.nearest(std::span<const double>(&X[at(i) * at(NJ1)], at(NJ1)), KBMAX, i < NIB ? i : -1,
                  std::span<int>(&nb[at(i) * at(KBMAX)], at(KBMAX)), dist);
    radius[at(i)] = dist[at(KBMAX - 1)];
  }
  if (IVOIS == 0) return;

  static const rt::Format HEAD = rt::Format::parse("(8X,'!',3X,'RAYON',3X,'!',20(I4,1X))");
  static const rt::Format RULE = rt::Format::parse("(1X,20('-'),20(A4,A1))");
  static const rt::Format LINE = rt::Format::parse("(2X,A4,2X,'!',E11.4,'!',20A5)");
  const int per = narrow() ? 10 : 20;
  for (int wr = 1; wr <= KBMAX; wr += per) {
    const int v = std::min(KBMAX, wr + per - 1);
    std::string l = csaut() + "VOISINS";
    put_i(l, wr, 3);
    l += " A";
    put_i(l, v, 3);
    f.line(l + " DES ELEMENTS DE BASE");
    f.line(stars(36));
    f.line("");
    f.line(" LA PREMIERE COLONNE DONNE LE NOM DES ELEMENTS  ");
    l = " LA SECONDE COLONNE LE RAYON DE LA BOULE CONTENANT";
    put_i(l, KBMAX, 3);
    f.line(l + " INDIVIDUS");
    f.line(" LES COLONNES SUIVANTES DONNENT LES NOMS DES VOISINS");
    blank_lines(f, 2);
    auto sample = [&](int first, int last) {
      std::vector<rt::OutItem> items;
      for (int r = wr; r <= v; ++r) items.emplace_back(r);
      write_lines(f, HEAD, items);
      items.clear();
      for (int r = wr; r <= v; ++r) {
        items.emplace_back("----");
        items.emplace_back("-");
      }
      write_lines(f, RULE, items);
      std::vector<std::string> neighbour_names;
      for (int i = first; i < last; ++i) {
        neighbour_names.clear();
        for (int r = wr; r <= v; ++r) neighbour_names.push_back(" " + ident[at(nb_at(i, r - 1))]);
        items.clear();
        items.emplace_back(ident[at(i)]);
        items.emplace_back(radius[at(i)]);
        for (const std::string& n : neighbour_names) items.emplace_back(n);
        write_lines(f, LINE, items);
      }
    };
    sample(0, NIB);
    if (NIT > 0) {
      blank_lines(f, 3);
      f.line(" VOISINS DES INDIVIDUS TESTS");
      f.line(stars(27));
      blank_lines(f, 2);
      sample(NIB, NIB + NIT);
    }
    if (NIA > 0) {
      blank_lines(f, 3);
      f.line(" VOISINS DES INDIVIDUS ANONYMES");
      f.line(stars(30));
      blank_lines(f, 2);
      sample(NIB + NIT, NITOT);
    }
  }
}

// ---- Requests ------------------------------------------------------------------------------

void Vizuru::request_line(const Request& q) {
  f.line("");
  std::string l = " DANS LA DEMANDE  KVAR,NOMV,KBOULE,NCLAS = ";
  put_i(l, q.KVAR, 4);
  put_a(l, q.NOMV, 4);
  put_i(l, q.KBOULE, 4);
  put_i(l, q.NCLAS, 4);
  f.line(l);
}

// DEMBOU: checks a request and loads the known values, or class codes, of the base and
// test individuals; prints the request's heading.
Next Vizuru::DEMBOU(const Request& q, std::vector<double>& y, std::vector<int>& code) {
  const int known = NIB + NIT;
  y.assign(at(known), 0.0);
  code.assign(at(known), 0);
  if (q.NOMV == "    ") {
    if (q.KVAR == 1) {
      request_line(q);
      f.line(" POUR KVAR=1, ON DOIT TOUJOURS DONNER UN NOM DE VARIABLE");
      return Next::Error;
    }
    static const rt::Format BASE_WIDE = rt::Format::parse(
        "(A1,'ESTIMATION DE LA VARIABLE QUALITATIVE A',I4,' MODALITES',/,"
        "' NOMBRE DE VOISINS CONSIDERES : ',I4,/,"
        "'0EFFECTIFS DES GROUPES DE L''ECHANTILLON DE BASE : ',10I5,1X,/,(50X,10I5,1X))");
    static const rt::Format BASE_NARROW = rt::Format::parse(
        "(A1,'ESTIMATION DE LA VARIABLE QUALITATIVE A',I4,' MODALITES',/,"
        "' NOMBRE DE VOISINS CONSIDERES : ',I4,/,"
        "'0EFFECTIFS DES GROUPES DE L''ECHANTILLON DE BASE : ',5I5,1X,/,(50X,5I5,1X))");
    static const rt::Format TEST_WIDE = rt::Format::parse(
        "(/,' EFFECTIFS DES GROUPES DE L''ECHANTILLON TEST :    ',10I5,1X,/,(50X,10I5,1X))");
    static const rt::Format TEST_NARROW = rt::Format::parse(
        "(/,' EFFECTIFS DES GROUPES DE L''ECHANTILLON TEST :    ',5I5,1X,/,(50X,5I5,1X))");
    const std::string eject = csaut();
    std::vector<rt::OutItem> items{eject, q.NCLAS, q.KBOULE};
    for (int n : q.base_sizes) items.emplace_back(n);
    write_lines(f, narrow() ? BASE_NARROW : BASE_WIDE, items);
    // Individual i of a sample belongs to the first class whose cumulated size reaches it.
    auto classes = [&](const std::vector<int>& sizes, int first, int n) {
      long long cum = 0;
      for (size_t k = 0; k < sizes.size(); ++k) {
        const long long from = std::max<long long>(cum, 0);
        cum += sizes[k];
        for (long long i = from; i < std::min<long long>(cum, n); ++i)
          if (code[at(first + i)] == 0) code[at(first + i)] = static_cast<int>(k) + 1;
      }
      return cum;
    };
    auto sizes_refused = [&](long long total, int n) {
      request_line(q);
      f.line(" ERREUR DANS LES EFFECTIFS DE CLASSES");
      std::string l = " LEUR SOMME FAIT";
      put_i(l, total, 5);
      l += " AU LIEU DE";
      put_i(l, n, 5);
      f.line(l);
      return Next::Error;
    };
    long long total = classes(q.base_sizes, 0, NIB);
    if (total != NIB) return sizes_refused(total, NIB);
    if (NIT > 0) {
      items.clear();
      for (int n : q.test_sizes) items.emplace_back(n);
      write_lines(f, narrow() ? TEST_NARROW : TEST_WIDE, items);
      total = classes(q.test_sizes, NIB, NIT);
      if (total != NIT) return sizes_refused(total, NIT);
    }
    return Next::Go;
  }
  int position = -1;
  for (int k = 0; k < NJ; ++k)
    if (names[at(k)] == q.NOMV) {
      position = k;
      break;
    }
  if (position < NJ1) {
    request_line(q);
    f.line(" ERREUR DANS LE NOM DE LA VARIABLE " + q.NOMV);
    return Next::Error;
  }
  const int c = position - NJ1;
  for (int i = 0; i < known; ++i) y[at(i)] = values[at(i) * at(NJ2) + at(c)];
  if (q.KVAR > 1) {
    std::string l = csaut() + "ESTIMATION DE LA VARIABLE QUALITATIVE " + q.NOMV + "  A";
    put_i(l, q.NCLAS, 4);
    f.line(l + " MODALITES");
    l = " NOMBRE DE VOISINS CONSIDERES : ";
    put_i(l, q.KBOULE, 4);
    f.line(l);
    for (int i = 0; i < known; ++i) {
      // The code is the integer part of y + 0.1, tested before any conversion.
      const double v = y[at(i)] + 0.1;
      if (!(v >= 1.0 && v < static_cast<double>(q.NCLAS) + 1.0)) {
        request_line(q);
        f.line(" ERREUR POUR LA VARIABLE " + q.NOMV);
        l = "  AU MOINS POUR L'INDIVIDU NO ";
        put_i(l, i + 1, 5);
        l += ", LES VALEURS NE SONT PAS COMPRISES ENTRE 1 ET";
        put_i(l, q.NCLAS, 4);
        f.line(l);
        return Next::Error;
      }
      code[at(i)] = static_cast<int>(v);
    }
  } else {
    f.line(csaut() + "ESTIMATION DE LA VARIABLE NUMERIQUE CONTINUE " + q.NOMV);
    std::string l = " NOMBRE DE VOISINS CONSIDERES : ";
    put_i(l, q.KBOULE, 4);
    f.line(l);
    f.line("");
  }
  return Next::Go;
}

// ESTCON: weighted mean and standard deviation of a continuous variable over the balls,
// the quality indices of the base and test samples, and the per-individual tables.
void Vizuru::ESTCON(const Request& q, const std::vector<double>& y) {
  static const rt::Format HEAD = rt::Format::parse(
      "(/,10X,'!','  VARIABLE ','!',3X,'VARIABLE ESTIMEE',/,10X,'!',11X,'!',2X,'MOYENNE',3X,"
      "'ECART-TYPE',/,1X,22('--'))");
  static const rt::Format LINE = rt::Format::parse("(4X,A5,1X,'!',F9.4,2X,'!',2(F9.4,2X))");
  static const rt::Format NONE = rt::Format::parse("(4X,A5,1X,'!',F9.4,2X,'!',A)");
  static const rt::Format ANON_HEAD = rt::Format::parse(
      "(A1,'INDIVIDUS ANONYMES',/,1X,18('*'),/,/,10X,'!','VARIABLE ESTIMEE',/,10X,'!',2X,"
      "'MOYENNE',3X,'ECART-TYPE',/,1X,33('-'))");
  static const rt::Format ANON_LINE = rt::Format::parse("(4X,A5,1X,'!',2(F9.4,2X))");
  static const rt::Format ANON_NONE = rt::Format::parse("(4X,A5,1X,'!',A)");
  static constexpr std::string_view NO_ESTIMATE = " SANS ESTIMATION : VOISINS DE POIDS NUL";

  // The estimate of individual i; false when its neighbours weigh nothing in total. The
  // deviation is the shared spread's, taken from the mean: values near 1e7 lose nothing to
  // the difference of two large sums, and values equal but for rounding have none.
  auto estimate = [&](int i, double& yh, double& s) {
    double S = 0.0, W = 0.0;
    for (int r = 0; r < q.KBOULE; ++r) {
      const int j = nb_at(i, r);
      S += ws[at(j)] * y[at(j)];
      W += ws[at(j)];
    }
    if (W == 0.0) return false;
    yh = S / W;
    s = numeric::spread(
            q.KBOULE, [&](int r) { return y[at(nb_at(i, r))]; },
            [&](int r) { return ws[at(nb_at(i, r))]; })
            .sd;
    return true;
  };
  auto index_line = [&](std::string_view text, double v) {
    std::string l(text);
    put_f(l, v, 10, 4);
    f.line(l);
  };

  f.line("");
  f.line(" INDIVIDUS DE BASE");
  f.line(stars(17));
  blank_lines(f, 2);
  auto sample = [&](int first, int last) {
    std::vector<double> yh(at(last - first)), s(at(last - first));
    std::vector<char> ok(at(last - first));
    std::vector<int> done;  // the individuals estimated, from first
    double sv = 0.0, big = 0.0;
    for (int i = first; i < last; ++i) {
      double e = 0.0, sdv = 0.0;
      ok[at(i - first)] = estimate(i, e, sdv);
      if (!ok[at(i - first)]) continue;
      yh[at(i - first)] = e;
      s[at(i - first)] = sdv;
      big = std::max(big, sdv);
      done.push_back(i - first);
    }
    // The indices: each sum is taken from the mean of its terms (or of squares divided by
    // the largest), so that neither an offset nor the units of the variable change them.
    double r = 0.0, m = 0.0, a = 0.0, d = 0.0, qv = 0.0;
    const int n = static_cast<int>(done.size());
    if (n > 0) {
      auto yv = [&](int k) { return y[at(first + done[at(k)])]; };
      auto ev = [&](int k) { return yh[at(done[at(k)])]; };
      auto wv = [&](int k) { return ws[at(first + done[at(k)])]; };
      const numeric::Spread sy = numeric::spread(n, yv, wv), se = numeric::spread(n, ev, wv);
      if (!sy.zero && !se.zero) {
        double sw = 0.0, c = 0.0;
        for (int k = 0; k < n; ++k) {
          sw += wv(k);
          c += wv(k) * ((yv(k) - sy.mean) / sy.sd) * ((ev(k) - se.mean) / se.sd);
        }
        r = c / sw;
      }
      auto diff = [&](int k) { return yv(k) - ev(k); };
      const numeric::Spread sd = numeric::spread(n, diff);
      for (int k = 0; k < n; ++k) {
        m += diff(k);
        a += std::fabs(diff(k));
        if (big > 0.0) sv += (s[at(done[at(k)])] / big) * (s[at(done[at(k)])] / big);
      }
      m /= n;
      a /= n;
      d = sd.sd;
      qv = big * std::sqrt(sv / n);
    }
    f.line("");
    index_line(" COEFFICIENT DE CORRELATION ENTRE LA VARIABLE ET SON ESTIMATION   :", r);
    index_line(" MOYENNE DES DIFFERENCES ENTRE LA VARIABLE ET SON ESTIMATION      :", m);
    index_line(" ECART-TYPE DES DIFFERENCES ENTRE LA VARIABLE ET SON ESTIMATION   :", d);
    index_line(" RACINE CARREE DE LA MOYENNE DES VARIANCES DE LA VARIABLE ESTIMEE :", qv);
    index_line(" MOYENNE DES VALEURS ABSOLUES DES DIFFERENCES " + std::string(20, ' ') + ":", a);
    if (IAFF == 0) return;
    write_lines(f, HEAD, std::span<const rt::OutItem>());
    for (int i = first; i < last; ++i) {
      const std::string id = " " + ident[at(i)];
      if (ok[at(i - first)])
        write_lines(f, LINE, {id, y[at(i)], yh[at(i - first)], s[at(i - first)]});
      else
        write_lines(f, NONE, {id, y[at(i)], NO_ESTIMATE});
    }
  };
  sample(0, NIB);
  if (NIT > 0) {
    if (IAFF == 1) f.page_eject();
    f.line("");
    f.line(" INDIVIDUS DE L'ECHANTILLON TEST");
    f.line(stars(31));
    blank_lines(f, 2);
    sample(NIB, NIB + NIT);
  }
  if (NIA > 0) {
    write_lines(f, ANON_HEAD, {csaut()});
    for (int i = NIB + NIT; i < NITOT; ++i) {
      double e = 0.0, s = 0.0;
      const std::string id = " " + ident[at(i)];
      if (estimate(i, e, s))
        write_lines(f, ANON_LINE, {id, e, s});
      else
        write_lines(f, ANON_NONE, {id, NO_ESTIMATE});
    }
  }
}

// ---- Assignment to classes -----------------------------------------------------------------

double Vizuru::scores(int i, int kboule, const std::vector<int>& code,
                      std::vector<double>& s) const {
  std::fill(s.begin(), s.end(), 0.0);
  double W = 0.0;
  for (int r = 0; r < kboule; ++r) {
    const int j = nb_at(i, r);
    s[at(code[at(j)] - 1)] += ws[at(j)];
    W += ws[at(j)];
  }
  return W;
}

namespace {
// The class of the largest score, the first in class order; 0 when another class ties it.
int vote(const std::vector<double>& s, int nclas) {
  int best = 0;
  for (int k = 1; k < nclas; ++k)
    if (s[at(k)] > s[at(best)]) best = k;
  for (int k = 0; k < nclas; ++k)
    if (k != best && s[at(k)] == s[at(best)]) return 0;
  return best + 1;
}
}  // namespace

// VOTBOU: the weighted vote of the individuals first..last-1, with their contingency and
// assignment tables.
void Vizuru::VOTBOU(int first, int last, const Request& q, const std::vector<int>& code,
                    std::vector<int>& est, std::vector<double>& T, std::vector<int>& A) {
  const int n = q.NCLAS;
  T.assign(at(n) * at(n), 0.0);
  A.assign(at(n) * at(n + 1), 0);
  std::vector<double> s(at(n));
  for (int i = first; i < last; ++i) {
    scores(i, q.KBOULE, code, s);
    const int best = vote(s, n);
    const int c = code[at(i)] - 1;
    for (int k = 0; k < n; ++k) T[at(c) + at(k) * at(n)] += s[at(k)];  // scaled by PW
    est[at(i)] = best == 0 ? n + 1 : best;
    A[at(c) + at(est[at(i)] - 1) * at(n)] += 1;
  }
}

void Vizuru::band_heading(const rt::Format& head, const rt::Format& rule, listing::Band b,
                          const char* more) {
  std::vector<rt::OutItem> items;
  for (int k = b.first; k < b.last; ++k) items.emplace_back(k + 1);
  write_lines(f, head, items);
  items.clear();
  for (int k = b.first; k < b.last; ++k) {
    items.emplace_back("----");
    items.emplace_back(more);
  }
  write_lines(f, rule, items);
}

// A classes-by-columns table in blocks of columns: the column numbers, a rule, then a line
// per class with its cells.
template <class Cell>
void Vizuru::class_table(int nclas, int columns, const rt::Format& rule, const rt::Format& line,
                         const std::vector<Cell>& cells) {
  static const rt::Format HEAD = rt::Format::parse("(/,/,6X,'!',15(I5,3X))");
  for (const listing::Band& b : class_bands(columns)) {
    const int v = b.first, u = b.last;
    band_heading(HEAD, rule, b, "----");
    std::vector<rt::OutItem> items;
    for (int c = 0; c < nclas; ++c) {
      items.clear();
      items.emplace_back(c + 1);
      for (int k = v; k < u; ++k) items.emplace_back(cells[at(c) + at(k) * at(nclas)]);
      write_lines(f, line, items);
    }
  }
}

void Vizuru::TCOBOU(int nclas, const std::vector<double>& T) {
  static const rt::Format RULE = rt::Format::parse("(1X,6('-'),30A4)");
  static const rt::Format LINE = rt::Format::parse("(1X,I3,2X,'!',15F8.1)");
  // The sums of the weights as read; one past the doubles fills its field as any other that
  // the field cannot hold.
  std::vector<double> read(T.size());
  for (std::size_t k = 0; k < T.size(); ++k) {
    read[k] = std::ldexp(T[k], PW);
    if (!std::isfinite(read[k])) read[k] = std::copysign(DBL_MAX, read[k]);
  }
  class_table(nclas, nclas, RULE, LINE, read);
}

void Vizuru::TAFBOU(int nclas, const std::vector<int>& A) {
  static const rt::Format RULE = rt::Format::parse("(1X,5('-'),30A4)");
  static const rt::Format LINE = rt::Format::parse("(1X,I3,2X,'!',15(I5,3X))");
  class_table(nclas, nclas + 1, RULE, LINE, A);
}

// The assignments of the individuals first..last-1 in bands of classes: for each, its
// identifier, its class when with_class is set, its estimate, and the percentage of its
// neighbours in each class of the band. With vote set, the estimates are voted in the first
// band.
void Vizuru::assignment_bands(int first, int last, const Request& q, const std::vector<int>& code,
                              std::vector<int>& est, const AssignmentLayout& layout,
                              bool with_class, bool vote_estimates) {
  const int n = q.NCLAS;
  std::vector<double> s(at(n));
  for (const listing::Band& b : class_bands(n)) {
    band_heading(layout.head, layout.rule, b, "---");
    std::vector<rt::OutItem> items;
    for (int i = first; i < last; ++i) {
      const double W = scores(i, q.KBOULE, code, s);
      if (vote_estimates && b.first == 0) {
        const int best = vote(s, n);
        est[at(i)] = best == 0 ? n + 1 : best;
      }
      items.clear();
      items.emplace_back(ident[at(i)]);
      if (with_class) items.emplace_back(code[at(i)]);
      items.emplace_back(est[at(i)]);
      // Neighbours that weigh nothing in total give no percentage: 0 in every class.
      for (int k = b.first; k < b.last; ++k)
        items.emplace_back(W != 0.0 ? s[at(k)] * 100.0 / W : 0.0);
      write_lines(f, layout.line, items);
    }
  }
}

// LAFBOU: per-individual assignments of a base or test range, with the percentages of
// neighbours in each class.
void Vizuru::LAFBOU(int first, int last, const Request& q, const std::vector<int>& code,
                    std::vector<int>& est) {
  static const AssignmentLayout LAYOUT{
      rt::Format::parse("(/,/,/,1X,'    !CLAS.!ESTIM!',15(I5,2X))"),
      rt::Format::parse("(1X,17('-'),15(A4,A3))"),
      rt::Format::parse("(1X,A4,'!',2(I4,1X,'!'),15F7.2)")};
  assignment_bands(first, last, q, code, est, LAYOUT, true, false);
}

// LANBOU: the assignment of the anonymous individuals.
void Vizuru::LANBOU(const Request& q, const std::vector<int>& code, std::vector<int>& est) {
  static const AssignmentLayout LAYOUT{rt::Format::parse("(/,/,/,' NOM !ESTIM!',15(I5,2X))"),
                                       rt::Format::parse("(1X,11('-'),15(A4,A3))"),
                                       rt::Format::parse("(1X,A4,'!',I4,' !',15F7.2)")};
  f.line(csaut() + "AFFECTATION DES INDIVIDUS ANONYMES");
  f.line(stars(34));
  blank_lines(f, 2);
  assignment_bands(NIB + NIT, NITOT, q, code, est, LAYOUT, false, true);
}

// AFFBOU: assignment of a qualitative variable or of the classes, with its tables.
void Vizuru::AFFBOU(const Request& q, const std::vector<int>& code) {
  const int n = q.NCLAS;
  std::vector<int> est(at(NITOT), 0);
  std::vector<double> Tb, Tt;
  std::vector<int> Ab, At;
  VOTBOU(0, NIB, q, code, est, Tb, Ab);
  if (NIT > 0) VOTBOU(NIB, NIB + NIT, q, code, est, Tt, At);

  auto separability = [&](const std::vector<double>& T) {
    double diag = 0.0, all = 0.0;
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < n; ++k) {
        all += T[at(c) + at(k) * at(n)];
        if (c == k) diag += T[at(c) + at(k) * at(n)];
      }
    blank_lines(f, 3);
    std::string l = " INDICE DE SEPARABILITE";
    put_f(l, all != 0.0 ? diag / all : 0.0, 8, 4);
    f.line(l);
  };
  auto well_classified = [&](const std::vector<int>& A, int size) {
    long long diag = 0;
    for (int k = 0; k < n; ++k) diag += A[at(k) + at(k) * at(n)];
    blank_lines(f, 3);
    std::string l = " POURCENTAGE DE BIEN CLASSES";
    put_f(l, 100.0 * static_cast<double>(diag) / size, 8, 2);
    f.line(l);
  };
  auto unclassifiable = [&] {
    std::string l = " LES INDIVIDUS INCLASSABLES SONT MIS EN CLASSE";
    put_i(l, n + 1, 4);
    f.line(l);
  };

  blank_lines(f, 3);
  f.line(" TABLEAU DE CONTINGENCE CLASSES*CLASSES SUR LES INDIVIDUS DE BASE");
  f.line(stars(64));
  f.line("");
  if (narrow()) {
    f.line(" POUR TOUS LES INDIVIDUS D'UNE MEME CLASSE, NOMBRE PONDERE DE VOISINS");
    f.line(" DANS CHACUNE DES CLASSES");
  } else {
    f.line(
        " POUR TOUS LES INDIVIDUS D'UNE MEME CLASSE, "
        "NOMBRE PONDERE DE VOISINS DANS CHACUNE DES CLASSES");
  }
  TCOBOU(n, Tb);
  separability(Tb);
  blank_lines(f, 3);
  f.line(" TABLEAU D'AFFECTATION SUR LES INDIVIDUS DE BASE");
  f.line(stars(47));
  f.line("");
  unclassifiable();
  f.line("");
  TAFBOU(n, Ab);
  well_classified(Ab, NIB);
  if (NIT > 0) {
    blank_lines(f, 4);
    f.line(" TABLEAU DE CONTINGENCE CLASSES*CLASSES SUR LES INDIVIDUS TESTS");
    f.line(stars(62));
    f.line("");
    TCOBOU(n, Tt);
    separability(Tt);
    blank_lines(f, 3);
    f.line(" TABLEAU D'AFFECTATION SUR LES INDIVIDUS TESTS");
    f.line(stars(45));
    blank_lines(f, 2);
    TAFBOU(n, At);
    well_classified(At, NIT);
  }
  if (IAFF != 0) {
    f.line(csaut() + "AFFECTATION DES INDIVIDUS DE BASE");
    f.line(stars(33));
    f.line("");
    f.line("");
    f.line(" LA PREMIERE COLONNE DONNE LE NOM DE L'ELEMENT");
    f.line(" LA SECONDE COLONNE, LA CLASSE A LAQUELLE APPARTIENT L'ELEMENT");
    f.line(" LA TROISIEME COLONNE, LA CLASSE ESTIMEE");
    f.line(" LES COLONNES SUIVANTES DONNENT EN POURCENTAGE");
    f.line(" LE NOMBRE DE VOISINS DANS CHACUNE DES CLASSES");
    unclassifiable();
    LAFBOU(0, NIB, q, code, est);
    if (NIT > 0) {
      f.line(csaut() + "AFFECTATION DES INDIVIDUS TESTS");
      f.line(stars(31));
      f.line("");
      LAFBOU(NIB, NIB + NIT, q, code, est);
    }
  }
  if (NIA > 0) LANBOU(q, code, est);
}

// ---- The program ---------------------------------------------------------------------------

Next Vizuru::run(int& MEMOIR, int& status) {
  Next next = params(status);
  if (next != Next::Go) return next;
  const Words card_need = Words(std::max(NQUANT, 1)) + Words(2) * std::max(NQUALI, 1) +
                          Words(2) * std::max(NCLASS, 1) + Words(std::max(NESTIM, 1));
  if (fit(card_need, MEMOIR) != Fit::Within) {
    f.line("");
    f.line(" POUR LA LECTURE DES CARTES PARAMETRES :");
    next = program::check_memory(f, card_need, MEMOIR);
    if (next == Next::Memory) NEED = card_need;
    return next;
  }
  if ((next = CARBOU()) != Next::Go) return next;

  const Words nitot(NITOT), nj(NJ), ipond(IPOND), kbmax(KBMAX), ncmax(NCMAX);
  const Words stats = Words(std::max(NFSTOC, NJ));
  NEED = Words(NJ1) * nitot + max(Words(2) * kbmax + Words(NIB) + nitot, Words(4) * nj) + stats +
         Words(2) * nitot + Words(3) * ipond;
  NEED = max(NEED, Words(3) * nitot + nj + Words(NJ2) + ncmax);
  NEED = max(NEED, Words(5) * nitot + nj + kbmax + Words(4) * ncmax * ncmax +
                       Words(3) * (ncmax + Words(1)));
  // The reading layout of a data table holds five column vectors.
  if (IOPT != 1)
    NEED =
        max(NEED, Words(5) * nj + Words(3) * ipond + stats + Words(2) * nitot + Words(NJ1) * nitot);
  if ((next = program::check_memory(f, NEED, MEMOIR)) != Next::Go) return next;

  return program::guarded(f, [&] {
    ident.assign(at(NITOT), "    ");
    w.assign(at(NITOT), 1.0);
    Next read = IOPT == 1 ? FACBOU() : KHIBOU_CRDBOU();
    if (read != Next::Go) return read;
    double heaviest = 0.0;
    for (double v : w)
      if (std::isfinite(v)) heaviest = std::max(heaviest, std::fabs(v));
    PW = numeric::binary_scale(heaviest);
    ws.resize(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) ws[i] = std::ldexp(w[i], -PW);
    table.clear();
    table.shrink_to_fit();
    VOIBOU();
    X.clear();
    X.shrink_to_fit();
    std::vector<double> y;
    std::vector<int> code;
    for (const Request& q : requests) {
      if (DEMBOU(q, y, code) != Next::Go) continue;
      if (q.KVAR == 2)
        AFFBOU(q, code);
      else
        ESTCON(q, y);
    }
    return Next::Go;
  });
}

}  // namespace

void VIZURU(RunState& rs, int& MEMOIR, int& status) {
  program::run_struct<Vizuru>(rs, MEMOIR, status);
}
