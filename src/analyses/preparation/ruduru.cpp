// RUDURU: the coordinates of a cloud of points with masses transformed column by column
// (weighted centring and reduction, or division or multiplication by the root of the
// weighted mean square), listed and written in the FACT record format.
#include "analyses/preparation/ruduru.h"
#include "cards/program_cards.h"
#include "cards/labels_preparation.h"

#include <algorithm>
#include <cmath>

#include "analyses/preparation/frame.h"
#include "workfiles/fmtstd.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace preparation {

namespace {

constexpr std::string_view TITLE = " TRANSFORMATION D'UN NUAGE DE POINTS MUNIS DE MASSES (RUDURU)";
constexpr cards::Programs PROGRAM = "RUDURU";
constexpr int PROGRAM_CODE = PROGRAM.code();
using cards::labels::ruduru::OPTIONS_LABEL;
using cards::labels::ruduru::PARAM_LABEL;
constexpr int CARD_PARAM = cards::RUDURU_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::RUDURU_CARDS.ordinal("OPTIONS"),
              CARD_LISTE = cards::RUDURU_CARDS.ordinal("LISTE");

using listing::at;

struct Ruduru {
  int NI = 0, NJ = 0, NFSTOC = 0, LECIJ = 0, STIJ = 0, OPT = 0, NOUT = 0;
  // NFSTOC as given, or minus the count implied (TABFAC names a record of fewer)
  int stored = 0;
  std::vector<std::string> names, ids;
  std::vector<double> x;     // points read x NJ, stored by columns
  std::vector<double> mass;  // one per point
  double& at_ij(size_t i, size_t j) { return x[j * at(NI) + i]; }
};

Next read_cards(Frame& f, Ruduru& r, int& status) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  r.NI = v.get<"NI">();
  r.NJ = v.get<"NJ">();
  r.NFSTOC = v.get_or<"NFSTOC">(v.get<"NJ">());
  r.stored = stored_factors(v.get<"NFSTOC">(), r.NFSTOC);
  r.LECIJ = v.get<"LECIJ">();
  r.STIJ = v.get<"STIJ">();
  if (r.NJ < 1) {
    refuse_value(f, "NJ", r.NJ, "(AU MOINS 1)");
    return Next::Error;
  }
  // A record must hold the NJ factors taken.
  if (r.NFSTOC < r.NJ) {
    refuse_value(f, "NFSTOC", r.NFSTOC, "(AU MOINS NJ)");
    return Next::Error;
  }
  const Next opened = open_data_unit(f, r.LECIJ, status);
  if (opened != Next::Go) return opened;
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  r.OPT = o.get<"OPT">();
  r.NOUT = o.get<"NOUT">();
  return Next::Go;
}

// The name of factor k: "F" and its number left-aligned in four characters (asterisks from
// 100 on).
std::string factor_name(int k) {
  std::string n = "F" + rt::int_field(k, k <= 9 ? 1 : 2);
  n.resize(4, ' ');
  return n;
}

// RDLECT: the points, from a data table (OPT 1) or a FACT file.
bool RDLECT(Frame& f, Ruduru& r) {
  const size_t NJ = at(r.NJ);
  std::vector<double> rows;  // point after point while reading
  std::string ident;
  int read = 0;
  if (r.OPT == 1) {
    r.names.assign(NJ, std::string(4, ' '));
    std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
    if (program::read_card(f, {.code = "LIST",
                               .label = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :",
                               .card = CARD_LISTE,
                               .nnames = r.NJ,
                               .names = r.names,
                               .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
      return false;
    for (auto& n : r.names) n.resize(4, ' ');
    std::vector<double> row(NJ);
    for (; read < r.NI; ++read) {
      const Row got = data_row(f, ident, row, r.NJ);
      if (got == Row::Bad) return false;
      if (got == Row::End) break;
      r.ids.push_back(ident);
      r.mass.push_back(1.0);
      rows.insert(rows.end(), row.begin(), row.end());
    }
  } else {
    for (int k = 1; k <= r.NJ; ++k) r.names.push_back(factor_name(k));
    std::string fmt;
    FMTSTD(f.rs, "FACT", fmt);
    std::vector<double> F(at(r.NFSTOC));
    for (; read < r.NI; ++read) {
      double INER = 0.0, POID = 0.0;
      int iend = 0;
      if (!program::read_or_stop(f, [&] {
            TABFAC(f.rs, ident, INER, POID, F, r.NFSTOC, f.data_unit, fmt, iend, r.stored);
          }))
        return false;
      if (iend != 0) break;
      ident.resize(4, ' ');
      r.ids.push_back(ident);
      r.mass.push_back(POID);
      rows.insert(rows.end(), F.begin(), F.begin() + r.NJ);
    }
  }
  if (!take_rows_read(f, read, r.NI, f.data_unit)) return false;
  const size_t NI = at(r.NI);
  r.x.assign(NI * NJ, 0.0);
  for (size_t i = 0; i < NI; ++i)
    for (size_t j = 0; j < NJ; ++j) r.at_ij(i, j) = rows[i * NJ + j];
  return true;
}

// RDTRAN: each column centred and reduced (OPT 1), or divided (OPT 2 and below 1) or
// multiplied (3 and up) by the root of its weighted mean square. A column whose variance or
// mean square is 0 has no scale: it is only centred (OPT 1) or left as it is, with a line
// that says so. false, after its message, for a total mass of 0.
bool RDTRAN(Frame& f, Ruduru& r) {
  const size_t NI = at(r.NI), NJ = at(r.NJ);
  // Only the masses' ratios matter: they are divided by the power of two of the heaviest
  // (exactly), so that masses of 1e-300, or whose total passes the doubles, give the
  // transformation of the masses in units. The points keep their masses as read.
  double heaviest = 0.0;
  for (double m : r.mass)
    if (std::isfinite(m)) heaviest = std::max(heaviest, std::fabs(m));
  const int MW = numeric::binary_scale(heaviest);
  std::vector<double> w(r.mass.size());
  for (size_t i = 0; i < w.size(); ++i) w[i] = std::ldexp(r.mass[i], -MW);
  double P = 0.0;
  for (double m : w) P += m;
  if (P == 0.0 || !std::isfinite(P)) {
    f.line("");
    f.line(" LA MASSE TOTALE DES POINTS EST NULLE - STOP");
    return false;
  }
  // Each column is divided by the power of two of its largest magnitude first (exactly):
  // its mean, root and quotients are those of the column as it is, and a column of values
  // near 1e+-200, or subnormal, keeps them instead of Infinity or 0.
  for (size_t j = 0; j < NJ; ++j) {
    double largest = 0.0;
    for (size_t i = 0; i < NI; ++i) largest = std::max(largest, std::fabs(r.at_ij(i, j)));
    const int e = numeric::binary_scale(largest);
    double mean = 0.0;  // of the scaled values
    if (r.OPT == 1)
      for (size_t i = 0; i < NI; ++i) mean += w[i] * std::ldexp(r.at_ij(i, j), -e) / P;
    double spread = 0.0;
    for (size_t i = 0; i < NI; ++i) {
      const double d = std::ldexp(r.at_ij(i, j), -e) - mean;
      spread += d * d * w[i] / P;
    }
    const double root = std::sqrt(spread);  // of the scaled values
    if (!(root > 0.0)) {
      f.line(" LA COLONNE " + r.names[j] +
             (r.OPT == 1 ? " EST DE VARIANCE NULLE : ELLE EST SEULEMENT CENTREE"
                         : " EST DE CARRE MOYEN NUL : ELLE EST LAISSEE TELLE QUELLE"));
    }
    for (size_t i = 0; i < NI; ++i) {
      double& v = r.at_ij(i, j);
      double scaled = std::ldexp(v, -e);
      if (r.OPT == 1) scaled -= mean;
      if (!(root > 0.0)) {
        v = std::ldexp(scaled, e);
        continue;
      }
      v = r.OPT >= 3 ? std::ldexp(scaled * root, 2 * e) : scaled / root;
    }
  }
  return true;
}

// RDIMPR: the first NOUT points, values and masses scaled.
void RDIMPR(Frame& f, Ruduru& r) {
  const size_t n = at(std::min(r.NOUT, r.NI)), NJ = at(r.NJ);
  double XM = 0.0, PM = 0.0;
  for (size_t i = 0; i < n; ++i) {
    PM = std::max(PM, std::fabs(r.mass[i]));
    for (size_t j = 0; j < NJ; ++j) XM = std::max(XM, std::fabs(r.at_ij(i, j)));
  }
  const int out = f.rs.unites.IIMPR;
  static const rt::Format title =
      rt::Format::parse("(A1,'TABLEAU DES DONNEES TRANSFORMEES PAR L''OPTION',I2,/)");
  // The scale lines, an empty line before each, their power of ten whole.
  const auto note = [&](std::string l, int power) {
    listing::put_exponent(l, power, 3);
    f.rs.units.write_line(out, "");
    f.rs.units.write_line(out, l);
  };
  static const rt::Format heads = rt::Format::parse("(/,/,/,10X,20(2X,A4))");
  static const rt::Format line = rt::Format::parse("(1X,A4,1X,I4,20I6)");
  rt::write_unit(f.rs.units, out, title, {std::string(1, f.rs.unites.CSAUT), r.OPT});
  const int KX = scale_power(XM), KP = scale_power(PM);
  if (KX != 0) note(" LES VALEURS DU TABLEAU SONT MULTILPLIEES PAR  10 **", KX);
  if (KP != 0) note(" LES COEFFICIENTS DE PONDERATION SONT MULTIPLIES PAR  10 **", KP);
  const int size = f.rs.unites.LARGIM == 80 ? 10 : 20;
  const int blocks = (r.NJ - 1) / size + 1;
  std::vector<rt::OutItem> items;
  for (int b = 0; b < blocks; ++b) {
    const size_t j1 = at(b * size), j2 = std::min(j1 + at(size), NJ);
    items.clear();
    for (size_t j = j1; j < j2; ++j) items.emplace_back(r.names[j]);
    rt::write_unit(f.rs.units, out, heads, items);
    for (size_t i = 0; i < n; ++i) {
      items.clear();
      items.emplace_back(r.ids[i]);
      items.emplace_back(scaled(r.mass[i], KP));
      for (size_t j = j1; j < j2; ++j) items.emplace_back(scaled(r.at_ij(i, j), KX));
      rt::write_unit(f.rs.units, out, line, items);
    }
  }
}

// RDECRI: one record per point (a true FACT record, the mass twice, when OPT is not 1),
// then the names written.
void RDECRI(Frame& f, Ruduru& r, int unit) {
  std::string fmt;
  FMTST7(f.rs, "FACT", fmt);
  const size_t NJ = at(r.NJ);
  std::vector<double> v(NJ);
  for (size_t i = 0; i < at(r.NI); ++i) {
    for (size_t j = 0; j < NJ; ++j) v[j] = r.at_ij(i, j);
    if (r.OPT == 1)
      ECRLAF(f.rs, r.ids[i], v, r.NJ, unit, fmt);
    else
      ECRFAC(f.rs, r.ids[i], r.mass[i], r.mass[i], v, r.NJ, unit, fmt);
  }
  int ier = 0;
  DEFUNI(f.rs, "ECRI", "FERM", unit, 1, ier);
  if (ier != 0) return;
  names_written(f, 2, unit, r.NI, r.NJ, r.names);
}

Next run(Frame& f, Ruduru& r, int MEMOIR, int& status, Words& need) {
  Next next = read_cards(f, r, status);
  if (next != Next::Go) return next;
  const Words NI = std::max(r.NI, 0), NJ = r.NJ;
  need = Words(3) * NJ + Words(2) * NI + NI * NJ + Words(r.NFSTOC);
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  if (!RDLECT(f, r)) return Next::Error;
  if (!RDTRAN(f, r)) return Next::Error;
  if (r.NOUT > 0) RDIMPR(f, r);
  return write_output(f, r.STIJ, status, [&](int unit) { RDECRI(f, r, unit); });
}

}  // namespace

}  // namespace preparation

void RUDURU(RunState& rs, int& MEMOIR, int& status) {
  using namespace preparation;
  run_program(rs, PROGRAM_CODE, TITLE, MEMOIR, [&](Frame& f, Words& need) {
    Ruduru r;
    return run(f, r, MEMOIR, status, need);
  });
}
