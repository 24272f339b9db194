/*
 * Runs a multiple factor analysis of rows described by several groups of columns, from the
 * parameter cards to printed tables, factor files and plots. The data rows are put in group order
 * on a scratch file, from which means, deviations and a matrix of the active columns are summed
 * and stored. Each group is diagonalised alone, then all groups together with their columns
 * weighted by the inverse of their group's first eigenvalue. This last step fills a direct-access
 * file of points, and the tables, factor files and plots find their points there by record number.
 * The steps must therefore run in order, and the counts they share change on the way.
 */
#include "analyses/multitable/afmult.h"

#include <algorithm>
#include <set>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cards/program_cards.h"
#include "cards/labels_multitable.h"
#include "program/frame.h"
#include "listing/diagon.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/need.h"
#include "listing/plotpt.h"
#include "workfiles/short_file.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "runtime/format.h"
#include "runtime/units.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace listing;
using namespace numeric;
using namespace workfiles;

namespace multitable {

// Puts n over the end of a four-character prefix: one digit replaces the last character, two
// digits the last two, so "AB00" gives "AB07" for 7 and "AB12" for 12. A prefix shorter than four
// is padded with blanks and a longer one cut. With mode 2, or n outside 0 to 99, the name is the
// last one built, and the result says whether n was in range.
bool NameBuilder::build(std::string_view prefix, int n, std::string& name, int mode) {
  if (n >= 100 || n < 0 || mode == 2) {
    name = last;
    return n < 100 && n >= 0;
  }
  std::string p(prefix);
  p.resize(4, ' ');
  char digits[4];
  if (n <= 9) {
    std::snprintf(digits, sizeof digits, "%1d", n);
    name = p.substr(0, 3) + digits;
  } else {
    std::snprintf(digits, sizeof digits, "%2d", n);
    name = p.substr(0, 2) + digits;
  }
  last = name;
  return true;
}

// Appends v as a field of w characters, or w asterisks when it does not fit, so that the columns
// of a table stay aligned. A value such as 1e200 is cut by snprintf to the 63 characters of the
// buffer, still more than any width asked for here, and so gives asterisks too.
void put_f(std::string& out, double v, int w, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
  if (static_cast<int>(std::strlen(buf)) > w)
    out.append(listing::at(w), '*');
  else
    out += buf;
}

}  // namespace multitable

namespace {

using program::Frame;
using program::Next;
using program::put_a;
using program::put_i;
using program::ScratchFile;

constexpr cards::Programs PROGRAM = "AFMULT";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::afmult::OPTIONS_LABEL;
using cards::labels::afmult::PARAM_LABEL;
constexpr std::string_view FACTEURS_LABEL =
    "FACTEURS (NOMBRE DE FACTEURS A CONSERVER DANS CHAQUE ANALYSE SEPAREE) :";
constexpr std::string_view TYPES_LABEL =
    "TYPES (DE GROUPES DE VARIABLES, 1=QUANTITATIF, 2=QUALITATIF) :";
constexpr std::string_view REPART_LABEL = "REPART (REPARTITION DES COLONNES DANS LES GROUPES) :";
constexpr std::string_view MODAL_LABEL = "MODAL (NOMBRE DE MODALITES DES VARIABLES QUALITATIVES) :";
constexpr std::string_view GRAPHE_LABEL =
    "GRAPHE (DEMANDES DE GRAPHIQUES) : X,Y,GI,GJ,NCHAR,OPT,NPAGE,CADRE";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DES DONNEES - A,F) :";
constexpr std::string_view WEIGHTS_LABEL = "LISTE (LECTURE DES POIDS DES VARIABLES - F) :";

using listing::at;
std::string blanks(int n) { return std::string(at(n), ' '); }
long long trunc1000(double x) { return program::nint(std::trunc(1000.0 * x)); }

using multitable::put_f;

// The power of ten that values from lo to hi need to show in Fw.d fields; a table that takes
// one says so on its scale line.
int table_power(const Frame& f, double lo, double hi, int w, int d) {
  const int power = listing::fixed_power(lo, hi, w, d);
  if (power != 0) {
    std::string l = " (TOUTES LES VALEURS SONT MULTIPLIEES PAR  10 **";
    listing::put_exponent(l, power, 3);
    f.line(l + " )");
  }
  return power;
}

// One point of the point file.
struct Point {
  std::string name = "    ";
  double weight = 0;
  // 0 for a row's overall point and for columns, partial axes and groups; from 1 to NBLACT for a
  // row's partial points. AFMIND tells a row's overall point from its partial ones by this value.
  int group = 0;
  // The squared distance to the origin in the whole space, not only on the kept axes: a squared
  // coordinate divided by it is the share of the point that an axis shows.
  double dist = 0;
  std::vector<double> F;
};

// The point file: direct access, one record per point, addressed by number from 1.
class PointFile {
 public:
  PointFile(RunState& rs, int unit, int nf) : rs_(rs), unit_(unit), nf_(nf) {}
  // The bytes of a record in the order that write() packs and read() unpacks them: name, weight,
  // group, distance, then nf coordinates. With nf = 5 that is 24 + 40 = 64. A field added to one
  // of the three must be added to the others.
  static int record_length(int nf) { return 4 + 8 + 4 + 8 + 8 * nf; }
  void write(long rec, const Point& p) {
    rt::RecordBuilder b;
    b.add_name(p.name);
    b.add_double(p.weight);
    b.add_int(p.group);
    b.add_double(p.dist);
    // The span takes nf_ values whatever the size of p.F, so a point must hold at least that many.
    // Callers size F by NF_GLOBAL for this reason, even where fewer axes were kept.
    b.add_doubles(std::span<const double>(p.F.data(), at(nf_)));
    int st = rs_.units.write_direct(unit_, rec, b.bytes());
    if (st != 0) program::scratch_failure(rs_, unit_, st);
  }
  void read(long rec, Point& p) {
    buf_.assign(at(record_length(nf_)), std::byte{0});
    int st = rs_.units.read_direct(unit_, rec, buf_);
    if (st != 0) program::scratch_failure(rs_, unit_, st);
    rt::RecordCursor c(buf_);
    int32_t g = 0;
    // F gets nf_ values on each read, so a point filled here can be altered and written back to
    // the file without being resized.
    p.F.assign(at(nf_), 0.0);
    c.get_name(p.name);
    c.get_double(p.weight);
    c.get_int(g);
    c.get_double(p.dist);
    c.get_doubles(p.F);
    p.group = g;
  }

 private:
  RunState& rs_;
  int unit_;
  int nf_;
  std::vector<std::byte> buf_;
};

// The state of one run. Columns are held in group order once AFMCAR has run, active groups first.
// Several counts change meaning later: AFMLEC adds the NIND centres of gravity to NI and NI2, a
// step may lower NFAC and NFTOT, and the overall step may lower NF. Code that computes a record
// number must use the values in force after these changes.
struct Afmult {
  explicit Afmult(RunState& rs) : f(rs, PROGRAM_CODE) {}

  Frame f;
  multitable::NameBuilder crenom;
  // Cards.
  int NI = 0, NI2 = 0, NJ = 0, NVQ = 0, NBL = 0, NBL2 = 0, NF = 0, LECIJ = 0, STFI = 0, STFJ = 0;
  int IOUT = 0, IOUG = 0, IOUM = 0, IOUC = 0, IMPFI = 0, IMPFJ = 0, NGR = 0, ICR = 0, IPOIDS = 0,
      METRI = 0;
  // Derived counts.
  int NIACT = 0, NJSUP = 0, NIND = 0, NCMAX = 0, NJACT = 0, NBLACT = 0, NFMAX = 0, NFTOT = 0;
  int NF_GLOBAL = 0;  // NF of PARAM: the point records' length
  int NPMAX = 0;
  int stat_unit = 0, sep_unit = 0, row_unit = 0, point_unit = 0;
  // COFF has NBL + 1 entries: group g, counted from 1, holds positions COFF[g-1] up to but not
  // including COFF[g]. NFAC and NCOL also have NBL + 1, the last for the analysis of all groups
  // together. REPART is in card order, while JORD gives the card column, from 0, at each
  // group-order position.
  std::vector<int> COFF, NFAC, NCOL, TYPGRP, REPART, JORD, MODAL;
  std::vector<std::string> names_row, names;  // row order, group order
  // Column weights in group order: 1 by default, or those read after the weights card. AFMLEC
  // replaces them for indicator columns.
  std::vector<double> METRIQ;
  std::array<std::array<int, 10>, 8> GRREQ{};
  // The number of points behind each of the twelve row-set codes of a plot: entries 0 to 5 count
  // overall points only, entries 6 to 11 the partial points as well.
  std::array<long long, 12> NPSET{};
  // Statistics.
  double W = 0;
  // The even power of two at or above the heaviest active row: the deviations' squares and
  // products are summed with the row weights divided by it (exactly), so that weights of
  // 1e-300 keep their digits, and weights of 1e308 a total; Ws is W so divided.
  int PW = 0;
  double Ws = 0;
  // A row's weight relative to the mean weight of the active rows, w·NIACT/W, taken from the
  // weights divided by 2^PW: exactly 1 for rows all of weight 1. Contributions and the
  // supplementary columns' coordinates are sums of rows in these weights, as the analysis is.
  double relative_weight(double w) const { return std::ldexp(w, -PW) * NIACT / Ws; }
  std::vector<double> mean, SD;
  // Per column, the power of two of its largest magnitude over the active rows: deviations
  // are divided by it (exactly) before they are squared or multiplied, so that columns of
  // values near 1e-200 or 1e+200 neither under- nor overflow.
  std::vector<int> EXPO;
  std::vector<double> extremes_min, extremes_max;  // for the table of means
  // Analyses.
  std::vector<std::array<double, 4>> GRPRES;
  std::vector<double> lambda, m;  // global step's eigenvalues and weights
  double TR = 0;
  int NJ_all = 0;  // all columns, NCOL(NBL+1)
  int NJSUP_all = 0;
  // The largest memory need met so far. It is kept up to date before each check, so that the end
  // of the program can report it when the check fails.
  Words need2;

  std::optional<ScratchFile> stats, sep, rows;
  std::optional<PointFile> points;

  Next run(int& MEMOIR, int& status);
  Next AFMCAR();
  Next read_weights(std::span<char> fmt);
  Next AFMLEC();
  Next AFMSTA();
  void AFMSUP();
  void AFMTAB(int first, int last, bool centres);
  void AFMMOY();
  void AFMMAT(const std::vector<double>& COV);
  Next AFMANA(int& MEMOIR);
  Next step(int IG, int& MEMOIR);
  Next AFMGRO();
  Next AFMCAN();
  void AFMIND();
  void AFMFAC(int& status);
  void AFMECR(long first, long n, long stepr, int unit);
  void AFMGRA();
  void message(std::string_view text) { f.line(text); }
  bool name_point(std::string_view prefix, int n, std::string& name);
  // The lines that note the partial points (groups 1 to NBLACT of each row, rows named
  // idents in their order) named as a row is.
  void note_partial_names(const std::vector<std::string>& idents);
  // The number of axes that the printed tables have room for: 3 on an 80-column listing, 6
  // otherwise, and no more than were kept. The axes beyond it still go to the point file and the
  // factor files.
  int shown() const { return std::min(NF, f.rs.unites.LARGIM == 80 ? 3 : 6); }
};

void Afmult::note_partial_names(const std::vector<std::string>& idents) {
  // A partial point is named by its row's identifier, its last character the group's
  // number: it may bear the name of another row (C001's point of group 2 is C002). The
  // names are built again here, row by row, rather than kept for every point.
  constexpr int SHOWN = 10;
  const std::set<std::string> rows(idents.begin(), idents.end());
  multitable::NameBuilder names;
  std::string name;
  int count = 0;
  for (const std::string& row : idents)
    for (int g = 1; g <= NBLACT; ++g) {
      // Three cases are passed over: a number the builder refuses, a partial point that bears its
      // own row's name (C001 in group 1), and a name that belongs to no row.
      if (!names.build(row, g, name) || name == row || !rows.count(name)) continue;
      // Counting goes on after the tenth note so that the closing line gives the true total.
      if (++count > SHOWN) continue;
      std::string l = " ATTENTION : LE POINT PARTIEL " + name + " (LIGNE " + row + ", GROUPE";
      put_i(l, g, 3);
      l += ") A LE NOM D'UNE LIGNE";
      f.line(l);
    }
  if (count > SHOWN) {
    std::string l = " ATTENTION : EN TOUT";
    put_i(l, count, 8);
    l += " POINTS PARTIELS ONT LE NOM D'UNE LIGNE";
    f.line(l);
  }
}

// Wraps the name builder with a message when n is outside 0 to 99; callers then end the run with
// an error. The card checks keep group numbers within 99, but the number of a partial axis is
// bounded only by the factors its group keeps, so a hundredth axis stops here.
bool Afmult::name_point(std::string_view prefix, int n, std::string& name) {
  if (crenom.build(prefix, n, name)) return true;
  std::string l = " DS LE SSP CRENOM LA VALEUR DE NOMB VAUT :";
  put_i(l, n, 7);
  f.line(l);
  return false;
}

// ---- Cards ---------------------------------------------------------------------------------

Next Afmult::run(int& MEMOIR, int& status) {
  static constexpr std::string_view BANNER[] = {
      " Z E V A N  - 87 - ", "", " ANALYSE FACTORIELLE MULTIPLE SUR DES TABLEAUX",
      " NUMERIQUES, QUALITATIFS OU MIXTES - (AFMULT - 225)", ""};
  if (program::start_program(f, BANNER, status) != Next::Go) return Next::Return;
  stat_unit = f.row_scratch;
  sep_unit = f.factor_scratch;
  DEFUNI(f.rs, "TRAV", "OUVE", row_unit, 3, status);
  if (status != 0) return Next::Return;
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::AFMULT_CARDS.ordinal("PARAM"), v) != 0)
    return Next::Error;
  NI = v.get<"NI">(), NI2 = v.get<"NI2">(), NJ = v.get<"NJ">(), NVQ = v.get<"NVQ">(),
  NBL = v.get<"NBL">(), NBL2 = v.get<"NBL2">(), NF = v.get<"NF">();
  LECIJ = v.get<"LECIJ">(), STFI = v.get<"STFI">(), STFJ = v.get<"STFJ">();
  // 0 stands for the default, a data file of its own. With 2 the data rows come from the same unit
  // as the cards, so the rows must follow the last card read.
  if (LECIJ == 0) LECIJ = 1;
  if (LECIJ == 2) {
    f.data_unit = f.rs.unites.IENTR;
  } else if (LECIJ == 1) {
    DEFUNI(f.rs, "LECT", "OUVE", f.data_unit, 1, status);
    if (status != 0) return Next::Return;
  } else {
    std::string l = " VALEUR DE LECIJ NON PREVUE (0, 1 OU 2) :";
    put_i(l, LECIJ, 5);
    f.line(l);
    return Next::Error;
  }
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", cards::AFMULT_CARDS.ordinal("OPTIONS"), o) != 0)
    return Next::Error;
  IOUT = o.get<"IOUT">(), IOUG = o.get<"IOUG">(), IOUM = o.get<"IOUM">(), IOUC = o.get<"IOUC">(),
  IMPFI = o.get<"IMPFI">(), IMPFJ = o.get<"IMPFJ">(), NGR = o.get<"NGR">();
  ICR = o.get<"ICR">(), IPOIDS = o.get<"IPOIDS">(), METRI = o.get<"METRI">();
  // Counted wide: the difference of two card values may leave the int range (refused below).
  const long long niact = 0LL + NI - NI2;
  // A difference that does not fit an int becomes 0, which the test for NIACT < 1 then refuses.
  NIACT = niact >= INT_MIN && niact <= INT_MAX ? static_cast<int>(niact) : 0;
  // Counts that no table can follow: said plainly rather than carved into nothing.
  if (NI < 1 || NI2 < 0 || NIACT < 1 || NJ < 1 || NBL < 1 || NBL2 < 0 || NBL2 >= NBL || NF < 1 ||
      NVQ < 0 || NVQ > NJ || NBL > 99 || NJ > 99999 || ICR < 0 || ICR > 2) {
    std::string l = " PARAMETRES INCOMPATIBLES NI,NI2,NJ,NVQ,NBL,NBL2,NF,ICR :";
    for (int x : {NI, NI2, NJ, NVQ, NBL, NBL2, NF, ICR}) put_i(l, x, 6);
    return program::refuse(f, {"", l});
  }
  // 0 is allowed and gives every row the weight 1. Otherwise it is a column number from 1, in card
  // order.
  if (IPOIDS < 0 || IPOIDS > NJ) {
    std::string l = " IPOIDS DOIT DESIGNER UNE COLONNE DE 1 A NJ :";
    put_i(l, IPOIDS, 6);
    return program::refuse(f, {"", l});
  }
  // A first need, known from PARAM alone, is checked before the lists sized by NBL and NJ are
  // read. The second one has to wait for AFMCAR, which supplies the group sizes and the number of
  // indicators.
  const Words need1 = Words(19) + Words(4) * NBL + Words(9) * NJ;
  Next next = program::check_memory(f, need1, MEMOIR);
  if (next != Next::Go) {
    need2 = need1;
    return next;
  }
  if ((next = AFMCAR()) != Next::Go) return next;
  // Second need.
  const Words nc(NCMAX), nj(NJ), nb(NBL), nf(NF);
  Words m1 = max(max(nc * (NCMAX + 1) / 2 + nb + 1, Words(NJACT) * NJACT + nj * 2),
                 nj * 3 + nb + nj * NIND) +
             nj * 6 + nb * 3 + 19;
  // Held as long long so that the product with d + 3 below is not formed in int: NJ may reach
  // 99999, whose square is beyond an int.
  const long long d = std::max(NJ, NCMAX);
  Words m2 =
      max(max(nf * 3 * (NBL + 1), Words(d + 3) * d + nj * 2 + Words(0LL + NFMAX + NJ + 3) * NF),
          nc * NCMAX + nj * 3) +
      nj * 7 + nb * 7 + 19;
  Words m3 = 0;
  if (NGR != 0) {
    long long M = 0;
    // Looks for the largest row set asked for. The third digit of a request is a code from 1,
    // hence the - 1, and 0 means no rows. The count is capped at 2^30 below, so that it fits an
    // int.
    for (auto& r : GRREQ)
      if (r[2] != 0) M = std::max(M, NPSET[at(r[2] - 1)]);
    NPMAX = static_cast<int>(std::min<long long>(0LL + NFTOT + NJ + NBL + M, 1 << 30));
    m3 = Words(3) * NPMAX + nf + 1;
  }
  need2 = max(max(m1, m2), m3);
  if ((next = program::check_memory(f, need2, MEMOIR)) != Next::Go) return next;
  // The point file: reopened for direct access.
  int unit = 0;
  DEFUNI(f.rs, "TRAV", "OUVE", unit, 4, status);
  if (status != 0) return Next::Return;
  if (unit != 19) {
    rt::write_free(f.rs.units, rt::CONSOLE_UNIT, {"desynchronisation nulo!"});
    rt::write_free(f.rs.units, rt::CONSOLE_UNIT, {"execution impossible"});
    status = 1;
    return Next::Return;
  }
  {
    // The unit was opened by DEFUNI, so it is closed and opened again under the same name to get
    // direct access. The record length comes from the NF of PARAM and holds for the whole run,
    // even if the overall step keeps fewer axes.
    rt::OpenSpec spec;
    spec.file = f.rs.units.name(unit);
    f.rs.units.close(unit, false);
    spec.status = rt::Status::Unknown;
    spec.form = rt::Form::Direct;
    spec.recl = PointFile::record_length(NF);
    if (f.rs.units.open(unit, spec) != 0) {
      rt::write_free(f.rs.units, rt::CONSOLE_UNIT, {"execution impossible"});
      status = 1;
      return Next::Return;
    }
  }
  point_unit = unit;
  NF_GLOBAL = NF;
  stats.emplace(f.rs, stat_unit);
  sep.emplace(f.rs, sep_unit);
  rows.emplace(f.rs, row_unit);
  points.emplace(f.rs, point_unit, NF);
  // The order matters: AFMSTA needs the scaled weights and group-order rows of AFMLEC, AFMSUP
  // appends to the file that AFMSTA has just written, and AFMANA reads both. The factor files and
  // the plots take their points from the file that AFMANA fills.
  return program::guarded(f, [&] {
    Next n = AFMLEC();
    if (n != Next::Go) return n;
    if ((n = AFMSTA()) != Next::Go) return n;
    if (NJSUP > 0) AFMSUP();
    n = AFMANA(MEMOIR);
    if (n == Next::Go) AFMFAC(status);
    if (n == Next::Go && status != 0) return Next::Return;
    if (n == Next::Go && NGR != 0) AFMGRA();
    return n;
  });
}

Next Afmult::AFMCAR() {
  METRIQ.assign(at(NJ), 1.0);
  NFAC.assign(at(NBL + 1), 0);
  if (program::read_list_card(f, "16I5", FACTEURS_LABEL, cards::AFMULT_CARDS.ordinal("FACTEURS"),
                              NBL, NFAC) != 0)
    return Next::Error;
  // The entry past the groups is the number of axes of the overall analysis, so that step() can
  // index NFAC and NCOL alike for a group and for the whole.
  NFAC[at(NBL)] = NF;
  NFMAX = *std::max_element(NFAC.begin(), NFAC.end());
  for (int g = 0; g < NBL; ++g) {
    if (NFAC[at(g)] < 1) {
      // A group that keeps no factor leaves no partial axis, and nothing to weight it by.
      f.line(" FACTEURS : CHAQUE GROUPE DOIT CONSERVER AU MOINS UN FACTEUR");
      return Next::Error;
    }
  }
  TYPGRP.assign(at(NBL), 0);
  if (program::read_list_card(f, "16I5", TYPES_LABEL, cards::AFMULT_CARDS.ordinal("TYPES"), NBL,
                              TYPGRP) != 0)
    return Next::Error;
  REPART.assign(at(NJ), 0);
  if (program::read_list_card(f, "40I2", REPART_LABEL, cards::AFMULT_CARDS.ordinal("REPART"), NJ,
                              REPART) != 0)
    return Next::Error;
  for (int g = 0; g < NBL; ++g) {
    if (TYPGRP[at(g)] != 1 && TYPGRP[at(g)] != 2) {
      f.line("TYPES DE GROUPES NON CONFORMES");
      return Next::Error;
    }
  }
  NCOL.assign(at(NBL + 1), 0);
  JORD.clear();
  // Builds the group order: columns are gathered group by group and keep their card order inside a
  // group. REPART 2 1 2 1 gives JORD 1 3 0 2 and two columns in each group.
  for (int g = 1; g <= NBL; ++g)
    for (int c = 0; c < NJ; ++c)
      if (REPART[at(c)] == g) {
        JORD.push_back(c);
        ++NCOL[at(g - 1)];
      }
  NCOL[at(NBL)] = NJ;
  const int placed = static_cast<int>(JORD.size());
  {
    std::string l = "NOMBRE TOTAL DE COLONNES :";
    put_i(l, placed, 3);
    f.line(l);
    l = "NOMBRE DE COLONNES PAR GROUPE :";
    const size_t indent = l.size();
    for (int g = 0; g < NBL; ++g) {
      if (g > 0 && g % 10 == 0) {
        f.line(l);
        l = std::string(indent, ' ');
      }
      put_i(l, NCOL[at(g)], 3);
    }
    f.line(l);
  }
  // A column whose REPART is not a group from 1 to NBL was never placed, so the totals differ and
  // the run stops. After this test REPART can index the tables of groups.
  if (placed != NJ) {
    std::string l;
    put_i(l, NJ, 4);
    l += " COLONNES ANNONCEES ;";
    put_i(l, placed, 4);
    l += " COLONNES DECRITES";
    f.line(l);
    return Next::Error;
  }
  NBLACT = NBL - NBL2;
  COFF.assign(at(NBL + 1), 0);
  NJSUP = NIND = NCMAX = 0;
  // Turns the group sizes into offsets: sizes 2 and 3 give COFF 0, 2, 5. The supplementary groups
  // are the last NBL2, so the active columns are exactly the first NJACT positions, which later
  // loops rely on.
  for (int g = 1; g <= NBL; ++g) {
    COFF[at(g)] = COFF[at(g - 1)] + NCOL[at(g - 1)];
    if (g > NBLACT) NJSUP += NCOL[at(g - 1)];
    if (TYPGRP[at(g - 1)] == 2) NIND += NCOL[at(g - 1)];
    NCMAX = std::max(NCMAX, NCOL[at(g - 1)]);
  }
  NJACT = NJ - NJSUP;
  for (auto [text, n] : {std::pair{"NOMBRE DE GROUPES ACTIFS     :", NBLACT},
                         std::pair{"NOMBRE DE COLONNES SUPPLEM.  :", NJSUP},
                         std::pair{"NOMBRE TOTAL D'INDICATRICES :", NIND}}) {
    std::string l = text;
    put_i(l, n, 3);
    f.line(l);
  }
  if (NIND > 0) {
    std::vector<int> modal(at(std::max(NVQ, 1)), 0);
    if (NVQ < 1 || program::read_list_card(f, "40I2", MODAL_LABEL,
                                           cards::AFMULT_CARDS.ordinal("MODAL"), NVQ, modal) != 0) {
      if (NVQ < 1) f.line(" NVQ DOIT DONNER LE NOMBRE DE VARIABLES QUALITATIVES");
      return Next::Error;
    }
    // The blocks of categories must cover the qualitative columns exactly.
    std::vector<int> var_group;
    bool ok = true;
    int k = 0;
    // Walks the columns in card order, skipping those of quantitative groups. Each qualitative
    // variable must take a run of adjacent columns that all belong to one group. A run that is too
    // long, a size below 1 or a variable too many or too few refuses the card.
    for (int c = 0; c < NJ && ok;) {
      const int g = REPART[at(c)];
      if (TYPGRP[at(g - 1)] != 2) {
        ++c;
        continue;
      }
      if (k >= NVQ || modal[at(k)] < 1 || c + modal[at(k)] > NJ) {
        ok = false;
        break;
      }
      for (int j = c; j < c + modal[at(k)]; ++j)
        if (REPART[at(j)] != g) ok = false;
      var_group.push_back(g);
      c += modal[at(k)];
      ++k;
    }
    if (!ok || k != NVQ) {
      f.line(" MODAL : LES BLOCS DE MODALITES NE COUVRENT PAS EXACTEMENT LES COLONNES");
      f.line(" DES GROUPES QUALITATIFS");
      return Next::Error;
    }
    MODAL.clear();
    // Puts the sizes in group order, as the centres of gravity will be. Variables of 3, 2 and 4
    // categories in groups 2, 1 and 2 become 2, 3, 4. AFMIND depends on this order to close each
    // variable's block.
    for (int g = 1; g <= NBL; ++g)
      for (int v = 0; v < NVQ; ++v)
        if (var_group[at(v)] == g) MODAL.push_back(modal[at(v)]);
    f.line("NB DE MODALITES DES VAR.QUAL. REORDONNEES:");
    std::string l;
    for (int v = 0; v < NVQ; ++v) {
      if (v > 0 && v % 30 == 0) {
        f.line(l);
        l.clear();
      } else if (v > 0 && v % 10 == 0) {
        l += ' ';
      }
      put_i(l, MODAL[at(v)], 2);
    }
    f.line(l);
  }
  if (NGR != 0) {
    // Up to eight requests of ten digits are read, and the sign of NGR is ignored here. The unused
    // requests stay at zero and so ask for nothing.
    const int nreq = std::min(std::abs(NGR), 8);
    std::vector<int> buf(at(10 * nreq), 0);
    if (program::read_card(f, {.code = "80I1",
                               .label = GRAPHE_LABEL,
                               .card = cards::AFMULT_CARDS.ordinal("GRAPHE"),
                               .nival = 10 * nreq,
                               .ival = buf}) != 0)
      return Next::Error;
    for (auto& r : GRREQ) r.fill(0);
    for (int r = 0; r < nreq; ++r)
      std::copy(buf.begin() + 10 * r, buf.begin() + 10 * r + 10, GRREQ[at(r)].begin());
    for (int r = 0; r < 8; ++r) {
      const auto& q = GRREQ[at(r)];
      if (q[0] > NF || q[1] > NF || q[2] > 12 || q[3] > 8 || q[2] < 0 || q[3] < 0) {
        std::string l = " PB. DANS LA DEFINITION DU PLAN: ";
        put_i(l, r + 1, 1);
        f.line(l);
        f.line(" VERIFIER AUSSI LES SUIVANTS");
        return Next::Error;
      }
    }
    // NI and NI2 do not yet include the centres of gravity here, so NIND is added by hand. These
    // are the counts that row_set() gives after AFMLEC has enlarged both: for code 6, NIND + NI
    // here is NI there.
    const long long base[6] = {NIACT, NI2, NIND, NI, 0LL + NIND + NI2, 0LL + NIND + NI};
    for (int k = 0; k < 6; ++k) {
      NPSET[at(k)] = base[k];
      NPSET[at(k + 6)] = static_cast<long long>(NBLACT + 1) * base[k];
    }
    f.line("PLANS A REPRESENTER :");
    std::string l;
    int shown_req = 0;
    for (auto& r : GRREQ)
      if (r[0] != 0) ++shown_req;
    for (int r = 0; r < shown_req; ++r) {
      const auto& q = GRREQ[at(r)];
      put_i(l, q[0], 1);
      put_i(l, q[1], 1);
      put_i(l, q[2], 3);
      put_i(l, q[3], 2);
      put_i(l, q[4], 2);
      put_i(l, q[5], 1);
      put_i(l, q[6], 1);
      put_i(l, q[7], 1);
      l += "   ";
      if (r % 4 == 3) {
        f.line(l);
        l.clear();
      }
    }
    if (!l.empty()) f.line(l);
  }
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  names_row.assign(at(NJ), std::string(4, ' '));
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = cards::AFMULT_CARDS.ordinal("LISTE"),
                             .nnames = NJ,
                             .names = names_row,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return Next::Error;
  if (METRI != 0) {
    std::string wfmt(800, ' ');
    std::string wname[1] = {"    "};
    if (program::read_card(f, {.code = "LIST",
                               .label = WEIGHTS_LABEL,
                               .card = cards::AFMULT_CARDS.ordinal("LISTE_POIDS"),
                               .names = wname,
                               .text = std::span<char>(wfmt.data(), wfmt.size())}) != 0)
      return Next::Error;
    if (read_weights(wfmt) != Next::Go) return Next::Error;
  }
  // Only the separate analyses are added; the overall one, last in NFAC, is left out. It is the
  // number of partial axes in the point file, and so sets where the group records begin.
  NFTOT = 0;
  for (int g = 0; g < NBL; ++g) NFTOT += NFAC[at(g)];
  names.assign(at(NJ), "    ");
  for (int k = 0; k < NJ; ++k) {
    names[at(k)] = names_row[at(JORD[at(k)])];
    names[at(k)].resize(4, ' ');
  }
  f.line("REPARTITION DES COLONNES PAR GROUPE :");
  for (int g = 1; g <= NBL; ++g) {
    std::string l = "GROUPE ";
    put_i(l, g, 2);
    l += " - ";
    l += COFF[at(g)] > NJACT ? "SUPPLEMENTAIRE" : "ACTIF";
    f.line(l);
    l = blanks(12);
    for (int k = COFF[at(g - 1)]; k < COFF[at(g)]; ++k) {
      if (k > COFF[at(g - 1)] && (k - COFF[at(g - 1)]) % 12 == 0) {
        f.line(l);
        l = blanks(12);
      }
      l += ' ';
      put_a(l, names[at(k)], 4);
    }
    f.line(l);
  }
  return Next::Go;
}

// The weights of the variables: one record of NJ reals in row order, read with the weights
// card's format from the card input right after that card.
Next Afmult::read_weights(std::span<char> fmt) {
  // The card's format reads its IDEN field as a first real: the weights follow it.
  std::vector<double> rec(at(NJ) + 1, 0.0);
  int iend = 0;
  TABDIS(f.rs, NJ + 1, rec, f.rs.unites.IENTR, fmt, iend);
  if (iend != 0) {
    f.line(" LES POIDS DES VARIABLES MANQUENT APRES LA CARTE LISTE DES POIDS");
    return Next::Error;
  }
  // The first value belongs to the identifier field, so the weight of card column k is at position
  // k + 1 of the record.
  const std::vector<double> w(rec.begin() + 1, rec.end());
  f.line("METRIQUES:");
  std::string l;
  for (int k = 0; k < NJ; ++k) {
    if (k > 0 && k % 8 == 0) {
      f.line(l);
      l.clear();
    }
    l += ' ';
    put_f(l, w[at(k)], 7, 3);
  }
  f.line(l);
  for (int k = 0; k < NJ; ++k) {
    // Written as a negated comparison so that a NaN is refused as well; infinity needs the second
    // test. The weights are moved to group order only once all have passed.
    if (!(w[at(k)] > 0.0) || !std::isfinite(w[at(k)])) {
      f.line(" LES POIDS DES VARIABLES DOIVENT ETRE POSITIFS");
      return Next::Error;
    }
  }
  for (int k = 0; k < NJ; ++k) METRIQ[at(k)] = w[at(JORD[at(k)])];
  return Next::Go;
}

// ---- Data and statistics -------------------------------------------------------------------

Next Afmult::AFMLEC() {
  std::vector<double> raw(at(NJ)), x(at(NJ)), colsum(at(NJ), 0.0);
  std::vector<int> ind;  // group-order positions of the indicator columns
  for (int g = 1; g <= NBL; ++g)
    if (TYPGRP[at(g - 1)] == 2)
      for (int k = COFF[at(g - 1)]; k < COFF[at(g)]; ++k) ind.push_back(k);
  // One line of NJ sums per indicator column. It first gathers the weighted rows of each category
  // and is then divided by the category's weight to give its centre of gravity.
  std::vector<double> CDG(at(NIND) * at(NJ), 0.0);
  W = 0;
  double heaviest = 0.0;
  std::string ident = "    ";
  for (int r = 1; r <= NI; ++r) {
    const bool active = r <= NIACT;
    if (!program::read_row(f, ident, raw, NJ)) {
      std::string l = "FIN DE FICHIER SUR LECIJ; LE DERNIER INDIVIDU LU EST";
      put_a(l, ident, 4);
      l += " DE NO ";
      put_i(l, active ? r : r - NIACT, 4);
      f.line(l);
      return Next::Error;
    }
    // The weight is taken from the row as read, since IPOIDS is a card position, before the values
    // are put in group order. The weight column remains a column of the analysis too.
    const double w = IPOIDS != 0 ? raw[at(IPOIDS - 1)] : 1.0;
    for (int k = 0; k < NJ; ++k) x[at(k)] = raw[at(JORD[at(k)])];
    if (active) {
      // The negated comparison also catches NaN. A weight of zero is accepted: such a row adds
      // nothing to the sums but keeps its place among the active rows.
      if (!(w >= 0.0) || !std::isfinite(w)) {
        std::string l = " POIDS NEGATIF OU INVALIDE DE L'INDIVIDU NO";
        put_i(l, r, 4);
        f.line(l);
        return Next::Error;
      }
      for (int k = 0; k < NJ; ++k) colsum[at(k)] += w * x[at(k)];
      for (size_t mi = 0; mi < ind.size(); ++mi) {
        const int k = ind[mi];
        const double v = x[at(k)];
        // Only active rows are tested. Since their values are 0 or 1, the weighted sum of an
        // indicator column is the total weight of its category, which the divisions below rely on.
        if (v != 0.0 && v != 1.0) {
          std::string l = "INDIVIDU NO";
          put_i(l, r, 4);
          l += " DE NOM ";
          put_a(l, ident, 4);
          f.line(l);
          l = "VARIABLE NO ";
          put_i(l, k + 1, 4);
          l += "DE NOM ";
          put_a(l, names[at(k)], 4);
          l += " VALEUR :";
          put_f(l, v, 10, 4);
          l += " INNATTENDUE  (0 OU 1)";
          f.line(l);
          return Next::Error;
        }
        if (v == 1.0)
          for (int j = 0; j < NJ; ++j) CDG[mi * at(NJ) + at(j)] += w * x[at(j)];
      }
      W += w;
      heaviest = std::max(heaviest, w);
    }
    // Supplementary rows are written as well, after the active ones and with the weight as read.
    // Later passes over the first NIACT records therefore see the active rows alone.
    rows->write(ident, std::span<const double>(&w, 1), x);
  }
  rows_beyond_announced(f.rs, NI, f.data_unit);
  if (NIND > 0) {
    bool empty = false;
    for (size_t mi = 0; mi < ind.size(); ++mi) {
      const int k = ind[mi];
      // An empty category has no centre of gravity and would be a division by zero. All the empty
      // ones are listed before the run stops.
      if (!(colsum[at(k)] > 0.0)) {
        std::string l = "LA VARIABLE QUALITATIVE DE NUMERO ";
        put_i(l, k + 1, 4);
        l += " ET DE NOM ";
        put_a(l, names[at(k)], 4);
        l += " EST DE SOMME NULLE";
        f.line(l);
        empty = true;
      }
    }
    if (empty) return Next::Error;
    METRI = 1;
    for (size_t mi = 0; mi < ind.size(); ++mi) {
      const int k = ind[mi];
      for (int j = 0; j < NJ; ++j) CDG[mi * at(NJ) + at(j)] /= colsum[at(k)];
      // A category's column weighs 1 less the share of the total weight it holds: with 4 out of
      // 10, 0.6. This replaces any weight given by card. W cannot be zero here, as each category
      // has just been shown to have a positive sum.
      METRIQ[at(k)] = 1.0 - colsum[at(k)] / W;
      const double cw = colsum[at(k)];
      rows->write(names[at(k)], std::span<const double>(&cw, 1),
                  std::span<const double>(&CDG[mi * at(NJ)], at(NJ)));
    }
    // The centres were written after the last row, so they now count as supplementary rows and are
    // placed on the axes like them. NIACT does not change, because NI and NI2 grow by the same
    // amount. Any indicator column also forces standardised columns, whatever the ICR card value
    // was.
    NI2 += NIND;
    NI += NIND;
    ICR = 0;
  }
  if (!(W > 0.0)) {
    f.line(" POIDS TOTAL DES INDIVIDUS ACTIFS NUL");
    return Next::Error;
  }
  mean = colsum;
  for (double& v : mean) v /= W;
  PW = numeric::binary_scale(heaviest);
  // An odd power goes up to the next even one, for negative powers too: 3 becomes 4 and -3 becomes
  // -2.
  PW += PW & 1;  // even: the roots of the sums scale exactly too
  return Next::Go;
}

// Makes two passes over the active rows. The first finds the scaled total weight, the means and
// each column's largest magnitude; the second needs all three to sum the scaled squares and
// products.
Next Afmult::AFMSTA() {
  SD.assign(at(NJ), 0.0);
  std::vector<double> cmin = mean, cmax = mean;
  std::vector<double> COV(at(NJACT) * at(NJACT + 1) / 2, 0.0);
  std::vector<double> x(at(NJ)), d(at(NJ)), c(at(NJ));
  double w = 0;
  std::string ident;
  std::vector<double> largest(at(NJ), 0.0);
  // The means again, from the weights divided by 2^PW: a column of values times weights of
  // 1e-300 (the weight column itself) keeps the digits that its sum as read loses.
  std::vector<double> sum(at(NJ), 0.0);
  Ws = 0;
  program::check_io(f.rs, *rows, rows->rewind());
  for (int r = 0; r < NIACT; ++r) {
    program::check_io(f.rs, *rows, rows->read(ident, std::span<double>(&w, 1), x));
    w = std::ldexp(w, -PW);
    Ws += w;
    for (int k = 0; k < NJ; ++k) {
      largest[at(k)] = std::max(largest[at(k)], std::abs(x[at(k)]));
      sum[at(k)] += w * x[at(k)];
    }
  }
  for (int k = 0; k < NJ; ++k) mean[at(k)] = sum[at(k)] / Ws;
  cmin = mean;
  cmax = mean;
  EXPO.assign(at(NJ), 0);
  for (int k = 0; k < NJ; ++k) EXPO[at(k)] = numeric::binary_scale(largest[at(k)]);
  program::check_io(f.rs, *rows, rows->rewind());
  // The products are taken about the mean, or about the origin when ICR is 2. The deviations in SD
  // are about the mean in all three cases.
  for (int j = 0; j < NJ; ++j) c[at(j)] = ICR == 2 ? 0.0 : mean[at(j)];
  for (int r = 0; r < NIACT; ++r) {
    program::check_io(f.rs, *rows, rows->read(ident, std::span<double>(&w, 1), x));
    w = std::ldexp(w, -PW);
    for (int k = 0; k < NJ; ++k) {
      cmin[at(k)] = std::min(cmin[at(k)], x[at(k)]);
      cmax[at(k)] = std::max(cmax[at(k)], x[at(k)]);
      const double e = std::ldexp(x[at(k)] - mean[at(k)], -EXPO[at(k)]);
      SD[at(k)] += w * e * e;
      d[at(k)] = std::ldexp(x[at(k)] - c[at(k)], -EXPO[at(k)]);
    }
    size_t p = 0;
    // COV is a lower triangle packed row by row: the product of columns i and k, with k <= i, is
    // at i(i+1)/2 + k, so that row 2 starts at 3. AFMMAT uses the same formula.
    for (int i = 0; i < NJACT; ++i) {
      const double wi = w * d[at(i)];
      for (int k = 0; k <= i; ++k) COV[p++] += wi * d[at(k)];
    }
  }
  bool zero = false;
  for (int k = 0; k < NJ; ++k) {
    // At this point SD is the root of a weighted sum, not yet divided by the total weight. The
    // loop that turns COV into correlations needs this form, as the weight and the column scales
    // then cancel out.
    SD[at(k)] = std::sqrt(SD[at(k)]);
    // The scaled values lie within 1 in magnitude: a deviation of rounding alone is none.
    // Only standardised columns (correlations) divide by it: with covariances, or about the
    // origin, a constant column adds nothing to its group and is analysed as it is.
    if (ICR == 0 && numeric::rounding_only(SD[at(k)] / std::sqrt(Ws), 1.0)) {
      std::string l = "LA VARIANCE DE LA VARIABLE ";
      put_i(l, k + 1, 3);
      l += " (";
      l += names[at(k)].substr(0, 4);
      l += ") EST NULLE.";
      f.line(l);
      zero = true;
    }
  }
  if (zero) return Next::Error;
  size_t p = 0;
  for (int i = 0; i < NJACT; ++i)
    for (int k = 0; k <= i; ++k, ++p)
      COV[p] = ICR == 0 ? COV[p] / (SD[at(i)] * SD[at(k)])
                        : std::ldexp(COV[p] / Ws, EXPO[at(i)] + EXPO[at(k)]);
  // Becomes the true standard deviation in the data's own units. This must come after the matrix
  // is finished, which used the sum form, and before the tables and AFMSUP, which expect the final
  // one.
  for (int k = 0; k < NJ; ++k) SD[at(k)] = std::ldexp(SD[at(k)] / std::sqrt(Ws), EXPO[at(k)]);
  if (IOUT != 0) AFMTAB(1, NI - NIND, false);
  if (IOUG != 0 && NIND > 0) AFMTAB(NI - NIND + 1, NI, true);
  if (IOUM == 1) {
    extremes_min = cmin;
    extremes_max = cmax;
    AFMMOY();
  }
  if (IOUC == 1) AFMMAT(COV);
  // The order of this file is what step() counts on: the means, the deviations, then one record
  // per active column with its row of the triangle. It is left at its end so that AFMSUP can
  // append.
  program::check_io(f.rs, *stats, stats->write("    ", mean));
  program::check_io(f.rs, *stats, stats->write("    ", SD));
  p = 0;
  for (int i = 0; i < NJACT; ++i) {
    program::check_io(f.rs, *stats,
                      stats->write("    ", std::span<const double>(&COV[p], at(i + 1))));
    p += at(i + 1);
  }
  return Next::Go;
}

void Afmult::AFMSUP() {
  // The matrices of the supplementary groups, in one pass over the active rows: their
  // triangles together hold NCMAX² words at most per group, whatever NI.
  std::vector<size_t> off(at(NBL2 + 1), 0);
  // Each supplementary group has its own packed triangle in T, and off[s-1] is where the s-th
  // begins. A group of 3 columns takes 6 places. Products between two supplementary groups are not
  // formed.
  for (int s = 1; s <= NBL2; ++s) {
    const size_t n = at(NCOL[at(NBLACT + s - 1)]);
    off[at(s)] = off[at(s - 1)] + n * (n + 1) / 2;
  }
  std::vector<double> T(off[at(NBL2)], 0.0), x(at(NJ)), d(at(NJ));
  double w = 0;
  std::string ident;
  program::check_io(f.rs, *rows, rows->rewind());
  for (int r = 0; r < NIACT; ++r) {
    program::check_io(f.rs, *rows, rows->read(ident, std::span<double>(&w, 1), x));
    w = std::ldexp(w, -PW);
    for (int k = NJACT; k < NJ; ++k)
      d[at(k)] = std::ldexp(x[at(k)] - (ICR == 2 ? 0.0 : mean[at(k)]), -EXPO[at(k)]);
    for (int s = 1; s <= NBL2; ++s) {
      const int g = NBLACT + s, c0 = COFF[at(g - 1)], n = NCOL[at(g - 1)];
      size_t p = off[at(s - 1)];
      for (int k = 0; k < n; ++k) {
        const double wk = w * d[at(c0 + k)];
        for (int l = 0; l <= k; ++l) T[p++] += wk * d[at(c0 + l)];
      }
    }
  }
  for (int s = 1; s <= NBL2; ++s) {
    const int g = NBLACT + s, c0 = COFF[at(g - 1)], n = NCOL[at(g - 1)];
    size_t p = off[at(s - 1)];
    for (int k = 0; k < n; ++k) {
      const size_t start = p;
      for (int l = 0; l <= k; ++l, ++p) {
        // SD is already the weighted standard deviation: W SD(k) SD(l) is its sum form (the
        // deviations were summed scaled, and so are the deviations here).
        const int ek = EXPO[at(c0 + k)], el = EXPO[at(c0 + l)];
        // The sums are of scaled deviations, so the final SD is divided by the same power of two
        // before use. For covariances the two powers are put back instead.
        T[p] = ICR == 0
                   ? T[p] / (Ws * std::ldexp(SD[at(c0 + k)], -ek) * std::ldexp(SD[at(c0 + l)], -el))
                   : std::ldexp(T[p] / Ws, ek + el);
      }
      // One record per column, appended after those of the active columns. Column c thus has the
      // record that follows c others past the means and deviations, whether it is active or not,
      // though this record starts at the group's own first column.
      program::check_io(f.rs, *stats,
                        stats->write("    ", std::span<const double>(&T[start], at(k + 1))));
    }
  }
}

// Prints records first to last, counted from 1, of the row file. It is read once to find the
// common scale and once more for each band of columns, so no more than one row is held in memory.
void Afmult::AFMTAB(int first, int last, bool centres) {
  const char CSAUT = f.rs.unites.CSAUT;
  if (centres) {
    f.line(std::string(1, CSAUT) + " TABLEAU DES CENTRES DE GRAVITE");
    std::string u = " ";
    for (int k = 0; k < 14; ++k) u += "*-";
    f.line(u + "*");
  } else {
    f.line(std::string(1, CSAUT) + " TABLEAU DES DONNEES BRUTES ");
    std::string u = " ";
    for (int k = 0; k < 13; ++k) u += "*-";
    f.line(u);
  }
  std::vector<double> x(at(NJ));
  double w = 0;
  std::string ident;
  // A table in other units (1e-8, 1e+150) is shown scaled, as its scale line says.
  double lo = 0.0, hi = 0.0;
  program::check_io(f.rs, *rows, rows->rewind());
  for (int r = 1; r <= last; ++r) {
    program::check_io(f.rs, *rows, rows->read(ident, std::span<double>(&w, 1), x));
    if (r < first) continue;
    // Both bounds start at 0, so the scale is chosen for a range that contains zero.
    for (double v : x) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  const int power = table_power(f, lo, hi, 6, 1);
  f.line("");
  f.line("");
  const int band = f.rs.unites.LARGIM == 80 ? 10 : 20;
  // Wide tables are cut into bands of 10 or 20 columns: 25 columns on a wide listing give bands of
  // 20 and 5. Each band starts again from the first row wanted.
  for (int b0 = 0; b0 < NJ; b0 += band) {
    const int b1 = std::min(NJ, b0 + band);
    program::check_io(f.rs, *rows, rows->rewind());
    for (int r = 1; r < first; ++r) program::check_io(f.rs, *rows, rows->skip());
    const std::string rl = " " + std::string(9, '-') + std::string(at(6 * (b1 - b0)), '-');
    f.line(rl);
    std::string h = "IND/COL !";
    for (int k = b0; k < b1; ++k) {
      h += "  ";
      put_a(h, names[at(k)], 4);
    }
    f.line(h);
    f.line(rl);
    for (int r = first; r <= last; ++r) {
      program::check_io(f.rs, *rows, rows->read(ident, std::span<double>(&w, 1), x));
      std::string l;
      put_a(l, ident, 4);
      l += "    !";
      for (int k = b0; k < b1; ++k) put_f(l, listing::times_power(x[at(k)], power), 6, 1);
      f.line(l);
    }
    f.line(rl);
  }
}

void Afmult::AFMMOY() {
  f.line(std::string(1, f.rs.unites.CSAUT) + "VALEURS CARACTERISTIQUES");
  std::string u;
  for (int k = 0; k < 11; ++k) u += "*-";
  f.line(u + "*");
  double lo = 0.0, hi = 0.0;
  for (int k = 0; k < NJ; ++k) {
    for (double v : {mean[at(k)], SD[at(k)], extremes_min[at(k)], extremes_max[at(k)]}) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // One scale serves the four statistics of both tables, so that active and supplementary columns
  // can be compared directly.
  const int power = table_power(f, lo, hi, 10, 4);
  const auto put = [&](std::string& l, double v) {
    put_f(l, listing::times_power(v, power), 10, 4);
  };
  auto table = [&](std::string_view head, int k0, int k1) {
    f.line(std::string(head) + "    MOYENNE  ECART-TYPE    MINIMUM     MAXIMUM ");
    for (int k = k0; k < k1; ++k) {
      std::string l = blanks(17);
      put_a(l, names[at(k)], 4);
      l += blanks(4);
      put(l, mean[at(k)]);
      l += blanks(5);
      put(l, SD[at(k)]);
      l += blanks(4);
      put(l, extremes_min[at(k)]);
      l += blanks(4);
      put(l, extremes_max[at(k)]);
      f.line(l);
    }
  };
  table("  COLONNE       ", 0, NJACT);
  if (NJSUP > 0) {
    f.line("");
    f.line("");
    f.line("");
    table(" COLONNE SUPPLEMENTAIRE", NJACT, NJ);
  }
}

void Afmult::AFMMAT(const std::vector<double>& COV) {
  f.line("");
  const char* title = ICR == 0   ? "MATRICE DE CORRELATION"
                      : ICR == 1 ? "MATRICE DE COVARIANCE"
                                 : "MATRICE DES PRODUITS SCALAIRES";
  f.line(blanks(20) + title);
  std::string u = blanks(20);
  for (size_t k = 0; k < std::strlen(title) / 2; ++k) u += "*-";
  f.line(u);
  const int band = f.rs.unites.LARGIM == 80 ? 10 : 17;
  auto cov = [&](int i, int j) { return COV[at(i) * at(i + 1) / 2 + at(j)]; };
  for (int b0 = 0; b0 < NJACT; b0 += band) {
    const int b1 = std::min(NJACT, b0 + band);
    f.line("");
    // Only the lower triangle exists, so a band starts at the row of its own first column: with
    // bands of 10, the second begins at row 10, counted from 0, and shows columns 10 to 19.
    for (int i = b0; i < NJACT; ++i) {
      std::string l = " ";
      put_a(l, names[at(i)], 4);
      for (int j = b0; j < b1 && j <= i; ++j) put_f(l, cov(i, j), 7, 2);
      f.line(l);
    }
  }
}

// ---- Analyses ------------------------------------------------------------------------------

Next Afmult::AFMANA(int& MEMOIR) {
  f.page_eject();
  GRPRES.assign(at(NBL), {0, 0, 0, 0});
  NJ_all = NJ;
  NJSUP_all = NJSUP;
  program::check_io(f.rs, *sep, sep->rewind());
  // The groups must come first, supplementary ones included: the last pass, over all columns,
  // divides the column weights by the first eigenvalue that each group has left in GRPRES.
  for (int IG = 1; IG <= NBL + 1; ++IG) {
    Next n = step(IG, MEMOIR);
    if (n != Next::Go) return n;
  }
  Next n = AFMGRO();
  if (n != Next::Go) return n;
  if ((n = AFMCAN()) != Next::Go) return n;
  AFMIND();
  return Next::Go;
}

// One analysis: that of group IG, or of all groups when IG is NBL + 1. A group leaves its
// eigenvalues and axis coefficients on the sep file and a line in GRPRES. The overall analysis
// reads them back, computes the coordinates and writes the point file up to the group records.
Next Afmult::step(int IG, int& MEMOIR) {
  const bool global = IG == NBL + 1;
  if (!global) {
    f.line("");
    f.line("");
    f.line("");
    f.line(" " + f.title);
    std::string l = "ANALYSE DU GROUPE";
    put_i(l, IG, 3);
    f.line(l);
  } else {
    f.line(std::string(1, f.rs.unites.CSAUT) + f.title);
    f.line("ANALYSE DE L ENSEMBLE DES GROUPES .");
  }
  program::check_io(f.rs, *rows, rows->rewind());
  const int nj = NCOL[at(IG - 1)];
  int nf = NFAC[at(IG - 1)];
  // A supplementary group is analysed alone with all its columns active. Its columns are
  // supplementary only in the overall analysis.
  const int njsup = global ? NJSUP_all : 0;
  const int njact = nj - njsup;
  // There cannot be more axes than active columns: a group of 2 columns asked for 5 factors keeps
  // 2, and NFTOT falls by 3. Both must be corrected here, since the partial axes read back and the
  // record numbers after them are counted from NFAC and NFTOT.
  if (njact < nf) {
    const int lowered = std::max(njact, 0);
    std::string l = " NFAC EST PRIS EGAL A :";
    put_i(l, lowered, 2);
    f.line(l);
    if (!global) NFTOT -= nf - lowered;
    nf = lowered;
    NFAC[at(IG - 1)] = nf;
  }
  // The step's tables (the driver's need): too small an array asks for a re-run.
  {
    const long long lda = std::max(NCMAX, njact), ldv = std::max(NFMAX, njact);
    const Words base = Words(19) + Words(3) * NBL + Words(3) * NJ_all;
    const Words a_start = base + Words(4) * NBL + Words(njact) + Words(3) * nj;
    const Words after_a = a_start + Words(lda) * ldv + DIAGON_WORK(njact, nf);
    Words need = max(after_a + Words(3) * nj, after_a + Words(nj) + Words(njact) + Words(nj) * nf +
                                                  Words(NFMAX) * nf + Words(2) * nf + Words(ldv) +
                                                  Words(2) * lda);
    if (global) {
      need = max(need, a_start + Words(6) * nf + Words(NBL));
      need = max(need, a_start + Words(3) * nf * (NBLACT + 1));
      if (NGR != 0) need = max(need, Words(3) * NPMAX + Words(nf) + 1);
    }
    if (need.count() > need2.count()) need2 = need;
    const Next n = program::check_memory(f, need, MEMOIR);
    if (n != Next::Go) return n;
  }
  // AFMCOL: the step's weights, means, deviations and matrix.
  std::vector<double> ms(at(nj)), mu(at(nj)), sd(at(nj));
  const int c0 = global ? 0 : COFF[at(IG - 1)];
  if (!global) {
    f.line("");
    std::string l = " LES ";
    put_i(l, njact, 3);
    l += " COLONNES ACTIVES ETUDIEES SONT :";
    f.line(l);
    l.clear();
    for (int k = 0; k < nj; ++k) {
      if (k > 0 && k % 15 == 0) {
        f.line(l);
        l.clear();
      }
      l += ' ';
      put_a(l, names[at(c0 + k)], 4);
    }
    f.line(l);
  }
  for (int i = 0; i < nj; ++i) {
    ms[at(i)] = METRIQ[at(c0 + i)];
    mu[at(i)] = mean[at(c0 + i)];
    sd[at(i)] = SD[at(c0 + i)];
  }
  // At least 1, so that the arrays are not empty when a group has no column.
  const int lda = std::max(njact, 1);
  std::vector<double> A(at(lda) * at(lda), 0.0);
  program::check_io(f.rs, *stats, stats->rewind());
  program::check_io(f.rs, *stats, stats->skip(2));
  std::vector<double> rec;
  std::string ident;
  // For the first group and for the whole, the triangle's records start at the column wanted.
  // Those of a supplementary group do too, as AFMSUP wrote only its own products, so skipping c0
  // records is enough.
  if (global || c0 == 0 || IG > NBLACT) {
    if (!global) program::check_io(f.rs, *stats, stats->skip(c0));
    for (int i = 0; i < njact; ++i) {
      rec.assign(at(i + 1), 0.0);
      program::check_io(f.rs, *stats, stats->read(ident, rec));
      for (int k = 0; k <= i; ++k) A[at(i) + at(k) * at(lda)] = rec[at(k)];
    }
  } else {
    // The records of a later active group begin at column 0 of the whole matrix, so the group's
    // part is at their end. With c0 = 3, its second column has a record of 5 values, of which
    // positions 3 and 4 are kept.
    program::check_io(f.rs, *stats, stats->skip(c0));
    for (int i = 0; i < njact; ++i) {
      rec.assign(at(c0 + i + 1), 0.0);
      program::check_io(f.rs, *stats, stats->read(ident, rec));
      for (int k = 0; k <= i; ++k) A[at(i) + at(k) * at(lda)] = rec[at(c0 + k)];
    }
  }
  // This weighting balances the groups: the largest inertia that each could give to one axis
  // becomes 1. The division cannot be by zero, as a group whose first eigenvalue is not positive
  // has already stopped the run.
  if (global) {
    for (int g = 1; g <= NBL; ++g)
      for (int c = COFF[at(g - 1)]; c < COFF[at(g)]; ++c) ms[at(c)] *= 1.0 / GRPRES[at(g - 1)][0];
  }
  // AFMDIA.
  for (int i = 0; i < njact; ++i)
    for (int k = 0; k <= i; ++k) A[at(i) + at(k) * at(lda)] *= std::sqrt(ms[at(i)] * ms[at(k)]);
  std::vector<double> val(at(lda)), D(at(lda)), E(at(lda));
  std::vector<int> IW(at(lda));
  // Starts as an error so that a group without columns, for which DIAGON is not called, ends in
  // the message below.
  int ierr = 3;
  double trace = 0;
  if (njact >= 1)
    DIAGON(f.rs, A, val, D, E, IW,
           {.N = njact, .LDA = lda, .NPRT = 40, .NVEC = nf, .IMP = 0, .ITRIV = 0}, ierr, trace);
  if (ierr != 0) {
    std::string l = " PROBLEME DE DIAGONALISATION; KODE =";
    put_i(l, ierr, 3);
    f.line(l);
    return Next::Error;
  }
  double tr = 0, ss = 0;
  // The trace and the sum of squares run over all the eigenvalues, not just those of the kept
  // axes. Rounding may leave a null eigenvalue slightly negative, hence the absolute value.
  for (int i = 0; i < njact; ++i) {
    val[at(i)] = std::abs(val[at(i)]);
    tr += val[at(i)];
    ss += val[at(i)] * val[at(i)];
  }
  auto u = [&](int i, int a) { return A[at(i) + at(a) * at(lda)]; };
  // An axis with no inertia, or a column of weight zero, gives 0 here rather than an infinity that
  // would spread to the coordinates.
  auto inv_sqrt = [](double v) { return v > 0.0 ? 1.0 / std::sqrt(v) : 0.0; };
  if (!global) {
    if (!(val[0] > 0.0)) {
      // The group's columns carry no inertia: nothing can weight them.
      std::string l = " PROBLEME DE DIAGONALISATION; KODE =";
      put_i(l, 3, 3);
      f.line(l);
      return Next::Error;
    }
    // The first eigenvalue, the trace and the sum of the squared eigenvalues. The last place is
    // the group's share of the total inertia, which AFMGRO fills once all groups are known.
    GRPRES[at(IG - 1)] = {val[0], tr, ss, 0.0};
    program::check_io(f.rs, *sep, sep->write("    ", std::span<const double>(val.data(), at(nf))));
    std::vector<double> v(at(nf));
    for (int i = 0; i < njact; ++i) {
      // Coefficients that turn the group's columns into a partial axis of unit variance. They are
      // stored one record per column, after the eigenvalues, and the overall step reads them in
      // that same order.
      for (int a = 0; a < nf; ++a) v[at(a)] = u(i, a) * std::sqrt(ms[at(i)]) * inv_sqrt(val[at(a)]);
      program::check_io(f.rs, *sep, sep->write("    ", v));
    }
    return Next::Go;
  }
  // Global step: the counts of the aids are those of this step from here on.
  NF = nf;
  NJACT = njact;
  NJSUP = njsup;
  TR = tr;
  lambda.assign(val.begin(), val.begin() + nf);
  m = ms;
  // Coordinates of the columns, one line per column. Active columns get theirs directly from the
  // eigenvectors; those of the supplementary columns start at zero and are summed during the pass
  // over the rows.
  std::vector<double> G(at(nj) * at(nf), 0.0);  // G(i, a) at i*nf + a
  for (int i = 0; i < njact; ++i)
    for (int a = 0; a < nf; ++a)
      G[at(i) * at(nf) + at(a)] = std::sqrt(val[at(a)]) * u(i, a) * inv_sqrt(ms[at(i)]);
  // Rows.
  std::vector<double> x(at(nj)), xt(at(nj)), F(at(NF_GLOBAL)), Fp(at(NF_GLOBAL));
  double w = 0;
  long nrec = 0;
  Point pt;
  std::vector<std::string> row_names;  // in their order, for the note of partial names
  for (int r = 0; r < NI; ++r) {
    program::check_io(f.rs, *rows, rows->read(ident, std::span<double>(&w, 1), x));
    for (int i = 0; i < nj; ++i) {
      const double c = ICR == 2 ? 0.0 : mu[at(i)];
      const double s = ICR == 0 ? sd[at(i)] : 1.0;
      xt[at(i)] = (x[at(i)] - c) / s;
    }
    double d = 0;
    std::fill(F.begin(), F.end(), 0.0);
    // Each active group gives the row a partial point, computed from its columns alone and
    // enlarged by NBLACT, so that the row's overall point is the mean of its partial ones. With
    // two groups, partial coordinates 1 and 3 give 2. The squared distance of a partial point is
    // enlarged by NBLACT squared to match.
    for (int g = 1; g <= NBLACT; ++g) {
      double dg = 0;
      std::fill(Fp.begin(), Fp.end(), 0.0);
      for (int i = COFF[at(g - 1)]; i < COFF[at(g)]; ++i) {
        dg += ms[at(i)] * xt[at(i)] * xt[at(i)];
        // Principal coordinates: their weighted squares add up to the eigenvalues.
        const double t = NBLACT * std::sqrt(ms[at(i)]) * xt[at(i)];
        for (int a = 0; a < nf; ++a) Fp[at(a)] += t * u(i, a);
      }
      d += dg;
      for (int a = 0; a < nf; ++a) F[at(a)] += Fp[at(a)] / NBLACT;
      if (!name_point(ident, g, pt.name)) return Next::Error;
      pt.weight = w;
      pt.group = g;
      pt.dist = static_cast<double>(NBLACT) * NBLACT * dg;
      pt.F = Fp;
      // A row takes NBLACT + 1 consecutive records, its partial points and then its overall point.
      // With two active groups the second row has records 4 and 5 for the groups and 6 for the
      // whole. The later tables compute record numbers from this layout.
      points->write(++nrec, pt);
    }
    pt.name = ident;
    row_names.push_back(ident);
    pt.weight = w;
    pt.group = 0;
    pt.dist = d;
    pt.F = F;
    points->write(++nrec, pt);
    if (r < NIACT && NJSUP > 0) {
      // A supplementary column's coordinate is the weighted mean over the active rows of its value
      // times the row's coordinate, divided by the root of the eigenvalue. The floor of 1e-300
      // avoids a division by zero on an axis without inertia.
      for (int i = NJACT; i < nj; ++i)
        for (int a = 0; a < nf; ++a)
          G[at(i) * at(nf) + at(a)] += relative_weight(w) * xt[at(i)] * F[at(a)] /
                                        (NIACT * std::sqrt(std::max(val[at(a)], 1e-300)));
    }
  }
  note_partial_names(row_names);
  // Columns.
  for (int i = 0; i < nj; ++i) {
    pt.name = names[at(i)];
    pt.weight = ms[at(i)];
    pt.group = 0;
    // The squared length of the column as it was analysed: 1 when standardised, the variance when
    // centred, the mean square when taken about the origin. With mean 3 and deviation 4 the last
    // is 9 + 16 = 25.
    pt.dist = ICR == 0   ? 1.0
              : ICR == 1 ? sd[at(i)] * sd[at(i)]
                         : sd[at(i)] * sd[at(i)] + mu[at(i)] * mu[at(i)];
    std::fill(pt.F.begin(), pt.F.end(), 0.0);
    for (int a = 0; a < nf; ++a) pt.F[at(a)] = G[at(i) * at(nf) + at(a)];
    points->write(++nrec, pt);
  }
  // Partial axes.
  program::check_io(f.rs, *sep, sep->rewind());
  for (int g = 1; g <= NBL; ++g) {
    const int n = NFAC[at(g - 1)];
    std::vector<double> lg(at(n)), v(at(n)), PA(at(n) * at(nf), 0.0);
    program::check_io(f.rs, *sep, sep->read(ident, lg));
    for (int k = 0; k < NCOL[at(g - 1)]; ++k) {
      program::check_io(f.rs, *sep, sep->read(ident, v));
      const int c = COFF[at(g - 1)] + k;
      // Combining the columns' coordinates with the coefficients stored by the group's own step
      // gives the correlation of each partial axis with each overall axis. This holds for
      // supplementary groups as well, since their columns now have coordinates.
      for (int b = 0; b < n; ++b)
        for (int a = 0; a < nf; ++a)
          PA[at(b) * at(nf) + at(a)] += v[at(b)] * G[at(c) * at(nf) + at(a)];
    }
    std::string prefix;
    put_i(prefix, g, 2);
    prefix += "00";
    for (int b = 0; b < n; ++b) {
      if (!name_point(prefix, b + 1, pt.name)) return Next::Error;
      // The weight is the axis's eigenvalue relative to the first of its group, so a group's first
      // partial axis weighs 1. This is the same division by the first eigenvalue that its columns
      // received.
      pt.weight = lg[at(b)] / lg[0];
      pt.group = 0;
      pt.dist = 1.0;
      std::fill(pt.F.begin(), pt.F.end(), 0.0);
      for (int a = 0; a < nf; ++a) pt.F[at(a)] = PA[at(b) * at(nf) + at(a)];
      points->write(++nrec, pt);
    }
  }
  return Next::Go;
}

// ---- Aids ----------------------------------------------------------------------------------

namespace {
std::string table_rule(int ns) {
  std::string r = " ----*----*" + std::string(14, '-');
  for (int a = 0; a < ns; ++a) r += "*" + std::string(15, '-');
  return r;
}
std::string table_heading(std::string_view head, int ns) {
  std::string h = blanks(5) + std::string(head);
  for (int a = 1; a <= ns; ++a) {
    put_i(h, a, 3);
    h += "=F  COR  CTR!";
  }
  return h;
}
}  // namespace

// Prints the tables of groups and adds one record per group to the point file. The columns'
// records must already be there, since a group's coordinates are sums over its columns.
Next Afmult::AFMGRO() {
  const int ns = shown();
  f.page_eject();
  f.line("");
  f.line("");
  f.line("");
  f.line(" COORDONNEES ET AIDES A L'INTERPRETATION");
  f.line(blanks(42) + "DES GROUPES ACTIFS");
  f.line("");
  std::vector<double> wg(at(NBL));
  double sigma = 0;
  for (int g = 0; g < NBL; ++g) {
    wg[at(g)] = 1.0 / GRPRES[at(g)][0];
    // Only active groups enter the total, so their shares add up to 1. A supplementary group's
    // share is measured against that same total.
    if (g < NBLACT) sigma += GRPRES[at(g)][1] * wg[at(g)];
  }
  for (int g = 0; g < NBL; ++g) GRPRES[at(g)][3] = GRPRES[at(g)][1] * wg[at(g)] / sigma;
  // The columns come right after the NBLACT + 1 records of each row: with two active groups and 10
  // rows they start at record 31. NI includes the centres of gravity here.
  const long first_col = static_cast<long>(NBLACT + 1) * NI + 1;
  const long first_group = first_col + NJ + NFTOT;
  std::vector<double> S(at(NF)), COR(at(NF)), CTR(at(NF)), sumS(at(NF), 0.0), sumCTR(at(NF), 0.0);
  double sumINR = 0;
  Point pt;
  long rec = first_col;
  // The column record number runs on from one call to the next, so the active groups must be
  // printed before the supplementary ones.
  auto group_table = [&](int g0, int g1, bool active) -> Next {
    f.line(table_rule(ns));
    f.line(table_heading("! GR ! QLT POID  INR!", ns));
    f.line(table_rule(ns));
    for (int g = g0; g < g1; ++g) {
      std::fill(S.begin(), S.end(), 0.0);
      for (int k = 0; k < NCOL[at(g)]; ++k) {
        points->read(rec++, pt);
        // A group's coordinate on an axis is the inertia that its weighted columns have on it.
        // Over the active groups these add up to the axis's eigenvalue, so their contributions add
        // up to 1.
        for (int a = 0; a < NF; ++a) S[at(a)] += pt.weight * pt.F[at(a)] * pt.F[at(a)];
      }
      double qlt = 0;
      // The squared length of the group as a point: the sum of its squared eigenvalues, each first
      // divided by the largest. The quality on an axis is the squared coordinate divided by this.
      const double den = wg[at(g)] * wg[at(g)] * GRPRES[at(g)][2];
      for (int a = 0; a < NF; ++a) {
        COR[at(a)] = den > 0 ? S[at(a)] * S[at(a)] / den : 0.0;
        CTR[at(a)] = lambda[at(a)] > 0 ? S[at(a)] / lambda[at(a)] : 0.0;
        if (a < ns) qlt += COR[at(a)];
      }
      std::string l = blanks(5) + "!GR";
      put_i(l, g + 1, 2);
      l += "!";
      put_i(l, trunc1000(qlt), 4);
      put_i(l, NCOL[at(g)], 4);
      put_i(l, trunc1000(GRPRES[at(g)][3]), 4);
      l += "!";
      for (int a = 0; a < ns; ++a) {
        put_i(l, trunc1000(S[at(a)]), 5);
        put_i(l, trunc1000(COR[at(a)]), 4);
        put_i(l, trunc1000(CTR[at(a)]), 4);
        l += "!";
      }
      f.line(l);
      if (active) {
        for (int a = 0; a < NF; ++a) {
          sumS[at(a)] += S[at(a)];
          sumCTR[at(a)] += CTR[at(a)];
        }
        sumINR += GRPRES[at(g)][3];
      }
      Point gp;
      if (!name_point("GRO ", g + 1, gp.name)) return Next::Error;
      gp.weight = 1.0;
      gp.group = 0;
      gp.dist = den;
      // The record needs NF_GLOBAL coordinates, while S has only the NF axes kept, so the rest is
      // set to zero.
      gp.F.assign(at(NF_GLOBAL), 0.0);
      std::copy(S.begin(), S.end(), gp.F.begin());
      points->write(first_group + g, gp);
    }
    f.line(table_rule(ns));
    return Next::Go;
  };
  if (group_table(0, NBLACT, true) != Next::Go) return Next::Error;
  std::string l = blanks(21);
  put_i(l, trunc1000(sumINR), 4);
  for (int a = 0; a < ns; ++a) {
    l += ' ';
    put_i(l, trunc1000(sumS[at(a)]), 5);
    l += blanks(5);
    put_i(l, trunc1000(sumCTR[at(a)]), 5);
  }
  f.line(l);
  if (NBL2 > 0) {
    f.line("");
    f.line("");
    f.line("");
    f.line(" COORDONNEES ET AIDES A L'INTERPRETATION");
    f.line("DES GROUPES SUPPLEMENTAIRES");
    if (group_table(NBLACT, NBL, false) != Next::Go) return Next::Error;
  }
  return Next::Go;
}

// Compares each group's partial points with the overall points on every axis shown, over the
// active rows only. Their records are the first of the file and are read in sequence.
Next Afmult::AFMCAN() {
  const int ns = shown();
  f.line("");
  f.line("");
  f.line("");
  f.line(" CORRELATIONS ENTRE LES VARIABLES CANONIQUES ET LES VARIABLES GENERALES");
  f.line("");
  f.line("");
  const size_t nb = at(NBLACT + 1);
  std::vector<double> SQ(nb * at(NF), 0.0), C(nb * at(NF), 0.0);
  std::vector<std::vector<double>> Fj(nb);
  Point pt;
  long rec = 0;
  for (int r = 0; r < NIACT; ++r) {
    double w = 0;
    for (size_t j = 0; j < nb; ++j) {
      points->read(++rec, pt);
      Fj[j] = pt.F;
      w = std::ldexp(pt.weight, -PW);  // the correlations are ratios of these sums
    }
    for (size_t j = 0; j < nb; ++j)
      for (int a = 0; a < NF; ++a) {
        SQ[j * at(NF) + at(a)] += w * Fj[j][at(a)] * Fj[j][at(a)];
        // The last point of a row is the overall one, so each group's product is taken with it.
        // The overall point needs only its own squares.
        if (j + 1 < nb) C[j * at(NF) + at(a)] += w * Fj[j][at(a)] * Fj[nb - 1][at(a)];
      }
  }
  std::vector<double> R(at(NF), 0.0);
  for (int a = 0; a < ns; ++a) {
    const double sg = SQ[(nb - 1) * at(NF) + at(a)];
    // An axis without any dispersion of the overall points has no correlations or ratio to show,
    // so the run stops. Only the printed axes are tested.
    if (sg == 0.0) {
      std::string l = " ANOMALIE : INERTIE INTER NULLE SUR L AXE ";
      put_i(l, a + 1, 2);
      f.line(l);
      return Next::Error;
    }
    double tot = 0;
    for (size_t j = 0; j + 1 < nb; ++j) {
      const double s = SQ[j * at(NF) + at(a)];
      if (s != 0.0) C[j * at(NF) + at(a)] /= std::sqrt(s * sg);
      tot += s;
    }
    // The ratio is 1 when the groups' points coincide for each row and falls as they spread. For
    // one row with partial coordinates 1 and 3, and so 2 overall, it is 2 × 4 / (1 + 9) = 0.8.
    R[at(a)] = tot > 0 ? NBLACT * sg / tot : 0.0;
  }
  std::string rl = " -----";
  std::string head = "!    !";
  for (int a = 1; a <= ns; ++a) {
    rl += "*-----";
    put_i(head, a, 2);
    head += "=F !";
  }
  f.line(rl);
  f.line(head);
  f.line(rl);
  for (int g = 0; g < NBLACT; ++g) {
    std::string l = "!GR";
    put_i(l, g + 1, 2);
    l += "!";
    for (int a = 0; a < ns; ++a) {
      l += ' ';
      put_i(l, trunc1000(C[at(g) * at(NF) + at(a)]), 4);
      l += "!";
    }
    f.line(l);
  }
  f.line(rl);
  f.line("");
  f.line("");
  f.line("");
  f.line(" RAPPORT : INERTIE INTER/INERTIE TOTALE");
  f.line("");
  f.line("");
  f.line(rl);
  f.line(head);
  f.line(rl);
  std::string l = "!    !";
  for (int a = 0; a < ns; ++a) {
    l += ' ';
    put_i(l, trunc1000(R[at(a)]), 4);
    l += "!";
  }
  f.line(l);
  f.line(rl);
  return Next::Go;
}

void Afmult::AFMIND() {
  const int ns = shown();
  const long nb = NBLACT + 1;
  std::vector<double> COR(at(NF)), CTR(at(NF)), sum(at(NF));
  Point pt;
  auto title = [&](std::string_view which) {
    f.line(std::string(1, f.rs.unites.CSAUT) + "COORDONNEES ET AIDES A L'INTERPRETATION");
    f.line(blanks(42) + std::string(which));
    f.line("");
    f.line("");
  };
  // In the rounded form, a sum that should be 1 prints as 1000 even if rounding left it at 0.9999,
  // because 0.01 is added before the cut to a whole number. The other form prints the thousandths
  // as they are.
  auto total_line = [&](const std::vector<double>& s, bool floor_form) {
    std::string l = blanks(25);
    for (int a = 0; a < ns; ++a) {
      l += blanks(12);
      put_i(l,
            floor_form ? 1000 * static_cast<long long>(std::trunc(s[at(a)] + 0.01))
                       : trunc1000(s[at(a)]),
            4);
    }
    f.line(l);
  };
  // Prints COR and CTR from the shared vectors, so the caller must have filled them for the same
  // point just before.
  auto axes = [&](std::string& l, const std::vector<double>& F) {
    for (int a = 0; a < ns; ++a) {
      put_i(l, trunc1000(F[at(a)]), 5);
      put_i(l, trunc1000(COR[at(a)]), 4);
      put_i(l, trunc1000(CTR[at(a)]), 4);
      l += "!";
    }
  };
  // Row sets: active rows, supplementary rows, centres of gravity.
  struct RowSet {
    long first, count;
    std::string_view title;
    bool active, centres;
  };
  // The rows lie in this order in the file. NI2 and NI include the centres of gravity by now,
  // hence the subtractions of NIND.
  const RowSet sets[3] = {
      {0, NIACT, "DES INDIVIDUS ACTIFS.", true, false},
      {NIACT, NI2 - NIND, "DES INDIVIDUS SUPPLEMENTAIRES.", false, false},
      {NI - NIND, NIND, "DES CENTRES DE GRAVITE.", false, true},
  };
  for (const RowSet& s : sets) {
    // With IMPFI 0 no table of rows is printed; with 2, the active rows are left out.
    if (IMPFI == 0 || s.count == 0) continue;
    if (IMPFI == 2 && s.active) continue;
    title(s.title);
    f.line(table_rule(ns));
    f.line(table_heading("! IND! QLT POID  INR!", ns));
    f.line(table_rule(ns));
    std::fill(sum.begin(), sum.end(), 0.0);
    std::vector<double> var_sum(at(NF), 0.0);
    int var = 0, in_var = 0;
    for (long r = 0; r < s.count; ++r) {
      for (long j = 0; j < nb; ++j) {
        const long rec = (s.first + r) * nb + j + 1;
        points->read(rec, pt);
        const bool global = pt.group == 0;
        double qlt = 0;
        for (int a = 0; a < NF; ++a) {
          const double f2 = pt.F[at(a)] * pt.F[at(a)];
          COR[at(a)] = pt.dist > 0 ? f2 / pt.dist : 0.0;
          // Contributions are given for overall points only. The relative weights of the active
          // rows add up to NIACT, so the division by it makes the contributions of those rows to
          // an axis add up to 1.
          CTR[at(a)] = global && lambda[at(a)] > 0
                           ? f2 * relative_weight(pt.weight) / (lambda[at(a)] * NIACT)
                           : 0.0;
          if (a < ns) qlt += COR[at(a)];
        }
        double inr = std::ldexp(pt.weight, -PW) * pt.dist / (Ws * TR);
        // Takes back the factor that the step put in a partial point's distance, so that the
        // inertias of a row's partial points add up to that of its overall point.
        if (!global) inr /= static_cast<double>(NBLACT) * NBLACT;
        std::string l;
        if (ICR == 0) {
          l += ' ';
          put_i(l, s.first + r + 1, 3);
          l += ' ';
        } else {
          l += ' ';
          put_i(l, s.first + r + 1, 4);
        }
        l += "!";
        put_a(l, pt.name, 4);
        l += "!";
        put_i(l, trunc1000(qlt), 4);
        put_i(l, program::nint(std::trunc(pt.weight)), 4);
        put_i(l, trunc1000(inr), 4);
        l += "!";
        axes(l, pt.F);
        f.line(l);
        if (global) {
          f.line(table_rule(ns));
          for (int a = 0; a < NF; ++a) {
            if (s.active) sum[at(a)] += CTR[at(a)];
            var_sum[at(a)] += CTR[at(a)];
          }
        }
      }
      if (s.centres && var < static_cast<int>(MODAL.size())) {
        // Counts the centres printed for the current variable and gives its subtotal after its
        // last category: with sizes 2 and 3, after the second and the fifth centre. This works
        // because the centres and MODAL are both in group order.
        if (++in_var == MODAL[at(var)]) {
          total_line(var_sum, false);
          if (var + 1 < NVQ) f.line(table_rule(ns));
          std::fill(var_sum.begin(), var_sum.end(), 0.0);
          in_var = 0;
          ++var;
        }
      }
    }
    if (!s.centres) total_line(sum, true);
  }
  if (IMPFJ == 0) return;
  // Columns and partial axes.
  struct ColSet {
    long first;
    int g0, g1;
    bool axes_set, active;
    std::string_view title;
  };
  const long cols = nb * NI + 1;
  const long axes0 = cols + NJ;
  long axes_sup = axes0;
  // Adds the numbers of axes as the steps left them, not as the card gave them, because only those
  // axes have records.
  for (int g = 0; g < NBLACT; ++g) axes_sup += NFAC[at(g)];
  const ColSet csets[4] = {
      {cols, 0, NBLACT, false, true, "DES COLONNES ACTIVES."},
      {cols + NJACT, NBLACT, NBL, false, false, "DES COLONNES SUPPLEMENTAIRES."},
      {axes0, 0, NBLACT, true, true, "DES AXES PARTIELS ACTIFS."},
      {axes_sup, NBLACT, NBL, true, false, "DES AXES PARTIELS SUPPLEMENTAIRES."},
  };
  for (const ColSet& s : csets) {
    if (s.g0 >= s.g1) continue;
    title(s.title);
    f.line(table_rule(ns));
    f.line(blanks(2) + "GR ! COL! QLT POID  INR!" + table_heading("", ns).substr(5));
    f.line(table_rule(ns));
    std::fill(sum.begin(), sum.end(), 0.0);
    long rec = s.first;
    for (int g = s.g0; g < s.g1; ++g) {
      const int n = s.axes_set ? NFAC[at(g)] : NCOL[at(g)];
      for (int k = 0; k < n; ++k) {
        points->read(rec++, pt);
        double qlt = 0;
        for (int a = 0; a < NF; ++a) {
          const double f2 = pt.F[at(a)] * pt.F[at(a)];
          COR[at(a)] = pt.dist > 0 ? f2 / pt.dist : 0.0;
          CTR[at(a)] = lambda[at(a)] > 0 ? f2 * pt.weight / lambda[at(a)] : 0.0;
          if (a < ns) qlt += COR[at(a)];
          if (s.active) sum[at(a)] += CTR[at(a)];
        }
        const double inr = TR > 0 ? pt.weight * pt.dist / TR : 0.0;
        std::string l = " ";
        put_i(l, g + 1, 3);
        l += " !";
        put_a(l, pt.name, 4);
        l += "!";
        put_i(l, trunc1000(qlt), 4);
        put_i(l, trunc1000(pt.weight), 4);
        put_i(l, trunc1000(inr), 4);
        l += "!";
        axes(l, pt.F);
        f.line(l);
      }
      f.line(table_rule(ns));
    }
    // The active partial axes keep the plain total: a group may have kept only some of its axes,
    // so their contributions can really fall short of 1. For supplementary sets nothing was summed
    // and the line shows zeros.
    total_line(sum, !(s.axes_set && s.active));
  }
}

// ---- Factor files and plots ----------------------------------------------------------------

namespace {
// A set of evenly spaced records of the point file: the k-th, counted from 0, is first + 1 + k *
// step.
struct Range {
  long first = 0, count = 0, step = 1;  // first record - 1
};
}  // namespace

// Codes 1 to 6 choose the overall points of a set of rows, which are the last of each nb records:
// with nb = 3, the active rows give records 3, 6, 9. Codes 7 to 12 choose the same rows with all
// their partial points, record after record. Any other code gives an empty set.
static Range row_set(int code, long nb, long NIACT, long NI, long NI2, long NIND) {
  const long counts[6] = {NIACT, NI2 - NIND, NIND, NI - NIND, NI - NIACT, NI};
  const long starts[6] = {0, nb * NIACT, nb * (NI - NIND), 0, nb * NIACT, 0};
  if (code >= 1 && code <= 6) return {starts[code - 1] + nb - 1, counts[code - 1], nb};
  if (code >= 7 && code <= 12) return {starts[code - 7], nb * counts[code - 7], 1};
  return {0, 0, 1};
}

// The records after the rows lie in the order columns, partial axes, groups, and base is the last
// row record. Each code names one of these blocks, or a run of neighbouring ones. The code for the
// groups works only after AFMGRO has written them.
static Range col_set(int code, long base, long NJ, long NJACT, long NJSUP, long NFTOT, long NBL) {
  switch (code) {
    case 1:
      return {base, NJACT, 1};
    case 2:
      return {base + NJACT, NJSUP, 1};
    case 3:
      return {base + NJ, NFTOT, 1};
    case 4:
      return {base + NJ + NFTOT, NBL, 1};
    case 5:
      return {base, NJ, 1};
    case 6:
      return {base + NJACT, NJSUP + NFTOT, 1};
    case 7:
      return {base, NJ + NFTOT, 1};
    case 8:
      return {base, NJ + NFTOT + NBL, 1};
    default:
      return {0, 0, 1};
  }
}

// Writes the points of a range to a factor file, each with its inertia (weight times squared
// distance), its weight and its first NF coordinates. The extra coordinates that the record may
// hold are not counted.
void Afmult::AFMECR(long first, long n, long stepr, int unit) {
  std::string fmt;
  FMTST7(f.rs, "FACT", fmt);
  Point pt;
  long rec = first + 1;
  for (long k = 0; k < n; ++k, rec += stepr) {
    points->read(rec, pt);
    ECRFAC(f.rs, pt.name, pt.weight * pt.dist, pt.weight, pt.F, NF, unit, fmt);
  }
}

// Writes the rows chosen by STFI to a first file and the columns chosen by STFJ to a second. If
// either is asked for, the first file is opened and closed, even when it receives no points. A
// status other than 0 ends the work at once and is passed back to the caller.
void Afmult::AFMFAC(int& status) {
  if (STFI == 0 && STFJ == 0) return;
  const long nb = NBLACT + 1;
  int u21 = 0;
  DEFUNI(f.rs, "ECRI", "OUVE", u21, 1, status);
  if (status != 0) return;
  if (STFI >= 1 && STFI <= 12) {
    const Range r = row_set(STFI, nb, NIACT, NI, NI2, NIND);
    AFMECR(r.first, r.count, r.step, u21);
  }
  DEFUNI(f.rs, "ECRI", "FERM", u21, 1, status);
  if (status != 0) return;
  if (STFJ >= 1 && STFJ <= 8) {
    int u22 = 0;
    DEFUNI(f.rs, "ECRI", "OUVE", u22, 2, status);
    if (status != 0) return;
    const Range r = col_set(STFJ, nb * NI, NJ, NJACT, NJSUP, NFTOT, NBL);
    AFMECR(r.first, r.count, r.step, u22);
    DEFUNI(f.rs, "ECRI", "FERM", u22, 2, status);
  }
}

void Afmult::AFMGRA() {
  static constexpr const char* ROW_TEXT[7] = {
      "AUCUN", "ACTIFS", "SUPPLEMENTAIRES", "C.D.G.", "ACT. + SUP.", "SUP. + C.D.G.", "LE TOUT"};
  static constexpr const char* COL_TEXT[9] = {
      "AUCUNE",      "ACTIVES",         "SUPPLEMENTAIRES",    "AXES PARTIELS", "GROUPES",
      "ACT. + SUP.", "SUP. + AX.PART.", "ACT.+SUP.+AX.PART.", "LE TOUT"};
  const long nb = NBLACT + 1;
  Point pt;
  for (const auto& q : GRREQ) {
    const int h = q[0], v = q[1];
    // The axes were checked against the card's NF, but the overall step may have kept fewer. A
    // request for an axis that no longer exists is passed over, as is an empty one.
    if (h < 1 || v < 1 || h > NF || v > NF) continue;
    std::vector<double> X, Y;
    std::vector<std::string> labels;
    auto append = [&](const Range& r) {
      long rec = r.first + 1;
      for (long k = 0; k < r.count; ++k, rec += r.step) {
        points->read(rec, pt);
        X.push_back(pt.F[at(h - 1)]);
        Y.push_back(pt.F[at(v - 1)]);
        labels.push_back(pt.name);
      }
    };
    if (q[2] != 0) append(row_set(q[2], nb, NIACT, NI, NI2, NIND));
    if (q[3] != 0) append(col_set(q[3], nb * NI, NJ, NJACT, NJSUP, NFTOT, NBL));
    int NCHAR = q[4], OPT = q[5], NPAGE = q[6];
    // The eighth digit has no argument of its own in the call: it is passed as the sign of NPAGE.
    if (q[7] != 0) NPAGE = -NPAGE;
    const int n = static_cast<int>(X.size());
    if (n < 2) continue;
    std::vector<int> ix(at(n)), iy(at(n));
    PLOTPT(f.rs, n, X, Y, {.h = h, .v = v, .NCHAR = NCHAR, .NPAGE = NPAGE, .OPT = OPT}, ix, iy,
           labels, f.title);
    const int gi = q[2], gj = q[3];
    std::string l = " INDIVIDUS: ";
    // Codes 7 to 12 name the same rows as 1 to 6, so they share the texts; the second field says
    // whether the partial points are drawn too.
    put_a(l, ROW_TEXT[gi > 6 ? gi - 6 : gi], 20);
    l += "  ";
    put_a(l, gi == 0 ? "" : gi <= 6 ? "(MOYENS)" : "(REPR. SUPERPOSEE)", 20);
    f.line(l);
    l = " VARIABLES: ";
    put_a(l, COL_TEXT[gj], 20);
    f.line(l);
  }
}

}  // namespace

// The end of the program runs whatever the outcome, and is given the last memory need computed, so
// that a run stopped for lack of space can state what it requires.
void AFMULT(RunState& rs, int& MEMOIR, int& status) {
  Afmult prog(rs);
  const Next next = prog.run(MEMOIR, status);
  program::end_program(prog.f, next, prog.need2, MEMOIR);
}
