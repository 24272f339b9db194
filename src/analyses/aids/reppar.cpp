/*
 * Reads partitions and factor coordinates of the same elements, then plots chosen planes with the
 * classes' centres and inertia ellipses, or the elements' signed contributions. run checks the
 * parameters and opens the inputs; LECPAR fills one Sets and the list of Requests,
 * relative_weights may rescale the weights, and GRAPAR draws one plot per accepted request. For a
 * class drawn, CENPAR must come before ELLPAR, which takes its centre and weight. Elements are
 * counted from 0, columns after rows, while factors, partitions and classes are counted from 1.
 */
#include "analyses/aids/reppar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "analyses/aids/ellipse.h"
#include "analyses/aids/planes.h"
#include "analyses/classification/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_aids.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "listing/plotpt.h"
#include "workfiles/tables.h"
#include "state/program.h"
#include "state/run_state.h"

using numeric::Words;

using namespace cards;
using namespace listing;
using namespace workfiles;

using program::Frame;
using program::Next;
using program::put_i;

namespace aids {

namespace {

using listing::at;

constexpr cards::Programs PROGRAM = "REPPAR";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::reppar::PARAM_LABEL;
constexpr std::string_view CLASSES_LABEL = "CLASSES (NOMBRE DE CLASSES DANS LES NP PARTITIONS) :";
constexpr std::string_view REPRES_LABEL =
    "REPRES (NREP COMMANDES) : X,Y,NPART,IK,JK,NCHAR,OPT,NPAGE,CADRE";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DES PARTITIONS - A,I) :";

constexpr int MAX_CLASSES = 13;
// Class c is drawn with OUTLINE[c - 1], so class 1 has ** and class 13 has *=. This table is what
// limits a plotted partition to 13 classes: allowing more needs more symbols here and MAX_CLASSES
// raised to match.
constexpr std::array<std::string_view, MAX_CLASSES> OUTLINE = {
    "**", "..", "++", "--", "##", "<>", "==", "*.", "*-", "*+", "*/", "*#", "*="};

struct Request {
  int X = 0, Y = 0, NPART = 0, IK = 0, JK = 0, NCHAR = 0, OPT = 0, NPAGE = 0, CADRE = 0;
};

// Rows 1 ... NI then columns NI+1 ... NT, indexed from 0.
struct Sets {
  int NI = 0, NJ = 0, NF = 0, NP = 0, NT = 0;
  std::vector<int> NCL;
  std::vector<std::string> id;
  std::vector<double> p, F;  // F(e, k) at e * NF + k - 1
  std::vector<int> part;     // PART(i, k) at (k - 1) * NI + i
  // The weights are 2^-weight_shift times those read when the rows' total passed the
  // doubles (relative_weights); the contributions, in the weights' unit, put it back.
  int weight_shift = 0;
  // With NF = 4, factor 3 of element 2 is F[2 * 4 + 2] = F[10].
  double coord(int e, int k) const { return F[at(e) * at(NF) + at(k - 1)]; }
  // Partitions are stored one after the other, unlike F, which goes by element: with NI = 5,
  // element 2 of partition 3 is at 2 * 5 + 2 = 12. Only rows have a class, so i must stay below
  // NI.
  int cls(int i, int k) const { return part[at(k - 1) * at(NI) + at(i)]; }
};

// Reads the REPRES cards, the LISTE card, the partitions, the rows' factors, then the columns'.
// The partitions come before the factors because their identifiers steer the pairing of the factor
// records. Returns 1 as soon as a reading or a check fails, 0 when Sets is full.
int LECPAR(Frame& f, Sets& s, int NREP, int part_unit, int row_unit, int col_unit,
           std::vector<Request>& requests) {
  // Ten one-column integers are read per request and the first nine kept, so request r starts at
  // v[10 * r]. One group is allocated even for NREP = 0, when no REPRES card is read and no plot
  // is made.
  std::vector<int> v(at(10) * at(std::max(NREP, 1)), 0);
  if (NREP > 0 && program::read_card(f, {.code = "80I1",
                                         .label = REPRES_LABEL,
                                         .card = cards::REPPAR_CARDS.ordinal("REPRES"),
                                         .nival = 10 * NREP,
                                         .ival = v}) != 0)
    return 1;
  for (int r = 0; r < NREP; ++r) {
    const int* g = v.data() + at(10) * at(r);
    requests.push_back({g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8]});
  }
  // The format read from the LISTE card stays in the reader's state and serves every row of the
  // partition file below.
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = cards::REPPAR_CARDS.ordinal("LISTE"),
                             .nnames = 0,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return 1;
  s.id.assign(at(s.NT), std::string(4, ' '));
  s.p.assign(at(s.NT), 0.0);
  s.F.assign(at(s.NT) * at(s.NF), 0.0);
  s.part.assign(at(s.NI) * at(s.NP), 0);
  std::vector<int> row(at(s.NP));
  for (int i = 0; i < s.NI; ++i) {
    int iend = 0;
    TABLAI(f.rs, s.id[at(i)], row, s.NP, part_unit, fmt, iend);
    if (iend != 0) {
      short_input(f, i, "PARTITIONS", part_unit, false);
      return 1;
    }
    for (int k = 1; k <= s.NP; ++k) {
      const int c = row[at(k - 1)];
      // A code must name one of the partition's NCL classes: with NCL = 4, both 0 and 5 stop the
      // run. GRAPAR goes through classes 1 to NCL, so an element coded elsewhere would fall in no
      // class.
      if (c < 1 || c > s.NCL[at(k - 1)]) {
        f.line("");
        f.line(" AU MOINS UNE MODALITE DU FICHIER DES PARTITIONS N'EST PAS CODEE");
        f.line(" ENTRE 1 ET SON MAXIMUM - STOP");
        return 1;
      }
      s.part[at(k - 1) * at(s.NI) + at(i)] = c;
    }
  }
  // rows: the partition's elements, whose identifiers are those of s.id, paired with the
  // factor records by the partition's rule: a record of weight 0 is no element of a
  // partition, and is passed over, unless its identifier is blank and the file cannot spare
  // it (the columns' records follow the rows' when they share the file).
  const std::vector<std::string> partition_ids(s.id.begin(), s.id.begin() + s.NI);
  classification::ElementPairing pairing{std::span<const std::string>(partition_ids)};
  std::string ffmt;
  FMTSTD(f.rs, "FACT", ffmt);
  int record = 0;
  // The look-ahead passes a record by reading it with no factors wanted and dropping the values;
  // the record counts as present unless the end is met.
  classification::RecordsAhead ahead(f.rs, row_unit, [&] {
    std::string skipped;
    double skipped_iner = 0.0, skipped_weight = 0.0;
    int end = 0;
    TABFAC(f.rs, skipped, skipped_iner, skipped_weight, std::span<double>(), 0, row_unit, ffmt,
           end);
    return end == 0;
  });
  // When the columns follow the rows in one file, their NJ records must still be there after the
  // rows. A demand for n records then becomes one for n + NJ: n = 3 and NJ = 4 ask for 7.
  const int columns_after = s.NJ >= 1 && (col_unit == 0 || col_unit == row_unit) ? s.NJ : 0;
  pairing.counting([&](int n) { return ahead.at_least(record, n + columns_after); });
  // Fills elements first to first + count - 1. A record that is passed over is overwritten by the
  // next one read into the same slot e, so record can run ahead of e.
  auto read_facts = [&](int first, int count, int unit, std::string_view what, bool rows) {
    record = 0;
    for (int e = first; e < first + count; ++e) {
      const bool paired = classification::pair_element([&] {
        int iend = 0;
        double iner = 0.0;
        TABFAC(f.rs, s.id[at(e)], iner, s.p[at(e)],
               std::span<double>(s.F.data() + at(e) * at(s.NF), at(s.NF)), s.NF, unit, ffmt, iend,
               -s.NF);
        if (iend != 0) {
          short_input(f, record, what, unit, false);
          // Each record read before was element first ... e-1 or passed over.
          classification::passed_over_before_end(f, record - (e - first));
          return classification::ElementPairing::Refused;
        }
        ++record;
        s.id[at(e)].resize(4, ' ');
        // Row records must agree with the partition's identifiers; a column record has no
        // counterpart there and is taken as it comes.
        return rows ? pairing.take(f, e, record, s.id[at(e)], &s.p[at(e)], "FACTEURS")
                    : classification::ElementPairing::Element;
      });
      if (!paired) return false;
    }
    return true;
  };
  if (!read_facts(0, s.NI, row_unit, "FACTEURS LIGNES", true)) return 1;
  if (s.NJ >= 1) {
    // Without a unit of their own the columns are read on from where the rows' records ended, so
    // the rows must be read first.
    if (col_unit == 0) col_unit = row_unit;
    if (!read_facts(s.NI, s.NJ, col_unit, "FACTEURS COLONNES", false)) return 1;
  }
  return 0;
}

// Weights are relative: when the rows' total weight passes the doubles, every weight is
// divided by the power of two that brings the largest below 1, so that the classes' centres
// and ellipses, ratios of weights, are those of the weights as read. A weight that this
// brings below the doubles is refused, naming its element. False after a refusal.
bool relative_weights(const Frame& f, Sets& s) {
  double total = 0.0, largest = 0.0;
  for (int i = 0; i < s.NI; ++i) total += s.p[at(i)];
  if (std::isfinite(total)) return true;
  for (double w : s.p) largest = std::max(largest, std::fabs(w));
  // An infinite weight cannot be brought back by a power of two; the weights are then left as read
  // and weight_shift stays 0.
  if (!std::isfinite(largest)) return true;
  // ilogb gives the exponent of the leading bit, so one more puts the largest weight in [0.5, 1):
  // 1.5e308 has exponent 1023 and is divided by 2^1024, giving about 0.83. The maximum covers rows
  // and columns because one shift serves both.
  s.weight_shift = std::ilogb(largest) + 1;
  for (int e = 0; e < s.NT; ++e) {
    double& w = s.p[at(e)];
    const bool had = w != 0.0;
    w = std::ldexp(w, -s.weight_shift);
    // Below DBL_MIN a double loses digits or becomes 0, and the ratios would no longer be those of
    // the weights read. A weight that was already 0 is accepted.
    if (had && std::fabs(w) < DBL_MIN) {
      // Columns are numbered from 1 again in the message: with NI = 10, e = 12 is column 3.
      const bool row = e < s.NI;
      program::far_weight(f, row ? e + 1 : e - s.NI + 1, s.id[at(e)],
                          row ? "FACTEURS LIGNES" : "FACTEURS COLONNES");
      return false;
    }
  }
  return true;
}

// The points of one plot.
struct Points {
  std::vector<double> x, y;
  std::vector<std::string> labels;
  // Labels are cut or padded to four characters, so the centre label CC1 gets one blank and CC10
  // none.
  void add(double px, double py, std::string_view label) {
    x.push_back(px);
    y.push_back(py);
    std::string l(label);
    l.resize(4, ' ');
    labels.push_back(l);
  }
};

// CENPAR: the weight and centre of class c of partition k on the plane. A class whose
// weight is no more than 1e-5 of the mean weight of a row has no centre to divide out: W is
// then 0, the same share in any units of weight.
void CENPAR(const Sets& s, int k, int c, int X, int Y, double& xc, double& yc, double& W) {
  xc = yc = W = 0.0;
  double total = 0.0;
  for (int i = 0; i < s.NI; ++i) {
    total += s.p[at(i)];
    if (s.cls(i, k) != c) continue;
    W += s.p[at(i)];
    xc += s.p[at(i)] * s.coord(i, X);
    yc += s.p[at(i)] * s.coord(i, Y);
  }
  // Weights 1 and 3 at abscissas 2 and 6 give W = 4 and a sum of 20, hence a centre at 5. A class
  // without elements leaves W and both sums at 0.
  if (W > 1e-5 * (total / s.NI)) {
    xc /= W;
    yc /= W;
  } else {
    W = 0.0;
  }
}

// ELLPAR: the block of class c's ellipse and its ten outline points.
void ELLPAR(const Frame& f, const Sets& s, int k, int c, int X, int Y, double xc, double yc,
            double W, std::array<double, 10>& ox, std::array<double, 10>& oy) {
  // Members carry the same weights that CENPAR summed into W, since class_ellipse receives both
  // the points and their centre. c must not exceed MAX_CLASSES, which GRAPAR checks before
  // calling.
  std::vector<PlanePoint> members;
  for (int i = 0; i < s.NI; ++i)
    if (s.cls(i, k) == c) members.push_back({s.coord(i, X), s.coord(i, Y), s.p[at(i)]});
  class_ellipse(
      f,
      {.style = EllipseStyle::Partition, .h = X, .v = Y, .number = c, .symbol = OUTLINE[at(c - 1)]},
      members, W, xc, yc, ox, oy);
}

void page_line(const Frame& f) { f.line(std::string(1, f.rs.unites.CSAUT)); }

// Builds the points of a request, then hands them to PLOTPT in one call. JK picks the content: 1
// draws the elements with centres and ellipses, 2 the signed contributions, 3 is like 1 but labels
// the rows with their class number, 4 draws centres and ellipses alone.
void GRAPAR(RunState& rs, const Frame& f, const Sets& s, const std::vector<Request>& requests) {
  for (size_t r = 0; r < requests.size(); ++r) {
    const Request& q = requests[r];
    // PLOTPT gets no argument for CADRE: the sign of NPAGE carries it.
    int NCHAR = q.NCHAR, OPT = q.OPT, NPAGE = q.CADRE != 0 ? -q.NPAGE : q.NPAGE;
    // An axis out of range ends the whole series of plots, whereas a bad partition number, or too
    // many classes for the ellipses, skips only its own request.
    if (q.X > s.NF || q.Y > s.NF) {
      f.line("");
      f.line("REPPAR89: ERREUR: graphque demande > NF");
      return;
    }
    if (q.X < 1 || q.Y < 1) {
      f.line("");
      f.line("REPPAR89: ERREUR: graphique demande < 1");
      return;
    }
    if (q.NPART < 1 || q.NPART > s.NP) {
      f.line("");
      std::string l = "REPPAR89: ERREUR: DEMANDE";
      put_i(l, static_cast<long long>(r) + 1, 3);
      l += " : NPART (=";
      put_i(l, q.NPART, 6);
      l += " ) N'EST PAS UNE DES NP PARTITIONS";
      f.line(l);
      continue;
    }
    // IK chooses the elements drawn: 1 or less the rows, 2 the columns, 3 or more both. With NI =
    // 10 and NT = 14, IK = 2 goes through elements 10 to 13; without columns that range is empty.
    const int e1 = q.IK == 2 ? s.NI : 0;
    const int e2 = q.IK <= 1 ? s.NI : s.NT;
    const int NC = s.NCL[at(q.NPART - 1)];
    // Values outside 1 to 4 go to the nearest end, so JK = 0 draws as 1.
    const int JK = std::clamp(q.JK, 1, 4);
    const bool fits = NC <= MAX_CLASSES;
    Points pts;
    std::string title;
    int width = 4;
    if (JK == 2) {
      title = "GRAPHIQUES DES CONTRIBUTIONS SIGNEES - ";
      width = NCHAR;
      for (int e = e1; e < e2; ++e) {
        // The weight times the squared coordinate, with the coordinate's sign: weight 0.25 and
        // coordinate -2 give -1. ldexp undoes relative_weights, so the values are in the unit of
        // the weights as read; centres need no such step, being ratios.
        auto contribution = [&](int k) {
          const double x = s.coord(e, k);
          return (x >= 0.0 ? 1.0 : -1.0) * std::ldexp(s.p[at(e)], s.weight_shift) * x * x;
        };
        pts.add(contribution(q.X), contribution(q.Y), s.id[at(e)]);
      }
    } else {
      if (JK == 1) {
        title = "GRAPHIQUE DES COORDONNEES FACTORIELLES ET DES ELLIPSESD'INERTIE";
        if (fits) page_line(f);
      } else if (JK == 3) {
        title = "GRAPHIQUE DES COORDONNEES FACTORIELLES ET DES ELLIPSOIDES D'INERTIE -";
        page_line(f);
        if (fits) page_line(f);
      } else {
        title = "GRAPHIQUE DES ELLIPSOIDES D'INERTIE -";
        page_line(f);
        if (fits) page_line(f);
      }
      // This must stop the request before the class loop, where OUTLINE is indexed by class.
      // Contributions use no outline and are plotted whatever the number of classes.
      if (!fits) {
        std::string l(1, f.rs.unites.CSAUT);
        l += "IMPOSSIBLE DE TRACER LES ELLIPSOIDES D'INERTIE DES";
        put_i(l, NC, 4);
        f.line(l + " CLASSES (>13)");
        continue;
      }
      if (JK != 4) {
        for (int e = e1; e < e2; ++e) {
          std::string label = s.id[at(e)];
          if (JK == 3 && q.IK != 2 && e < s.NI) label = std::to_string(s.cls(e, q.NPART));
          pts.add(s.coord(e, q.X), s.coord(e, q.Y), label);
        }
      }
      // A class adds eleven points after those of the elements, its centre and ten outline points,
      // so 3 classes add 33.
      for (int c = 1; c <= NC; ++c) {
        f.line("");
        f.line("");
        f.line("");
        std::string l = " QUESTION";
        put_i(l, q.NPART, 2);
        l += "     CLASSE";
        put_i(l, c, 2);
        l += "     SIGLE=";
        std::string symbol(OUTLINE[at(c - 1)]);
        symbol.resize(4, ' ');
        f.line(l + symbol);
        f.line("");
        f.line("");
        f.line("");
        double xc = 0, yc = 0, W = 0;
        CENPAR(s, q.NPART, c, q.X, q.Y, xc, yc, W);
        std::array<double, 10> ox{}, oy{};
        ELLPAR(f, s, q.NPART, c, q.X, q.Y, xc, yc, W, ox, oy);
        pts.add(xc, yc, "CC" + std::to_string(c));
        for (size_t k = 0; k < 10; ++k) pts.add(ox[k], oy[k], symbol);
      }
    }
    title.resize(80, ' ');
    const size_t n = pts.x.size();
    std::vector<int> ix(n), iy(n);
    PLOTPT(rs, static_cast<int>(n), pts.x, pts.y,
           {.h = q.X, .v = q.Y, .NCHAR = width, .NPAGE = NPAGE, .OPT = OPT}, ix, iy, pts.labels,
           title);
  }
}

Next run(Frame& f, int& MEMOIR, int& status, Words& need) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::REPPAR_CARDS.ordinal("PARAM"), v) != 0)
    return Next::Error;
  Sets s;
  s.NI = v.get<"NI">();
  s.NJ = v.get<"NJ">();
  s.NF = v.get<"NF">();
  s.NP = v.get<"NP">();
  const int NREP = v.get<"NREP">();
  int LECLA = v.get_or<"LECLA">(1), LECFI = v.get_or<"LECFI">(1), LECFJ = v.get_or<"LECFJ">(1);
  // Without columns the switch on the card is replaced whatever it holds, and LECPAR reads no
  // column record.
  if (s.NJ == 0) LECFJ = -1;
  if (!input_switch_ok(f, "LECLA", LECLA) || !input_switch_ok(f, "LECFI", LECFI) ||
      !input_switch_ok(f, "LECFJ", LECFJ, true))
    return Next::Error;
  int part_unit = 0, row_unit = 0, col_unit = 0;
  // An input is opened only if the one before it was, so next holds the first failure.
  Next next = open_plane_input(f, LECLA, 1, part_unit, status);
  if (next == Next::Go) next = open_plane_input(f, LECFI, 2, row_unit, status);
  if (next == Next::Go) next = open_plane_input(f, LECFJ, 3, col_unit, status);
  if (next != Next::Go) return next;
  if (s.NP < 1 || s.NP > 100) {
    f.line("");
    std::string l = " LE PARAMETRE NP (=";
    put_i(l, s.NP, 4);
    f.line(l + " ) N'EST PAS COMPRIS ENTRE 1 ET 100 - STOP");
    return Next::Error;
  }
  s.NCL.assign(at(s.NP), 0);
  if (program::read_list_card(f, "16I5", CLASSES_LABEL, cards::REPPAR_CARDS.ordinal("CLASSES"),
                              s.NP, s.NCL) != 0)
    return Next::Error;
  int MAXCL = 0;
  for (int k = 0; k < s.NP; ++k) {
    if (s.NCL[at(k)] < 1) {
      out_of_range(f, "NCL(" + std::to_string(k + 1) + ")", s.NCL[at(k)], 1, 2147483647);
      return Next::Error;
    }
    MAXCL = std::max(MAXCL, s.NCL[at(k)]);
  }
  // The sets and the requests are counted; a count below zero names nothing.
  for (auto [name, value, first] : {std::tuple<std::string_view, int, int>{"NI", s.NI, 1},
                                    {"NJ", s.NJ, 0},
                                    {"NF", s.NF, 1},
                                    {"NREP", NREP, 0}}) {
    if (value < first) {
      out_of_range(f, name, value, first, 2147483647);
      return Next::Error;
    }
  }
  // The sum is formed in Words because NI and NJ may each be as large as an int allows here; s.NT,
  // an int, is set only once the memory checks are passed.
  const Words NT = Words(s.NI) + s.NJ;
  // For NI = 100, NJ = 20, NF = 5, NP = 2, NREP = 3 and MAXCL = 4 this is 120 * 15 + 20 + 30 + 220
  // = 2070 words.
  const Words first =
      NT * (Words(s.NP) + s.NF + 8) + std::max(s.NJ, 1) + Words(10) * NREP + Words(55) * MAXCL;
  need = first;
  next = program::check_memory(f, first, MEMOIR);
  if (next != Next::Go) return next;
  // Two more words per element and 22 more per class make this larger than the first demand, so
  // granting it covers both stages. The same figures give 2040 + 30 + 308 + 20 = 2398 words.
  need = NT * (Words(s.NF) + s.NP + 10) + Words(10) * NREP + Words(77) * MAXCL + std::max(s.NJ, 1);
  next = program::check_memory(f, need, MEMOIR);
  if (next == Next::Memory) {
    // The second stage asks for its re-run on the console, without the abandon lines.
    f.rs.units.write_line(6, "REPPAR: debordement en deuxieme execution");
    MEMOIR = static_cast<int>(need.words());
    return Next::Return;
  }
  if (next != Next::Go) return next;
  s.NT = s.NI + s.NJ;
  std::vector<Request> requests;
  if (LECPAR(f, s, NREP, part_unit, row_unit, col_unit, requests) != 0) return Next::Error;
  // Scaling has to fall between reading and drawing: the centres divide by sums of weights, which
  // could otherwise be infinite, and the contributions rely on weight_shift.
  if (!relative_weights(f, s)) return Next::Error;
  GRAPAR(f.rs, f, s, requests);
  return Next::Go;
}

}  // namespace

}  // namespace aids

void REPPAR(RunState& rs, int& MEMOIR, int& status) {
  using namespace aids;
  program::run_program(
      rs, PROGRAM_CODE,
      {" Z E V A N - 89 -", "", " REPRESENTATION DES CLASSES D'UNE PARTITION PAR RAPPORT",
       " AUX AXES D'UNE ANALYSE FACTORIELLE (REPPAR)", ""},
      MEMOIR, status, run);
}
