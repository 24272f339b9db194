// AIDAFC's listings: the summary tables of the factors and the recapitulative tables of one
// axis.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "analyses/aids/aidafc_internal.h"
#include "listing/table.h"
#include "numeric/sorts.h"
#include "state/run_state.h"

using namespace numeric;

namespace aidafc {

using program::put_a;
using program::put_i;

namespace {

// Used below for weights, shares, deviations and contribution totals. Means can be negative, so
// they are rounded with program::nint instead.
long long half(double v) { return program::half_up(v); }

// Indexed by the 0-based part (0 active, 1 supplementary). The texts are padded to 16 characters,
// so text appended after one starts in the same column.
constexpr std::array<std::string_view, 2> KIND_TEXTS = {"PRINCIPAUX      ", "SUPPLEMENTAIRES "};
// Indexed by the part number less one, where part 3 is the whole set. Unlike KIND_TEXTS, it has a
// text for that third case.
constexpr std::array<std::string_view, 3> PART_TEXTS = {"PRINCIPAUX      ", "SUPPLEMENTAIRES ",
                                                        "PRINC. + SUPPL. "};
// Must stay ahead of SIGNED_NOTE and CUMUL_LINE. Those constants are built from it, and objects of
// one source file are initialised in the order they are defined.
const std::string SIX(6, ' ');

// A legend's line that gives a power of ten: text, the power in I2, then after.
std::string with_power(std::string_view text, int power, std::string_view after) {
  std::string l(text);
  put_i(l, power, 2);
  return l.append(after);
}

// The order lines shared by the summary and recapitulative titles.
std::string coordinates_order(int axis) {
  // For axis 3 the line ends in "FACTEUR  3 ( 3#F)": the number is put once in three columns and
  // once in two.
  std::string l = SIX + "ORDRE DECROISSANT DES COORDONNEES ASSOCIEES AU FACTEUR";
  put_i(l, axis, 3);
  l += " (";
  put_i(l, axis, 2);
  l += "#F)";
  return l;
}
std::string contributions_order(int axis) {
  std::string l = SIX + "ORDRE DECROISSANT DES CONTRIBUTIONS SIGNEES ASSOCIEES AU FACTEUR";
  put_i(l, axis, 3);
  return l;
}
std::string extremes_line(int pos, int neg) {
  std::string l = SIX + "ELEMENTS EXTREMES SEULEMENT :";
  put_i(l, pos, 4);
  l += " POSITIFS ET";
  put_i(l, neg, 4);
  l += " NEGATIFS";
  return l;
}
const std::string SIGNED_NOTE = SIX + "(CTR AVEC SIGNE DE F)";
const std::string CUMUL_LINE = SIX + "ELEMENTS DONT LA CONTRIBUTION CUMULEE REPRESENTE";
// A value of 75 gives " 75 POUR 100 DE L'INERTIE". The text has no indent of its own, because some
// callers append it to CUMUL_LINE and others put it on a separate line after SIX.
std::string percent_text(int p) {
  std::string l;
  put_i(l, p, 3);
  return l + " POUR 100 DE L'INERTIE";
}

// What the recapitulative tables of a set (0: I, 1: J) print from: its element counts, the
// first request code of its parts, and whether its elements have identifiers in clear.
struct RecapSet {
  // code0 is the base to which a part number 1..3 is added: rows use request codes 1 to 3, columns
  // 4 to 6. N counts the whole set and N1 its active elements, which come first.
  int N = 0, N1 = 0, code0 = 0;
  bool clear = false;
};
RecapSet recap_set(const Run& run, int set) {
  return {set == 0 ? run.NI : run.NJ, set == 0 ? run.NI1 : run.NJ1, set == 0 ? 0 : 3,
          (set == 0 ? run.unit_NI : run.unit_NJ) != 0};
}

// Whether any part of the set asks for a table of axis k.
bool axis_wanted(aids::RequestFlags& flags, int k, int code0) {
  // Slot 1 of a request says whether the part is printed at all. The other slots select the
  // tables: 2 entry order, 3 coordinates, 4 signed contributions, 5 and 8 the positive and
  // negative extremes, 6 the cumulated percentage, 7 the histogram. The printing loops skip a part
  // whose slot 1 is zero, whatever its other slots hold.
  for (int c = 1; c <= 3; ++c)
    if (flags.at(k, code0 + c, 1) != 0) return true;
  return false;
}

// The elements of part c of the set (1 active, 2 supplementary, 3 all): from first, count.
struct RecapPart {
  int first = 0, count = 0;
};
RecapPart recap_part(const RecapSet& s, int c) {
  // With N = 10 and N1 = 7, part 1 is first 0, count 7; part 2 is first 7, count 3; part 3 is
  // first 0, count 10. A set without supplementary elements gives part 2 a count of 0.
  return {c == 2 ? s.N1 : 0, c == 1 ? s.N1 : c == 2 ? s.N - s.N1 : s.N};
}

// HISFAC: the duzeriram of the coordinates of a part on axis k, on a page of its own, when
// its request asks for it.
void part_histogram(program::Frame& f, aids::RequestFlags& flags, int k, int code, int c, int set,
                    const std::vector<int>& coords, const std::vector<std::string>& idents,
                    const RecapPart& part) {
  // Slot 7 is both the switch and the npage value given to HISFAC. It is copied to a local below,
  // so the request itself keeps its value.
  if (flags.at(k, code, 7) == 0) return;
  f.page_eject();
  int npage = flags.at(k, code, 7);
  // The spans start at the part's first element but run to the end of the set, so for the active
  // part it is part.count that keeps the supplementary elements out.
  aids::HISFAC(f.rs, std::span<const int>(coords).subspan(static_cast<size_t>(part.first)),
               std::span<const std::string>(idents).subspan(static_cast<size_t>(part.first)),
               part.count, k, npage, set == 0 ? "I " : "J ",
               PART_TEXTS[static_cast<size_t>(c - 1)]);
}

// The element lines of the recapitulative tables: rows (or AIDACP's variables) with or
// without identifiers in clear, at a page of 80 columns or a wide one.
listing::RowLayout element_layout(bool rows, bool clear, bool narrow) {
  // Nine widths instead of ten: at 80 columns with identifiers in clear, the inertia is dropped.
  // The line takes 28 characters up to the first value, then 40 of widths and 9 bars, which is 77,
  // or 78 with the leading blank. The values handed to framed_row must be reduced in the same
  // case.
  if (clear && narrow && rows) return {"!", 4, "!", 4, "!", 16, "!", {5, 4, 7, 4, 4, 4, 4, 4, 4}};
  if (clear && narrow) return {"!", 4, "!", 4, "!", 16, "!", {6}};
  // The tests run from the most specific to the least, so from here on a layout with identifiers
  // in clear is a wide one. Moving this test above the narrow ones would give 80-column pages a
  // line of 113 characters.
  if (clear && rows)
    return {"!", 5, "  ! ", 4, "  !    ", 16, "   !", {6, 9, 9, 4, 9, 9, 4, 4, 4, 4}};
  if (clear) return {"!   ", 4, "  !   ", 4, "  !    ", 16, "   !", {9}};
  if (rows && narrow) return {"! ", 4, " ! ", 4, " !", 0, "", {6}};
  if (rows) return {"!   ", 4, "  !  ", 4, "   !", 0, "", {9}};
  if (narrow) return {"!  ", 4, " !  ", 4, " !", 0, "", {7}};
  // Rows and variables share this wide frame: 21 characters, then 10 per column of width 9 and its
  // bar. Ten row values make 121 characters and seven variable values 91, the dash counts used for
  // their rules.
  return {"!   ", 4, "  !  ", 4, "   !", 0, "", {9}};
}

// The columns of one axis that the recapitulative tables of both programs print, element by
// element.
struct AxisColumns {
  // The vectors cover the whole set, not one part, and are indexed from 0. A position inside a
  // part must have the part's first element added before it is used here.
  std::vector<std::string> ident, clear;
  std::vector<int> COORD, CTR, COR, COS, CTA, CORCUMUL, signed_CTR;

  // n elements of zeros and blank identifiers.
  void reset(size_t n) {
    // Sizes the vectors that take() writes by index, so it has to run first. Columns added by
    // derived types are not covered; their owners assign them separately.
    for (auto* v : {&COORD, &CTR, &COR, &COS, &CTA, &CORCUMUL, &signed_CTR}) v->assign(n, 0);
    ident.assign(n, "    ");
    clear.assign(n, std::string(16, ' '));
  }
  // Element e from its aid record, on axis a (from 0).
  void take(size_t e, const AidRecord& r, size_t a) {
    // One axis of the record is kept, and a second call for the same element overwrites the first.
    // The table routines therefore hold one axis at a time and reload for the next.
    ident[e] = r.ident;
    clear[e] = r.clear;
    COORD[e] = r.COORD[a];
    CTR[e] = r.CTR[a];
    COR[e] = r.COR[a];
    COS[e] = r.COS[a];
    CTA[e] = r.CTA[a];
    CORCUMUL[e] = r.CORCUMUL[a];
    signed_CTR[e] = r.signed_CTR[a];
  }
};

// ---------------------------------------------------------------------------------------
// Summary tables.

// The columns of one set, read once from its aid records.
struct SetTables {
  // Holds all axes at once, since a summary table shows several side by side and one reading of
  // the records serves all the entries requested.
  int N = 0, NF = 0;
  std::vector<int> COORD, COR, CTR;  // N x NF, element-major
  std::vector<std::string> ident, clear;
  std::vector<int> POID, INR, QLT;
  std::vector<int> ctr_total[2];  // per axis, active and supplementary
  int inr_total[2] = {0, 0};
  int exp_dev[2] = {0, 0};  // AIDACP's variables: the power of ten of INR, per part

  // Both e and k count from 0, while axes are numbered from 1 in requests and titles, so callers
  // pass axis - 1. With NF = 5, element 2 on axis index 3 is at 2 * 5 + 3 = 13.
  int at(const std::vector<int>& t, int e, int k) const {
    return t[static_cast<size_t>(e) * static_cast<size_t>(NF) + static_cast<size_t>(k)];
  }
};

// IMPFAC: one summary table of a part, in blocks of axes.

void IMPFAC(Run& run, const SetTables& t, std::string_view part_name, int offset, int count,
            bool clear, const std::vector<int>& order, int part, int first, int last, int set) {
  // order holds 1-based positions within the part, ascending by sort key, and is walked from its
  // end to give decreasing order. offset turns a position into an element of the set, and count is
  // the number of entries to print, which may be fewer than the part has.
  program::Frame& f = run.f;
  // AIDACP's variables show their mean and deviation in place of the weight and inertia.
  const bool variables = run.pca && set == 1;
  f.line("");
  if (variables) {
    f.line(with_power(" QLT:QUALITE DE LA REPRESENTATION=SOMME DES COR;MOY:MOYENNE*10**(",
                      run.exp_mean, ");"));
    // The exponent comes from t.exp_dev rather than run.exp_dev because LISAFC may have lowered it
    // for this part. The legend has to state the power the printed E-T values were really scaled
    // by.
    f.line(with_power(" E-T:EC.-TYPE*10**(", t.exp_dev[part], "); #F:COORDONNEES;"));
    f.line(" COR:1000*CONTRIBUTION RELATIVE DU FACTEUR A L'ELEMENT;");
    f.line(" CTR:1000*CONTRIBUTION RELATIVE DE L'ELEMENT AU FACTEUR");
  } else {
    f.line(" QLT:QUALITE DE LA REPRESENTATION=SOMME DES COR;POID:1000*FREQUENCE;");
    f.line(run.pca ? " INR:1000*PART DE L'INERTIE DE L'ELEMENT AU NUAGE TOTAL"
                   : " INR:1000*PART DE L'INERTIE DE  L'ELEMENT AU NUAGE TOTAL");
    f.line("  #F:COORDONNEES;COR:1000*CONTRIBUTION RELATIVE DU FACTEUR A L'ELEMENT;");
    f.line(" CTR:1000*CONTRIBUTION RELATIVE DE L'ELEMENT AU FACTEUR");
  }
  f.line("");
  const bool narrow = f.rs.unites.LARGIM == 80;
  // A line takes 25 characters before the axes and 15 per axis: 3 axes make 70 and fit 80 columns,
  // 7 make 130.
  const int P = narrow ? 3 : 7;
  // The identifier in clear adds 29 characters and is shown in the first block alone, so that
  // block gives up two axes: 25 + 29 + 5 * 15 = 129 wide, or 25 + 29 + 15 = 69 narrow.
  const int first_size = clear ? (narrow ? 1 : 5) : P;
  const int A = last - first + 1;
  // The first block takes first_size axes, and the rest are split into groups of P, rounded up.
  // With 13 axes on a wide page with identifiers in clear, (13 - 5 - 1) / 7 + 2 = 3 blocks, of 5,
  // 7 and 1 axes.
  const int blocks = A <= first_size ? 1 : (A - first_size - 1) / P + 2;
  int from = first;
  for (int b = 0; b < blocks; ++b) {
    const int size = b == 0 ? first_size : P;
    const int to = std::min(last, from + size - 1);
    const bool with_clear = clear && b == 0;
    if (b > 0) f.page_eject();
    std::string rule = " ----*----*";
    if (with_clear) rule += std::string(28, '-') + "*";
    rule += std::string(13, '-');
    // Fourteen dashes match the fields of one axis in the rows below: 5 for the coordinate, 5 for
    // COR and 4 for CTR. A change to one of these widths must be made in the rule, header, dots
    // and totals too.
    for (int k = from; k <= to; ++k) rule += "*" + std::string(14, '-');
    std::string head = "     !";
    head += part_name;
    if (with_clear) head += "!   IDENTIFICATEUR EN CLAIR  ";
    head += variables ? "! QLT  MOY E-T!" : "! QLT POID INR!";
    for (int k = from; k <= to; ++k) {
      put_i(head, k, 3);
      head += "#F  COR CTR!";
    }
    f.line(rule);
    f.line(head);
    f.line(rule);
    for (int i = count; i >= 1; --i) {
      int v = order[static_cast<size_t>(i - 1)];
      // A negative entry marks a break in the list. Its sign is removed to recover the position,
      // and three dotted lines are printed before the element's own line.
      if (v < 0) {
        v = -v;
        std::string dots = with_clear ? "   . !  . !              .             !  .   .    . !"
                                      : "   . !  . !  .   .    . !";
        for (int k = from; k <= to; ++k) dots += "  .    .    . !";
        for (int d = 0; d < 3; ++d) f.line(dots);
      }
      // Positions count from 1 inside the part: with offset 7, position 2 is element 8 of the set.
      // The printed order number stays v, so supplementary elements are numbered from 1 again.
      const int e = offset + v - 1;
      std::string l = " ";
      put_i(l, v, 4);
      l += '!';
      put_a(l, t.ident[static_cast<size_t>(e)], 4);
      l += '!';
      if (with_clear) l += SIX + t.clear[static_cast<size_t>(e)] + SIX + "!";
      put_i(l, t.QLT[static_cast<size_t>(e)], 4);
      put_i(l, t.POID[static_cast<size_t>(e)], 5);
      put_i(l, t.INR[static_cast<size_t>(e)], 4);
      l += '!';
      for (int k = from; k <= to; ++k) {
        put_i(l, t.at(t.COORD, e, k - 1), 5);
        put_i(l, t.at(t.COR, e, k - 1), 5);
        put_i(l, t.at(t.CTR, e, k - 1), 4);
        l += '!';
      }
      f.line(l);
    }
    f.line(rule);
    std::string tot = "     !    !";
    if (with_clear) tot += std::string(28, ' ') + "*";
    tot += std::string(8, ' ');
    // The total stands under INR, in the last 5 of the 13 characters. AIDACP's variables have
    // deviations in that column and no inertia total, so the space is left blank.
    if (variables)
      tot += std::string(5, ' ');
    else
      put_i(tot, t.inr_total[part], 5);
    tot += '!';
    for (int k = from; k <= to; ++k) {
      tot += std::string(8, ' ');
      // Totals cover the whole part, even when the table lists extremes or a cumulated selection.
      // They come from contributions summed before rounding, so they can differ slightly from the
      // sum of the printed CTR values.
      put_i(tot, t.ctr_total[part][static_cast<size_t>(k - 1)], 6);
      tot += '!';
    }
    f.line(tot);
    f.line(rule);
    from = to + 1;
  }
}

}  // namespace

// LISAFC: reads the aid records of a set once and prints its summary tables.
void LISAFC(Run& run, int set, const std::vector<aids::SummaryEntry>& entries) {
  program::Frame& f = run.f;
  const int NF = run.NF;
  const int N = set == 0 ? run.NI : run.NJ;
  const int N1 = set == 0 ? run.NI1 : run.NJ1;
  const int N2 = N - N1;
  const bool has_clear = (set == 0 ? run.unit_NI : run.unit_NJ) != 0;
  // Filled by one pass over the records; the requested tables are then printed from memory.
  SetTables t;
  t.N = N;
  t.NF = NF;
  const size_t cells = static_cast<size_t>(N) * static_cast<size_t>(NF);
  t.COORD.assign(cells, 0);
  t.COR.assign(cells, 0);
  t.CTR.assign(cells, 0);
  t.ident.assign(static_cast<size_t>(N), "    ");
  t.clear.assign(static_cast<size_t>(N), std::string(16, ' '));
  t.POID.assign(static_cast<size_t>(N), 0);
  t.INR.assign(static_cast<size_t>(N), 0);
  t.QLT.assign(static_cast<size_t>(N), 0);
  std::vector<double> ctr_sum[2] = {std::vector<double>(static_cast<size_t>(NF), 0.0),
                                    std::vector<double>(static_cast<size_t>(NF), 0.0)};
  double inr_sum[2] = {0.0, 0.0};
  // IT is inertia per unit of weight, so multiplying by the total weight PT gives the total
  // inertia that the elements' shares are measured against.
  const double T = run.IT * run.PT;
  // Holds elements for AIDACP's variables only. Its being empty is what later skips the scaling of
  // deviations.
  std::vector<double> deviation(run.pca && set == 1 ? static_cast<size_t>(N) : 0, 0.0);
  AidRecord r;
  // Records are read in sequence, one per element, active ones first. The set must therefore stand
  // at its first record on entry, and the rewind at the end restores that for the next reader.
  for (int j = 0; j < N; ++j) {
    run.read_record(set, r);
    const int part = j < N1 ? 0 : 1;
    t.ident[static_cast<size_t>(j)] = r.ident;
    t.clear[static_cast<size_t>(j)] = r.clear;
    for (int k = 0; k < NF; ++k) {
      const size_t c = static_cast<size_t>(j) * static_cast<size_t>(NF) + static_cast<size_t>(k);
      t.COORD[c] = r.COORD[static_cast<size_t>(k)];
      t.CTR[c] = r.CTR[static_cast<size_t>(k)];
      t.COR[c] = r.COR[static_cast<size_t>(k)];
      // Overwritten at each axis, so what remains is the cumulated COR at the last axis, NF. The
      // printed quality thus covers all NF axes, even when a table shows only some of them.
      t.QLT[static_cast<size_t>(j)] = r.CORCUMUL[static_cast<size_t>(k)];
      ctr_sum[part][static_cast<size_t>(k)] += r.CTR_real[static_cast<size_t>(k)];
    }
    if (run.pca && set == 1) {
      // A variable: its mean and standard deviation (kept in the inertia slot), scaled; a
      // mean can be negative, and rounds to the nearest, halves away from zero.
      t.POID[static_cast<size_t>(j)] =
          static_cast<int>(program::nint(std::pow(10.0, run.exp_mean) * r.weight / run.PT));
      // The unscaled deviation is kept aside because its scale depends on the largest value of its
      // part, known only after the last record. The continue leaves the inertia totals of
      // variables at 0.
      deviation[static_cast<size_t>(j)] = r.inertia;
      continue;
    }
    // Share of the total weight in thousandths: a weight of 2.5 in a total of 50 prints as 50.
    // Weight and total are in the same unit, so a weight_shift cancels out.
    t.POID[static_cast<size_t>(j)] = static_cast<int>(half(1000.0 * r.weight / run.PT));
    // A cloud of no inertia gives every element a share of 0.
    const double share = T > 0.0 ? 1000.0 * r.inertia / T : 0.0;
    t.INR[static_cast<size_t>(j)] = static_cast<int>(half(share));
    // The unrounded share is added, so rounding errors of single elements do not build up in the
    // total.
    inr_sum[part] += share;
  }
  if (!deviation.empty()) {
    // The deviations' four columns follow the mean's without a separator: the power of ten
    // of a part's table is lowered until its largest leaves a blank before it.
    for (int part = 0; part < 2; ++part) {
      const auto from = deviation.begin() + (part == 0 ? 0 : N1);
      const auto to = part == 0 ? deviation.begin() + N1 : deviation.end();
      // A part without elements gets a maximum of 0, which keeps max_element from being
      // dereferenced on an empty range and leaves the exponent as it was.
      const double most = from == to ? 0.0 : *std::max_element(from, to);
      int& e = t.exp_dev[part];
      // Starts from the run's common exponent and may only go down. With exponent 2 and a largest
      // deviation of 12.5, 1250 is over 999, so the exponent becomes 1 and 125 is printed. The
      // finiteness test keeps an infinite maximum out of the loop, as lowering the power would not
      // bring it under the limit.
      e = run.exp_dev;
      while (std::isfinite(most) && half(std::pow(10.0, e) * most) > 999) --e;
      for (auto d = from; d != to; ++d)
        t.INR[static_cast<size_t>(d - deviation.begin())] =
            static_cast<int>(half(std::pow(10.0, e) * *d));
    }
  }
  for (int part = 0; part < 2; ++part) {
    t.inr_total[part] = static_cast<int>(half(inr_sum[part]));
    t.ctr_total[part].resize(static_cast<size_t>(NF));
    for (int k = 0; k < NF; ++k)
      t.ctr_total[part][static_cast<size_t>(k)] =
          static_cast<int>(half(ctr_sum[part][static_cast<size_t>(k)]));
  }

  std::vector<int> order(static_cast<size_t>(N) + 1), keys(static_cast<size_t>(N) + 1),
      work(static_cast<size_t>(N) + 1), signs(static_cast<size_t>(N) + 1);
  // The entry is taken by value: its set_code is changed below, and the caller's list must stay as
  // planned.
  for (aids::SummaryEntry entry : entries) {
    f.page_eject();
    // A negative set_code asks for identifiers in clear, honoured only when the set has a unit for
    // them. The sign has to be read before the next line removes it.
    const bool clear = entry.set_code < 0 && has_clear;
    entry.set_code = std::abs(entry.set_code);
    const int part = entry.set_code == 1 ? 0 : 1;
    const int offset = part == 0 ? 0 : N1;
    // Not const, because EXTREM and CUMCTR work on the list together with its count, and IMPFAC
    // then prints that many entries.
    int count = part == 0 ? N1 : N2;
    std::string part_name =
        set == 0 ? (part == 0 ? " I1 " : "ISUP") : (part == 0 ? " J1 " : "JSUP");
    const int axis = entry.axis;
    // Kinds 2 and 4 sort by coordinate, 3 by contribution with the sign of the coordinate, and 5
    // by plain contribution, since cumulating needs the largest first whatever their side. For a
    // coordinate of -120 and a CTR of 85 the keys are -120, -85 and 85.
    auto key_of = [&](int kind, int i) {
      const int e = offset + i;
      const int coord = t.at(t.COORD, e, axis - 1);
      const int ctr = t.at(t.CTR, e, axis - 1);
      if (kind == 2 || kind == 4) return coord;
      if (kind == 3) return coord < 0 ? -ctr : ctr;
      return ctr;
    };
    if (entry.kind <= 1) {
      // Filled backwards because IMPFAC walks the list from its end: for count 3 the list is 3, 2,
      // 1 and prints as 1, 2, 3.
      for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = count - i;
    } else {
      for (int i = 0; i < count; ++i) keys[static_cast<size_t>(i)] = key_of(entry.kind, i);
      // The positions come back in ascending key order, which the backward walk of IMPFAC turns
      // into the decreasing order announced in the title.
      TRIENT(count, keys, order);
      if (entry.kind == 4) {
        aids::EXTREM(order, keys, work, count, entry.count1, entry.count2);
      } else if (entry.kind == 5) {
        // The keys of kind 5 carry no sign, so the coordinates are passed along to tell CUMCTR
        // which side of the axis each element is on.
        for (int i = 0; i < count; ++i)
          signs[static_cast<size_t>(i)] = t.at(t.COORD, offset + i, axis - 1);
        int npos = 0, nneg = 0;
        aids::CUMCTR(order, keys, work, signs, count, entry.count1, npos, nneg);
      }
    }
    std::string title = SIX + "TABLEAU DES FACTEURS";
    put_i(title, entry.first, 3);
    title += " A";
    put_i(title, entry.last, 3);
    title += "   -  ENSEMBLE ";
    title += set == 0 ? " I" : " J";
    title += "    ELEMENTS ";
    title += KIND_TEXTS[static_cast<size_t>(part)];
    f.line(title);
    switch (entry.kind) {
      case 2:
      case 4:
        f.line(coordinates_order(axis));
        break;
      case 3:
      case 5:
        f.line(contributions_order(axis));
        f.line(SIGNED_NOTE);
        break;
      default:
        f.line(SIX + "ORDRE D'ENTREE DES ELEMENTS");
    }
    if (entry.kind == 4) f.line(extremes_line(entry.count1, entry.count2));
    if (entry.kind == 5) {
      // Only the layout differs: AIDACP puts the percentage on a second line, AIDAFC on the same
      // one.
      if (run.pca) {
        f.line(CUMUL_LINE);
        f.line(SIX + percent_text(entry.count1));
      } else {
        f.line(CUMUL_LINE + percent_text(entry.count1));
      }
    }
    IMPFAC(run, t, part_name, offset, count, clear, order, part, entry.first, entry.last, set);
  }
  // Leaves the set at its first record for the next routine that reads it.
  run.rewind(set);
}

// ---------------------------------------------------------------------------------------
// Recapitulative tables.

namespace {

// The values of one axis for the elements of a set.
struct AxisTables : AxisColumns {
  // These do not depend on the axis, but are refilled with the axis columns at each pass over the
  // records. INERT is wider because it is a product of two of the integers.
  std::vector<int> RHO2, POIDS, FREQ;
  std::vector<long long> INERT;
};

// Chooses the order lines of the title and the variant of the legend. The rows themselves are
// chosen and sorted by RECAFC.
enum class Table { Entry, Coordinates, Contributions, Extremes, Cumulated };

// Prints the title, legend and header of one table, and then its rows.
class RecapPrinter {
 public:
  // The narrow table without identifiers in clear has its own frame: 13 characters, then 55 of
  // widths and 10 bars, 78 in all. element_layout's version for that case uses a single width of
  // 6, for AIDACP's rows. The table t is held by reference and must outlive the printer.
  RecapPrinter(Run& run, const AxisTables& t, int offset, int axis, int set, int code, bool clear)
      : run_(run),
        t_(t),
        offset_(offset),
        axis_(axis),
        set_(set),
        code_(code),
        clear_(clear),
        narrow_(run.f.rs.unites.LARGIM == 80),
        layout_(
            narrow_ && !clear
                ? listing::RowLayout{"! ", 4, "! ", 4, "!", 0, "", {5, 5, 7, 5, 8, 5, 5, 5, 5, 5}}
                : element_layout(true, clear, narrow_)) {}

  // The two counts change meaning with the table: numbers of positive and negative elements for
  // Extremes, a percentage in count1 for Cumulated. The other tables ignore them.
  void heading(Table table, int count1 = 0, int count2 = 0) {
    program::Frame& f = run_.f;
    std::string l = SIX + "TABLEAU RECAPITULATIF DU FACTEUR";
    put_i(l, axis_, 3);
    f.line(l);
    f.line(SIX + "ENSEMBLE " + (set_ == 0 ? "I " : "J ") + "    ELEMENTS " +
           std::string(PART_TEXTS[static_cast<size_t>(code_ - 1)]));
    switch (table) {
      case Table::Entry:
        f.line(std::string(31, ' ') + "ORDRE D'ENTREE DES ELEMENTS");
        break;
      case Table::Coordinates:
        f.line(coordinates_order(axis_));
        break;
      case Table::Extremes:
        f.line(coordinates_order(axis_));
        f.line(extremes_line(count1, count2));
        break;
      case Table::Contributions:
        f.line(contributions_order(axis_));
        f.line(SIGNED_NOTE);
        break;
      case Table::Cumulated:
        f.line(contributions_order(axis_));
        f.line(SIGNED_NOTE);
        f.line(CUMUL_LINE);
        f.line(SIX + percent_text(count1));
        break;
    }
    const bool centree = table == Table::Contributions || table == Table::Extremes;
    f.line("");
    f.line(std::string("  #F:COORDONNEES;POIDS:KI(I);RHO2:DISTANCE AU ") +
           (centree ? "CENTREE" : "CENTRE") + " DE GRAVITE;");
    if (table == Table::Entry) {
      f.line(" FREQ:1000*KI(I)/K;INERT:INERTIE;CTA:CONTRIBUTION ABSOLUE DE L'ELEMENT AU ");
      f.line(" FACTEUR;CTR:1000*CONTRIBUTION RELATIVE DE L'ELEMENT AU FACTEUR;");
    } else {
      f.line(" FREQ:1000*KI(I)/K;INERT:INERTIE;CTA:CONTRIBUTION ABSOLUE DE L'ELEMENT");
      f.line(" AU FACTEUR;CTR:1000*CONTRIBUTION RELATIVE DE L'ELEMENT AU FACTEUR;");
    }
    if (table == Table::Extremes) {
      f.line(" COS:1000*COSINUS DE L'ANGLE ENTRE L'ELEMENT ET");
      f.line(" LE FACTEUR;");
    } else {
      f.line(" COS:1000*COSINUS DE L'ANGLE ENTRE L'ELEMENT ET LE FACTEUR;");
    }
    f.line(" COR:1000*CONTRIBUTION RELATIVE DU FACTEUR A L'ELEMENT;");
    f.line(" CORCUMUL:1000*CONTRIBUTION CUMULEE DES COR JUSQU'AU FACTEUR");
    f.line("");
    rule_ = narrow_ ? " " + std::string(78, '-')
                    : " " + std::string(table == Table::Cumulated ? 111 : 121, '-');
    f.line(rule_);
    f.line(header());
    f.line(rule_);
  }

  // The row of the element at position v (1-based) of the part.
  void row(int v) { run_.f.line(format_row(v, false)); }
  void dots() {
    const std::string d = format_row(1, true);
    for (int k = 0; k < 3; ++k) run_.f.line(d);
  }

 private:
  // The four variants follow the same two flags as layout_ and the choice of values in format_row.
  // A column added or removed in one has to be changed in all three.
  std::string header() const {
    std::string nn;
    put_i(nn, axis_, 2);
    if (!narrow_ && !clear_)
      return " !  ORDRE  !   NOM   !   " + nn +
             "#F  !  POIDS  !   RHO2  !   FREQ  !  INERT  !   CTA   !   CTR   !   COS   !   COR   "
             "! CORCUMUL!";
    if (narrow_ && !clear_)
      return " !ORDRE! NOM ! " + nn +
             "#F!POIDS!  RHO2 ! FREQ!  INERT ! CTA ! CTR ! COS ! COR !CUMUL!";
    if (!narrow_)
      return " ! ORDRE !  NOM  !IDENTIFICATEUR EN CLAIR!" + nn +
             "#F  !  POIDS  !   RHO2  !FREQ!  INERT  !   CTA   ! CTR! COS! COR! CUM!";
    return " !ORD.! NOM!IDENTI. EN CLAIR!" + nn + "#F !POID!  RHO2 !FREQ! CTA! CTR! COS! COR! CUM!";
  }

  // A row, or with dotted set a separator row: every field a dot at its right, bars kept.
  std::string format_row(int v, bool dotted) const {
    const size_t e = static_cast<size_t>(offset_ + v - 1);
    // The order is that of the header's columns. Values are widened to long long so that INERT
    // goes in the same array as the int columns.
    const long long values[] = {t_.COORD[e], t_.POIDS[e], t_.RHO2[e], t_.FREQ[e], t_.INERT[e],
                                t_.CTA[e],   t_.CTR[e],   t_.COS[e],  t_.COR[e],  t_.CORCUMUL[e]};
    // The narrow table with identifiers in clear has no room for the inertia.
    const long long without_inertia[] = {values[0], values[1], values[2], values[3], values[5],
                                         values[6], values[7], values[8], values[9]};
    using Values = std::span<const long long>;
    // Nine values go with the nine widths of the narrow layout with identifiers in clear, ten with
    // the other layouts. The span refers to the local arrays, so it must not be kept beyond this
    // call.
    const Values shown = narrow_ && clear_ ? Values(without_inertia) : Values(values);
    return listing::framed_row(layout_, v, t_.ident[e], t_.clear[e], shown, dotted);
  }

  Run& run_;
  const AxisTables& t_;
  int offset_, axis_, set_, code_;
  // narrow_ has to be declared before layout_: members are initialised in declaration order, and
  // the layout is chosen from it.
  bool clear_, narrow_;
  listing::RowLayout layout_;
  std::string rule_;
};

// Sorts the keys of a part; perm receives the positions (1-based) in ascending key order.
void sort_part(const std::vector<int>& source, int offset, int count, std::vector<int>& keys,
               std::vector<int>& perm) {
  // Works on a copy, so the table keeps its element order. Callers also rely on keys coming back
  // sorted alongside perm: keys 5, -2, 9 become -2, 5, 9 with perm 2, 1, 3. The positions are
  // relative to the part.
  keys.assign(source.begin() + offset, source.begin() + offset + count);
  perm.assign(static_cast<size_t>(count), 0);
  TRIENT(count, keys, perm);
}

}  // namespace

// RECAFC: the planned recapitulative tables and duzerirams of one set, axis by axis.
void RECAFC(Run& run, int set, aids::RequestFlags& flags) {
  program::Frame& f = run.f;
  const RecapSet rset = recap_set(run, set);
  const int N = rset.N, code0 = rset.code0;
  const bool clear = rset.clear;
  AxisTables t;
  const size_t n = static_cast<size_t>(N);
  t.reset(n);
  for (auto* v : {&t.RHO2, &t.POIDS, &t.FREQ}) v->assign(n, 0);
  t.INERT.assign(n, 0);
  AidRecord r;
  std::vector<int> keys, perm, keys_b, perm_b;
  // One axis is held in memory at a time, so the records are read again for each axis that is
  // wanted, and the rewind at the end of the pass makes that possible.
  for (int k = 1; k <= run.NF; ++k) {
    if (!axis_wanted(flags, k, code0)) {
      run.rewind(set);
      continue;
    }
    const size_t a = static_cast<size_t>(k - 1);
    for (size_t e = 0; e < n; ++e) {
      run.read_record(set, r);
      t.take(e, r, a);
      t.RHO2[e] = r.RHO2;
      // The printed weight is the one read, so the shift applied to large weights is undone here.
      // FREQ, next, is a ratio to PT, in which the shift cancels.
      t.POIDS[e] = static_cast<int>(half(run.weight_as_read(r.weight)));
      t.FREQ[e] = static_cast<int>(half(1000.0 * r.weight / run.PT));
      // Made from the two rounded columns, so a row's INERT equals its printed RHO2 times its
      // printed FREQ: 1500 and 20 give 30000. The cast comes before the product, which could
      // otherwise overflow an int.
      t.INERT[e] = static_cast<long long>(t.RHO2[e]) * t.FREQ[e];
    }
    for (int c = 1; c <= 3; ++c) {
      const int code = code0 + c;
      if (flags.at(k, code, 1) == 0) continue;
      const RecapPart part = recap_part(rset, c);
      const int offset = part.first, count = part.count;
      RecapPrinter p(run, t, offset, k, set, c, clear);
      // Shared by the signed contributions table and the cumulated one when it needs the whole
      // part. It starts no page itself; that is left to the caller.
      auto contributions = [&] {
        p.heading(Table::Contributions);
        sort_part(t.signed_CTR, offset, count, keys, perm);
        for (int i = count; i >= 1; --i) p.row(perm[static_cast<size_t>(i - 1)]);
      };
      if (flags.at(k, code, 2) != 0) {  // RECENT
        f.page_eject();
        p.heading(Table::Entry);
        for (int v = 1; v <= count; ++v) p.row(v);
      }
      if (flags.at(k, code, 3) != 0) {  // RECCOO
        f.page_eject();
        p.heading(Table::Coordinates);
        sort_part(t.COORD, offset, count, keys, perm);
        for (int i = count; i >= 1; --i) p.row(perm[static_cast<size_t>(i - 1)]);
      }
      if (flags.at(k, code, 4) != 0) {  // RECCTS
        f.page_eject();
        contributions();
      }
      if (flags.at(k, code, 5) != 0) {  // RECEXT
        f.page_eject();
        const int pos = flags.at(k, code, 5), neg = flags.at(k, code, 8);
        p.heading(Table::Extremes, pos, neg);
        sort_part(t.COORD, offset, count, keys, perm);
        // Requests larger than the part are cut to its size, so the loops below stay inside keys
        // and perm.
        const int mp = std::min(pos, count), mn = std::min(neg, count);
        // The sign test keeps a negative or zero coordinate from filling up the positive side.
        // With sorted keys -9, -4, 2, 7 and a request for 3 positive and 1 negative, the rows are
        // 7 and 2, then the dots, then -9.
        for (int i = count; i > count - mp; --i)
          if (keys[static_cast<size_t>(i - 1)] > 0) p.row(perm[static_cast<size_t>(i - 1)]);
        p.dots();
        for (int i = mn; i >= 1; --i)
          if (keys[static_cast<size_t>(i - 1)] < 0) p.row(perm[static_cast<size_t>(i - 1)]);
      }
      if (flags.at(k, code, 6) != 0) {  // RECCUM
        f.page_eject();
        // A reference, so the change to 101 made when the whole part is needed is written into the
        // request flags and remains there after this call.
        int& pct = flags.at(k, code, 6);
        p.heading(Table::Cumulated, pct);
        // Two orders are needed: absolute contributions decide how many elements reach the
        // percentage, signed ones decide how they are listed.
        sort_part(t.CTA, offset, count, keys, perm);
        sort_part(t.signed_CTR, offset, count, keys_b, perm_b);
        // The axis inertia times pct / 100, put in thousandths like CTA, hence the factor 10. For
        // 75 per cent of an axis of inertia 0.2 the threshold is 150.
        const double T = pct * run.VP[a] * 10.0;
        double sum = 0.0;
        int m = 0;
        // Adds contributions from the largest down; m ends as the smallest number of elements
        // reaching the threshold, or as count when the sum never gets there.
        for (int i = count; i >= 1; --i) {
          sum += keys[static_cast<size_t>(i - 1)];
          ++m;
          if (sum >= T) break;
        }
        // Also true for an empty part, where m and count are both 0, so the selection below can
        // assume at least one element is left out.
        if (m >= count) {
          // Every element is needed: the full table of signed contributions follows.
          pct = 101;
          contributions();
        } else {
          int npos = 0, nneg = 0;
          // Splits the m selected elements by side of the axis. One whose signed contribution
          // rounds to 0 counts on neither side.
          for (int i = count; i > count - m; --i) {
            const int e = perm[static_cast<size_t>(i - 1)] - 1 + offset;
            if (t.signed_CTR[static_cast<size_t>(e)] > 0) ++npos;
            if (t.signed_CTR[static_cast<size_t>(e)] < 0) ++nneg;
          }
          // Fills each side up to six elements where there are enough. The index is that of the
          // next largest key: with count 10 and npos 2 it is keys_b[7], the third from the end.
          // Testing npos + nneg against count keeps the two sides from overlapping.
          while (npos < 6 && npos + nneg < count &&
                 keys_b[static_cast<size_t>(count - npos - 1)] > 0)
            ++npos;
          while (nneg < 6 && npos + nneg < count && keys_b[static_cast<size_t>(nneg)] < 0) ++nneg;
          // Positive side from the top of the signed order, largest first. The negative side below
          // runs back to index 0, so the strongest negative contribution comes last.
          for (int i = count; i > count - npos; --i) p.row(perm_b[static_cast<size_t>(i - 1)]);
          if (nneg > 0) {
            p.dots();
            for (int i = nneg; i >= 1; --i) p.row(perm_b[static_cast<size_t>(i - 1)]);
          }
        }
      }
      part_histogram(f, flags, k, code, c, set, t.COORD, t.ident, part);
    }
    run.rewind(set);
  }
}

}  // namespace aidafc

// ---------------------------------------------------------------------------------------
// AIDACP's recapitulative tables: one axis of a set, rows or variables.

namespace aidafc {

namespace {

// The values of one axis for the elements of a set, as AIDACP prints them.
struct PcaAxis : AxisColumns {
  // Rows: POIDS, RHO2, FREQ, INERT; variables: MOY, E-T.
  std::vector<long long> v1, v2, v3, v4;
};

// A dotted line: the separators of an element line kept, one dot in the middle of each
// column.
std::string dotted(const std::string& line) {
  // Works on the finished text, so the bars stay where the element line has them, whatever the
  // layout. Text before the first bar is kept, and a line without bars is returned unchanged.
  std::string d = line;
  const size_t first = d.find('!');
  if (first == std::string::npos) return d;
  size_t start = first + 1;
  while (start < d.size()) {
    size_t bar = d.find('!', start);
    if (bar == std::string::npos) bar = d.size();
    const size_t w = bar - start;
    for (size_t k = 0; k < w; ++k) d[start + k] = ' ';
    // A column of 9 characters gets its dot at index 4, one of 4 characters at index 2. Adjacent
    // bars have nothing between them and get no dot.
    if (w > 0) d[start + w / 2] = '.';
    start = bar + 1;
  }
  return d;
}

// Prints AIDACP's tables in three steps, called in order by RECAPF: legend, column frame, then the
// element lines. It keeps no state between tables and reads the axis values through a reference,
// so one printer serves all the axes of a set.
class PcaPrinter {
 public:
  PcaPrinter(Run& run, const PcaAxis& t, int set, bool clear)
      : run_(run),
        t_(t),
        rows_(set == 0),
        clear_(clear),
        narrow_(run.f.rs.unites.LARGIM == 80),
        layout_(element_layout(rows_, clear, narrow_)) {}

  void legend() const {
    program::Frame& f = run_.f;
    f.line("");
    if (rows_) {
      f.line(
          with_power("  #F:COORDONNEE;POIDS:PONDERATION;RHO2:DISTANCE AU CENTRE DE GRAVITE*10**(",
                     run_.exp_rho, ");"));
      f.line(" FREQ:1000*POIDS/SOMME DES POIDS;INERT:1000*PART D'INERTIE DANS LE NUAGE;");
      f.line(" CTA:1000*CONTRIBUTION ABSOLUE DE L'ELEMENT AU FACTEUR;");
      f.line(" CTR:1000*CONTRIBUTION RELATIVE DE L'ELEMENT AU FACTEUR;");
      f.line(" COS:1000*COSINUS DE L'ANGLE ENTRE L'ELEMENT ET LE FACTEUR;");
      f.line(" COR:1000*CONTRIBUTION RELATIVE DU FACTEUR A L'ELEMENT;");
    } else {
      f.line(with_power("  #F:COORDONNEE;MOY:MOYENNE*10**(", run_.exp_mean, ");"));
      f.line(with_power(" E-T:ECART-TYPE*10**(", run_.exp_dev, ");"));
      f.line(" CTA:1000*CONTRIBUTION ABSOLUE DE L'ELEMENT AU FACTEUR;");
      f.line(" CTR:1000*CONTRIBUTION RELATIVE DE L'ELEMENT AU FACTEUR;");
      f.line(" COR:1000*CONTRIBUTION RELATIVE DU FACTEUR A L'ELEMENT");
    }
    f.line(" CORCUMUL:1000*CONTRIBUTION CUMULEE DES COR JUSQU'AU FACTEUR");
    f.line("");
  }

  // The eight headers cover rows or variables, with or without identifiers in clear, wide or
  // narrow. The same three flags choose the layout and the values of the lines, so the branches
  // must stay in step with element_layout and element().
  void frame(int axis) const {
    std::string nn;
    put_i(nn, axis, 2);
    std::string head;
    int dashes = 0;
    if (rows_ && !clear_ && !narrow_) {
      dashes = 121;
      head = "!  ORDRE  !   NOM   !   " + nn + "#F  !  POIDS  !" +
             "   RHO2  !   FREQ  !  INERT  !   CTA   !" + "   CTR   !   COS   !" +
             "   COR   ! CORCUMUL!";
    } else if (rows_ && !clear_) {
      dashes = 78;
      head = "! ORDRE!  NOM ! " + nn + "#F ! POIDS!" + " RHO2 ! FREQ ! INERT!  CTA !" +
             "  CTR !  COS !" + "  COR !CORCUM!";
    } else if (rows_ && !narrow_) {
      dashes = 113;
      head = "! ORDRE !  NOM  !IDENTIFICATEUR EN CLAIR!" + nn +
             "#F  !  POIDS  !   RHO2  !FREQ!  INERT  !   CTA   !" + " CTR! COS! COR! CUM!";
    } else if (rows_) {
      dashes = 78;
      head = "!ORD.! NOM!IDENTI. EN CLAIR!" + nn + "#F !POID!  RHO2 !FREQ! CTA!" +
             " CTR! COS! COR! CUM!";
    } else if (!clear_ && !narrow_) {
      dashes = 91;
      head = "!  ORDRE  !   NOM   !   " + nn + "#F  !   MOY   !   E-T   !" +
             "   CTA   !   CTR   !   COR   !" + " CORCUMUL!";
    } else if (!clear_) {
      dashes = 72;
      head = "! ORDRE !  NOM  !  " + nn + "#F !  MOY  !  E-T  !" + "  CTA  !  CTR  !  COR  !" +
             " CORCUM!";
    } else if (!narrow_) {
      dashes = 115;
      head = "!  ORDRE  !   NOM   !IDENTIFICATEUR EN CLAIR!   " + nn + "#F  !   MOY   !   E-T   !" +
             "   CTA   !   CTR   !   COR   !" + " CORCUMUL!";
    } else {
      dashes = 78;
      head = "!ORD.! NOM!IDENTI. EN CLAIR! " + nn + "#F !  MOY !  E-T !" + "  CTA !  CTR !  COR !" +
             "CORCUM!";
    }
    const std::string rule = " " + std::string(static_cast<size_t>(dashes), '-');
    run_.f.line(rule);
    run_.f.line(" " + head);
    run_.f.line(rule);
  }

  // The line of element e (0-based in the set) printed at position v.
  std::string element(int e, int v) const {
    const size_t i = static_cast<size_t>(e);
    const long long C = t_.COORD[i], CTA = t_.CTA[i], CTR = t_.CTR[i], COS = t_.COS[i],
                    COR = t_.COR[i], Q = t_.CORCUMUL[i], a = t_.v1[i], b = t_.v2[i], c = t_.v3[i],
                    d = t_.v4[i];
    // v1 to v4 hold the weight, squared distance, frequency and inertia of rows. This version
    // leaves out d, the inertia, to match the nine widths of the narrow layout with identifiers in
    // clear.
    const long long narrow_rows[] = {C, a, b, c, CTA, CTR, COS, COR, Q};
    const long long rows[] = {C, a, b, c, d, CTA, CTR, COS, COR, Q};
    // Variables use just v1 and v2, for the mean and deviation, and have no COS column, so seven
    // values are printed.
    const long long variables[] = {C, a, b, CTA, CTR, COR, Q};
    using Values = std::span<const long long>;
    const Values values = !rows_              ? Values(variables)
                          : narrow_ && clear_ ? Values(narrow_rows)
                                              : Values(rows);
    return listing::framed_row(layout_, v, t_.ident[i], t_.clear[i], values);
  }

  // Walks the list from its last entry to its first; a negated entry follows three dotted
  // lines.
  void elements(const std::vector<int>& list, int count, int first) const {
    // list holds positions from 1 within the part, and first is the part's offset in the set. The
    // backward walk turns an ascending sort into a decreasing listing, as in IMPFAC.
    for (int i = count; i >= 1; --i) {
      int v = list[static_cast<size_t>(i - 1)];
      if (v < 1) {
        v = -v;
        // The dotted line is made from the line of the element that follows it, so both have the
        // same bars.
        const std::string d = dotted(element(first + v - 1, v));
        for (int k = 0; k < 3; ++k) run_.f.line(d);
      }
      run_.f.line(element(first + v - 1, v));
    }
  }

 private:
  Run& run_;
  const PcaAxis& t_;
  // rows_ and narrow_ must stay declared before layout_, whose initialiser reads them.
  bool rows_, clear_, narrow_;
  listing::RowLayout layout_;
};

}  // namespace

// RECAPF: AIDACP's planned recapitulative tables and duzerirams of one set, axis by axis.
void RECAPF(Run& run, int set, aids::RequestFlags& flags) {
  program::Frame& f = run.f;
  const RecapSet rset = recap_set(run, set);
  const int code0 = rset.code0;
  const size_t n = static_cast<size_t>(rset.N);
  PcaAxis t;
  t.reset(n);
  for (auto* v : {&t.v1, &t.v2, &t.v3, &t.v4}) v->assign(n, 0);
  // Total inertia, since IT is per unit of weight. It is the base of the INERT shares of the rows.
  const double TI = run.IT * run.PT;
  AidRecord r;
  std::vector<int> keys(n + 1), list(n + 1), work(n + 1), signs(n + 1);
  // Built once, before anything is loaded: it refers to t, whose vectors already have their size
  // and are refilled in place for each axis.
  const PcaPrinter p(run, t, set, rset.clear);
  for (int k = 1; k <= run.NF; ++k) {
    // No rewind is needed here, because a skipped axis has read no record and the set is still at
    // its start.
    if (!axis_wanted(flags, k, code0)) continue;
    const size_t a = static_cast<size_t>(k - 1);
    for (size_t e = 0; e < n; ++e) {
      run.read_record(set, r);
      t.take(e, r, a);
      if (set == 0) {
        // Inertia is weight times squared distance, so dividing gives the distance back: inertia 6
        // and weight 2 give 3. An element without positive weight has its inertia slot taken as it
        // is, which avoids a division by zero.
        const double d2 = r.weight > 0.0 ? r.inertia / r.weight : r.inertia;
        // Printed in thousandths of the weight as read, with the shift undone. The frequency below
        // divides two values in the same unit and needs no such correction.
        t.v1[e] = half(1000.0 * run.weight_as_read(r.weight));
        t.v2[e] = half(std::pow(10.0, run.exp_rho) * d2);
        t.v3[e] = half(1000.0 * r.weight / run.PT);
        t.v4[e] = half(1000.0 * r.inertia / TI);
      } else {
        // A mean can be negative: the nearest integer, halves away from zero.
        t.v1[e] = program::nint(std::pow(10.0, run.exp_mean) * r.weight / run.PT);
        // Scaled by the run's common exponent, the one the legend states. The lowering per part
        // done by LISAFC does not apply to these tables.
        t.v2[e] = half(std::pow(10.0, run.exp_dev) * r.inertia);
      }
    }
    // All the records have been read by now and the tables print from memory, so the set can be
    // rewound before the parts are handled.
    run.rewind(set);
    for (int c = 1; c <= 3; ++c) {
      const int code = code0 + c;
      if (flags.at(k, code, 1) == 0) continue;
      const RecapPart part = recap_part(rset, c);
      const int first = part.first, total = part.count;
      // The title line carries the CSAUT character in its first column, where the AIDAFC tables
      // call page_eject before their heading. Callers sort and select first, then print the
      // heading, then the table.
      auto heading = [&](std::initializer_list<std::string> order) {
        std::string l(1, f.rs.unites.CSAUT);
        l += "     TABLEAU RECAPITULATIF DU FACTEUR";
        put_i(l, k, 3);
        f.line(l);
        f.line(SIX + "ENSEMBLE " + (set == 0 ? "I " : "J ") + "    ELEMENTS " +
               std::string(PART_TEXTS[static_cast<size_t>(c - 1)]));
        for (const std::string& o : order) f.line(o);
      };
      // Copies the part's slice into keys, so the sort leaves the axis columns in element order.
      // list then holds positions within the part, ascending by key.
      auto sorted = [&](const std::vector<int>& source) {
        for (int i = 0; i < total; ++i)
          keys[static_cast<size_t>(i)] = source[static_cast<size_t>(first + i)];
        TRIENT(total, keys, list);
      };
      auto print = [&](int count) {
        p.legend();
        p.frame(k);
        p.elements(list, count, first);
      };
      if (flags.at(k, code, 2) != 0) {
        // Reversed, because the printer walks the list from its end: three elements are stored as
        // 3, 2, 1 and come out as 1, 2, 3.
        for (int i = 0; i < total; ++i) list[static_cast<size_t>(i)] = total - i;
        heading({SIX + "ORDRE D'ENTREE DES ELEMENTS"});
        print(total);
      }
      if (flags.at(k, code, 3) != 0) {
        sorted(t.COORD);
        heading({coordinates_order(k)});
        print(total);
      }
      if (flags.at(k, code, 4) != 0) {
        sorted(t.signed_CTR);
        heading({contributions_order(k), SIGNED_NOTE});
        print(total);
      }
      if (flags.at(k, code, 5) != 0) {
        sorted(t.COORD);
        // Local copies go to EXTREM, so the request flags cannot be changed by it. The list is
        // then printed over count entries, with negated ones marking the break.
        int count = total, M = flags.at(k, code, 5), K = flags.at(k, code, 8);
        aids::EXTREM(list, keys, work, count, M, K);
        heading({coordinates_order(k), extremes_line(M, K)});
        print(count);
      }
      if (flags.at(k, code, 6) != 0) {
        // Sorted by contribution without its sign, so that the largest are cumulated first on
        // either side of the axis. The coordinates copied next supply the sides.
        sorted(t.CTR);
        for (int i = 0; i < total; ++i)
          signs[static_cast<size_t>(i)] = t.COORD[static_cast<size_t>(first + i)];
        int count = total, npos = 0, nneg = 0;
        const int P = flags.at(k, code, 6);
        aids::CUMCTR(list, keys, work, signs, count, P, npos, nneg);
        // The percentage stands on the same line as the text here, while AIDACP's summary tables
        // put it on the next one.
        heading({contributions_order(k), SIGNED_NOTE, CUMUL_LINE + percent_text(P)});
        print(count);
      }
      // Comes after the tables of the part and depends on slot 7 alone among the table slots, so a
      // part can have its histogram without any table.
      part_histogram(f, flags, k, code, c, set, t.COORD, t.ident, part);
    }
  }
}

}  // namespace aidafc
