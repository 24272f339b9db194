/*
 * Recodes a table of reals question by question: type F questions become 0/1 class indicators,
 * type G questions are centred and reduced, and others are copied. Control runs from run, which
 * checks the parameter cards and the memory, to RC2CAR, which loads the question lists and the
 * whole table, then RC2PLA, which derives class bounds, means and deviations from the active rows
 * and prints the plan. RC2PAS comes last: it recodes and writes one row at a time, then reads back
 * the first rows for the listing. The steps share one Zodar2 object and must run in that order,
 * since recode relies on the statistics RC2PLA leaves there.
 */
#include "analyses/preparation/zodar2.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analyses/preparation/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_preparation.h"
#include "program/frame.h"
#include "workfiles/checked_int.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/need.h"
#include "workfiles/short_file.h"
#include "workfiles/tables.h"
#include "numeric/variance.h"
#include "opener/defuni.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/units.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace numeric;
using namespace workfiles;

namespace {

using program::Next;
using program::write_lines;

constexpr cards::Programs PROGRAM = "ZODAR2";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr std::string_view BANNER = " RECODAGE DE DONNEES HETEROGENES DE TYPE 2 (ZODAR2)";
using cards::labels::zodar2::PARAM_LABEL;
using cards::labels::zodar2::RECOD_LABEL;
constexpr std::string_view FCODE_LABEL = "FCODE (NUMEROS DES QUESTIONS DE TYPE F) :";
constexpr std::string_view CLASSES_LABEL =
    "CLASSES (NOMBRE DE CLASSES POUR LES NVF QUESTIONS DE TYPE F) :";
constexpr std::string_view GCODE_LABEL = "GCODE (NUMEROS DES NVG QUESTIONS DE TYPE G) :";
constexpr std::string_view COPIE_LABEL = "COPIE (NUMEROS DES NVREST QUESTIONS A RECOPIER) :";
constexpr std::string_view LISTE_IN_LABEL = "LISTE (LECTURE DU TABLEAU D'ENTREE - A,F) :";
constexpr std::string_view LISTE_OUT_LABEL = "LISTE (ECRITURE DU TABLEAU RECODE - A,F OU A,I) :";
// Ordinals are looked up by name at compile time. Two cards are read under the code LIST, one for
// the input format and one for the output format, so each needs its own ordinal.
constexpr int CARD_PARAM = cards::ZODAR2_CARDS.ordinal("PARAM"),
              CARD_RECOD = cards::ZODAR2_CARDS.ordinal("RECOD"),
              CARD_FCODE = cards::ZODAR2_CARDS.ordinal("FCODE"),
              CARD_CLASSES = cards::ZODAR2_CARDS.ordinal("CLASSES"),
              CARD_GCODE = cards::ZODAR2_CARDS.ordinal("GCODE"),
              CARD_COPIE = cards::ZODAR2_CARDS.ordinal("COPIE"),
              CARD_LISTE_IN = cards::ZODAR2_CARDS.ordinal("LISTE"),
              CARD_LISTE_OUT = cards::ZODAR2_CARDS.ordinal("LISTE_SORTIE");

using listing::at;

// State of one run. Question numbers are kept from 1 as punched on the cards, while rows and
// output places count from 0, so an index taken from a card list needs one subtracted before it
// reaches a vector.
struct Zodar2 {
  explicit Zodar2(program::Frame& frame) : f(frame) {}

  program::Frame& f;
  // The NI1 active rows come first in the table and the NI2 supplementary rows follow. NI starts
  // as their announced sum and becomes the number of rows read, after which NI2 is worked out
  // again.
  int NI1 = 0, NI2 = 0, NI = 0, NQ = 0, NJ = 0, MAXMOD = 0, LECIJ = 0, STIJ = 0;
  int NVF = 0, NVG = 0, NVREST = 0;
  int out_unit = 0;
  Words NEED;
  // The entries of classes go with those of fq by position: classes[k] is the number of classes of
  // question fq[k]. The order within each list is also the order of the output variables.
  std::vector<int> fq, classes, gq, copy;  // FCODE, CLASSES, GCODE, COPIE
  std::vector<std::string> names;
  std::string ident;                        // the rows' identifiers, four characters each
  std::vector<double> table;                // NI x NQ, row by row as read
  // Filled by RC2PLA in the order of fq, as mean and sd are in the order of gq; recode pairs them
  // by position, so no entry may be skipped.
  std::vector<std::vector<double>> bounds;  // per type F question, CLASSES+1 bounds
  std::vector<double> mean, sd;             // per type G question

  double x(int i, int q) const { return table[at(i) * at(NQ) + at(q - 1)]; }
  // The view points into ident, so it holds only while ident is left unchanged. Each identifier
  // takes exactly four characters, which RC2CAR ensures by padding.
  std::string_view id_of(int i) const { return std::string_view(ident).substr(at(i) * 4, 4); }
  Next run(int& MEMOIR, int& status);
  Next RC2CAR();
  Next RC2PLA();
  void recode(int i, std::vector<double>& out) const;
  Next RC2PAS();
  Next question_range(std::string_view card, const std::vector<int>& list);
};

// INDCLF: the class of a value, the smallest k with x <= B(k+1); a value above the last
// bound (a supplementary row) goes to the last class.
int INDCLF(double v, const std::vector<double>& B) {
  // B holds one more bound than there are classes. B[0] is never compared, so a value under the
  // lowest bound falls in class 1. With bounds 1, 3, 3, 9 the value 3 gives class 1 and 3.5 gives
  // class 3: equal bounds leave class 2 empty.
  const int m = static_cast<int>(B.size()) - 1;
  for (int k = 1; k <= m; ++k)
    if (v <= B[at(k)]) return k;
  return m;
}

// Puts at each of the given ranks the value that sorting v would put there: the middle rank
// first, then the ranks on either side of it within their own part.
void place_ranks(std::vector<double>& v, std::vector<std::size_t> ranks) {
  // The splitting below needs increasing ranks without repeats: a repeated rank would fall outside
  // the half that is meant to hold it once its value has been placed.
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  // Each part keeps the ranks that lie inside its own range of values, so a part can be handled
  // without looking at the others.
  struct Part {
    std::size_t lo, hi, first, last;  // values [lo, hi), ranks [first, last)
  };
  std::vector<Part> todo{{0, v.size(), 0, ranks.size()}};
  // For ten values and ranks 0, 2, 5, 9, rank 5 is placed first; ranks 0 and 2 are then sought in
  // places 0 to 4 and rank 9 in places 6 to 9. nth_element leaves no larger value on the left and
  // no smaller one on the right, so later passes never disturb a rank already placed.
  while (!todo.empty()) {
    const Part part = todo.back();
    todo.pop_back();
    // A part with no rank left needs no ordering, and this is what ends the splitting. It also
    // drops the empty value ranges that arise beside the first or last place.
    if (part.first == part.last) continue;
    const std::size_t mid = part.first + (part.last - part.first) / 2;
    const std::size_t r = ranks[mid];
    std::nth_element(v.begin() + static_cast<std::ptrdiff_t>(part.lo),
                     v.begin() + static_cast<std::ptrdiff_t>(r),
                     v.begin() + static_cast<std::ptrdiff_t>(part.hi));
    todo.push_back({part.lo, r, part.first, mid});
    todo.push_back({r + 1, part.hi, mid + 1, part.last});
  }
}

Next Zodar2::question_range(std::string_view card, const std::vector<int>& list) {
  // Every number accepted here is later used, less one, as an index into names and into a table
  // row, so a number outside 1 to NQ would read beyond them.
  for (int q : list)
    if (q < 1 || q > NQ)
      return program::refuse_value(
          f, " NUMERO DE QUESTION HORS DE 1 A NQ SUR LA CARTE " + std::string(card) + " :", q);
  return Next::Go;
}

// RC2CAR: the question cards, the two LISTE cards, then every row of the table.
Next Zodar2::RC2CAR() {
  if (NVF != 0) {
    fq.assign(at(NVF), 0);
    classes.assign(at(NVF), 0);
    if (program::read_list_card(f, "16I5", FCODE_LABEL, CARD_FCODE, NVF, fq) != 0 ||
        program::read_list_card(f, "16I5", CLASSES_LABEL, CARD_CLASSES, NVF, classes) != 0)
      return Next::Error;
    // MAXMOD is the number of classes per question that the memory estimate in run counted on, so
    // a larger request is refused before any bounds are built.
    for (int c : classes)
      if (c > MAXMOD) {
        static const rt::Format TOO_MANY = rt::Format::parse(
            "(/,' CERTAINS NOMBRES DE CLASSES DONNES EN ENR. 5 ','SONT SUPERIEURS A',/,"
            "' LA VALEUR MAXMOD DONNEE EN ','CARTE 2 =',I5)");
        write_lines(f, TOO_MANY, {MAXMOD});
        return Next::Error;
      }
    // The number of classes divides the row count in RC2PLA and sizes the bounds, so it must be at
    // least 1.
    for (int c : classes)
      if (c < 1) return program::refuse_value(f, " NOMBRE DE CLASSES NUL OU NEGATIF :", c);
    if (question_range("FCODE", fq) != Next::Go) return Next::Error;
  }
  if (NVG != 0) {
    gq.assign(at(NVG), 0);
    if (program::read_list_card(f, "16I5", GCODE_LABEL, CARD_GCODE, NVG, gq) != 0)
      return Next::Error;
    if (question_range("GCODE", gq) != Next::Go) return Next::Error;
  }
  if (NVREST > 0) {
    copy.assign(at(NVREST), 0);
    if (program::read_list_card(f, "16I5", COPIE_LABEL, CARD_COPIE, NVREST, copy) != 0)
      return Next::Error;
    if (question_range("COPIE", copy) != Next::Go) return Next::Error;
  } else if (NVREST < 0) {
    // A negative NVREST asks for the copy of each question found in neither list, in increasing
    // order, and no COPIE card is read. With NQ = 5, type F question 2 and type G question 4, copy
    // becomes 1, 3, 5 and NVREST becomes 3. An NVREST of 0 copies nothing.
    for (int q = 1; q <= NQ; ++q)
      if (std::find(fq.begin(), fq.end(), q) == fq.end() &&
          std::find(gq.begin(), gq.end(), q) == gq.end())
        copy.push_back(q);
    NVREST = static_cast<int>(copy.size());
  }
  ReaderState& lib = reader_state(f.rs);
  names.assign(at(NQ), "    ");
  std::string& fmt1 = lib.liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_IN_LABEL,
                             .card = CARD_LISTE_IN,
                             .nnames = NQ,
                             .names = names,
                             .text = std::span<char>(fmt1.data(), fmt1.size())}) != 0)
    return Next::Error;
  for (auto& n : names) n.resize(4, ' ');
  if (STIJ != 0) {
    std::string& fmt2 = lib.liste.FMTLEC[1];
    // The start of the second format is set before the card is read, according to the kind of
    // value written later: integers through ECRLAI when STIJ is 2, reals through ECRLAF when it is
    // 1.
    fmt2.replace(0, 4, STIJ == 2 ? "INTE" : "FLOA");
    if (program::read_card(f, {.code = "LIST",
                               .label = LISTE_OUT_LABEL,
                               .card = CARD_LISTE_OUT,
                               .text = std::span<char>(fmt2.data(), fmt2.size())}) != 0)
      return Next::Error;
  }
  const int data_unit = LECIJ == 2 ? f.rs.unites.IENTR : f.data_unit;
  // The rows one after the other as read: the table grows with the file, whatever NI
  // announced (room for the announced rows is taken at once, within reason).
  constexpr std::size_t kReserveLimit = std::size_t(1) << 24;  // values
  table.clear();
  // The limit of 16,777,216 bounds only the advance reservation. A larger table is still accepted
  // and grows as its rows arrive, while a greatly overstated NI does not claim its room at once.
  table.reserve(std::min(at(NI) * at(NQ), kReserveLimit));
  ident.clear();
  ident.reserve(std::min(at(NI), kReserveLimit) * 4);
  std::vector<double> row(at(NQ));
  std::string id(4, ' ');
  int read = 0;
  while (read < NI) {
    int iend = 0;
    if (!program::read_or_stop(f, [&] { TABLAF(f.rs, id, row, NQ, data_unit, fmt1, iend); }))
      return Next::Error;
    // The end of the data before NI rows is not an error here: the rows already stored are kept,
    // and run decides whether they cover the active ones.
    if (iend != 0) break;
    ident.append(id, 0, 4);
    // Pads a short identifier with blanks, so that \"AB\" still takes four places. Without this
    // the slices taken by id_of would shift for every later row.
    ident.resize(ident.size() + (4 - std::min<std::size_t>(id.size(), 4)), ' ');
    table.insert(table.end(), row.begin(), row.end());
    ++read;
  }
  NI = read;
  if (NI <= 0) {
    short_file(f.rs, NI, "DONNEES", data_unit, ShortForm::OneLine);
    return Next::Error;
  }
  return Next::Go;
}

// RC2PLA: bounds and counts of the type F questions (CLAQUA), means and standard deviations
// of the type G questions (MOYSTD), the plan, and the output count against NJ.
Next Zodar2::RC2PLA() {
  static const rt::Format F_HEAD =
      rt::Format::parse("(/,' VARIABLES RECODEES SUIVANT LE TYPE F',/,1X,36('='),/)");
  static const rt::Format F_QUESTION =
      rt::Format::parse("(/,9X,'L''ENTREE NUMERO ',I5,' -',A4,'-  ','DEVIENT EN SORTIE')");
  static const rt::Format F_LINE = rt::Format::parse(
      "(10X,'NUMERO  ',I4,' POUR LES BORNES ',F8.2,' -',F8.2,3X,I5,' OBSERVATIONS')");
  static const rt::Format G_HEAD =
      rt::Format::parse("(/,/,/,/,' VARIABLES RECODEES SUIVANT LE TYPE G',/,1X,36('='),/)");
  static const rt::Format G_LINE = rt::Format::parse(
      "(/,8X,'L''ENTREE NUMERO ',I5,' -',A4,'-  ','DEVIENT EN SORTIE ',I5,/,25X,"
      "'( MOYENNE =',E12.5,2X,'ECART-TYPE =',E12.5,' )')");
  static const rt::Format C_HEAD =
      rt::Format::parse("(/,/,/,/,' VARIABLES RECOPIEES SANS RECODIFICATION',/,1X,39('='),/)");
  static const rt::Format C_LINE =
      rt::Format::parse("(/,8X,'L''ENTREE NUMERO ',I5,' -',A4,'-  ','DEVIENT EN SORTIE ',I5)");
  static const rt::Format END = rt::Format::parse("(/,1X,18('=0'),'FIN',18('=0'))");
  static const rt::Format FEWER = rt::Format::parse(
      "(/,' VOUS DECLAREZ OBTENIR ',I5,' VARIABLES APRES ','RECODAGE',/,"
      "' LE PROGRAMME EN CALCULE ',I5,' - ATTENTION')");
  static const rt::Format SAME = rt::Format::parse("(/,' EN SORTIE VOUS AUREZ ',I5,' VARIABLES')");
  static const rt::Format MORE = rt::Format::parse(
      "(/,' VOUS DECLAREZ OBTENIR ',I5,' VARIABLES APRES ','RECODAGE',/,"
      "' LE PROGRAMME EN CALCULE ',I5,' - STOP')");

  // Number of the last output variable announced. It advances through classes, then standardised
  // questions, then copies, the same order in which recode fills its places, so the printed
  // numbers match the written columns.
  int n = 0;
  // Only the active rows enter the bounds, counts, means and deviations. Supplementary rows are
  // recoded later with these same figures and have no influence on them.
  const int p = NI1;
  preparation::recoding_heading(f);
  if (NVF != 0) {
    write_lines(f, F_HEAD, std::span<const rt::OutItem>());
    std::vector<double> v(at(p));
    for (int k = 0; k < NVF; ++k) {
      const int q = fq[at(k)], m = classes[at(k)];
      bool plus_zero = false, minus_zero = false;
      for (int i = 0; i < p; ++i) {
        const double value = x(i, q);
        if (value == 0.0) (std::signbit(value) ? minus_zero : plus_zero) = true;
        v[at(i)] = value;
      }
      // CLAQUA: bound j is the mean of the values at two ranks about p (j-1) / m; only those
      // ranks are put in place, as a sort would put them. Equal values are alike whatever
      // their order, except 0 and -0, which print differently: a column that has both is
      // sorted whole, so that the sign of a zero bound is the one a sort gives it. A rank is
      // at least the first (many more classes than rows gave rank 0).
      auto rank = [&](int j, double add) {
        // With p = 10 and m = 4, j = 2 gives t = 2.5 and both additions lead to rank 3, so the
        // bound is the third value. For j = 3, t = 5 gives ranks 5 and 6, and the bound is the
        // mean of those two values.
        const double t = static_cast<double>(p) * (j - 1) / m;
        return at(std::clamp(static_cast<int>(t + add), 1, p) - 1);
      };
      // The constant is taken in single precision and then widened, which is not the same number
      // as 0.9999 in double; replacing it could move a rank when t falls very near a boundary.
      const double up = static_cast<double>(0.9999f);
      // The first and last places are always asked for because they supply the outer bounds, the
      // smallest and largest active values. With a single class they are the only ones used.
      std::vector<std::size_t> ranks{0, at(p - 1)};
      for (int j = 2; j <= m; ++j) {
        ranks.push_back(rank(j, up));
        ranks.push_back(rank(j, 1.0));
      }
      if (plus_zero && minus_zero)
        std::sort(v.begin(), v.end());
      else
        place_ranks(v, ranks);
      std::vector<double> B(at(m) + 1);
      B[0] = v[0];
      for (int j = 2; j <= m; ++j) B[at(j - 1)] = (v[rank(j, up)] + v[rank(j, 1.0)]) / 2.0;
      B[at(m)] = v[at(p - 1)];
      std::vector<int> count(at(m), 0);
      // Counting goes through INDCLF, as the recoding does, so the listed counts agree with the
      // indicators written for the active rows. The values in v have changed places by now, which
      // does not matter to a count.
      for (int i = 0; i < p; ++i) ++count[at(INDCLF(v[at(i)], B) - 1)];
      bounds.push_back(B);
      write_lines(f, F_QUESTION, {q, names[at(q - 1)]});
      for (int c = 1; c <= m; ++c)
        write_lines(f, F_LINE, {++n, B[at(c - 1)], B[at(c)], count[at(c - 1)]});
    }
  }
  if (NVG != 0) {
    write_lines(f, G_HEAD, std::span<const rt::OutItem>());
    for (int q : gq) {  // MOYSTD
      // The shared spread: no under- or overflow at any scale, and a question whose values
      // differ by rounding alone has a deviation of exactly 0.
      const numeric::Spread c = numeric::spread(p, [&](int i) { return x(i, q); });
      mean.push_back(c.mean);
      sd.push_back(c.sd);
      const double mu = c.mean;
      write_lines(f, G_LINE, {q, names[at(q - 1)], ++n, mu, sd.back()});
      // A question constant on the active rows cannot be centred and reduced.
      if (sd.back() == 0.0) {
        f.free_line({"ECART-TYPE NUL POUR LA QUESTION", q, "DE TYPE G - ARRET DU PROGRAMME"});
        return Next::Error;
      }
    }
  }
  if (NVREST != 0) {
    write_lines(f, C_HEAD, std::span<const rt::OutItem>());
    for (int q : copy) write_lines(f, C_LINE, {q, names[at(q - 1)], ++n});
  }
  write_lines(f, END, std::span<const rt::OutItem>());
  // The announced figure is kept because the next call may change NJ; the confirming message is
  // printed only when the two still agree.
  const int announced = NJ;
  if (preparation::settle_output_count(f, n, NJ, MORE, FEWER) != Next::Go) return Next::Error;
  if (NJ == announced) write_lines(f, SAME, {NJ});
  return Next::Go;
}

// RC2F and TDISJG, then the copy: the output places of row i.
void Zodar2::recode(int i, std::vector<double>& out) const {
  // Needs at least as many places as there are classes, standardised questions and copies
  // together. Clearing comes first because each type F question sets a single place and relies on
  // the others being 0.
  std::fill(out.begin(), out.end(), 0.0);
  size_t pos = 0;
  for (size_t k = 0; k < fq.size(); ++k) {
    const std::vector<double>& B = bounds[k];
    // With two type F questions of 3 and 2 classes, a row in class 2 of the first and class 1 of
    // the second gives 0 1 0 1 0. The position moves on by the full number of classes, whichever
    // one was hit.
    out[pos + at(INDCLF(x(i, fq[k]), B) - 1)] = 1.0;
    pos += B.size() - 1;
  }
  for (size_t k = 0; k < gq.size(); ++k) {
    // RC2PLA already stops the run on a zero deviation, so this test is a last guard before the
    // division.
    if (sd[k] == 0.0) {
      rt::write_free(f.rs.units, rt::CONSOLE_UNIT, {"ZODAR2: ecart nul dans subrotuine TDISJG"});
      throw rt::ProcessStop{1};
    }
    out[pos++] = (x(i, gq[k]) - mean[k]) / sd[k];
  }
  for (int q : copy) out[pos++] = x(i, q);
}

// RC2PAS: every row recoded and written; the first rows read back and printed.
Next Zodar2::RC2PAS() {
  int scratch_unit = 0;
  // With STIJ at 0 no output table is kept, but the rows still go through a scratch unit so that
  // the listing below can read them back as it does for a real file.
  if (STIJ == 0) {
    int err = 0;
    DEFUNI(f.rs, "TRAV", "OUVE", scratch_unit, 1, err);
    if (err != 0) return Next::Go;
  }
  std::optional<program::ScratchFile> scratch;
  if (STIJ == 0) scratch.emplace(f.rs, scratch_unit);
  std::string& fmt2 = reader_state(f.rs).liste.FMTLEC[1];
  std::vector<double> out(at(std::max(NJ, 1)));
  std::vector<int> iout(at(std::max(NJ, 1)));
  // Splits the output row: places below fplaces are indicators, the next NVG are standardised
  // values and the rest are copies. The rounding, the source names and the printed groups all
  // depend on this split.
  int fplaces = 0;
  for (const auto& B : bounds) fplaces += static_cast<int>(B.size()) - 1;
  // The question an output variable comes from: its class indicators, its standardised
  // value or its copy.
  auto source = [&](int k) -> const std::string& {
    int q = 0;
    if (k >= fplaces + NVG) {
      q = copy[at(k - fplaces - NVG)];
    } else if (k >= fplaces) {
      q = gq[at(k - fplaces)];
    } else {
      // Walks the running total of classes until it passes k. With 3 and 2 classes the totals are
      // 3 and 5, so k = 4 belongs to the second type F question.
      int first = 0;
      for (size_t c = 0; c < fq.size(); ++c) {
        first += static_cast<int>(bounds[c].size()) - 1;
        if (k < first) {
          q = fq[c];
          break;
        }
      }
    }
    return names[at(q - 1)];
  };
  // Converts the current contents of out into iout, so recode must have run for the same row. It
  // stops at the first value checked_int refuses, with the identifier and the question name passed
  // along for its message.
  auto to_integers = [&](int i) {
    for (int k = 0; k < NJ; ++k) {
      const double v = out[at(k)];
      const bool g = k >= fplaces && k < fplaces + NVG;
      // Standardised values keep six decimals, rounded half away from zero; indicators
      // and copies are truncated after adding 0.1.
      const double r = g ? (v >= 0.0 ? v * 1000000.0 + 0.5 : v * 1000000.0 - 0.5) : v + 0.1;
      if (!checked_int(f.rs, r, iout[at(k)], id_of(i), source(k))) return false;
    }
    return true;
  };
  for (int i = 0; i < NI; ++i) {
    recode(i, out);
    if (STIJ == 0) {
      program::check_io(f.rs, *scratch, scratch->write(id_of(i), out));
    } else if (STIJ == 1) {
      ECRLAF(f.rs, id_of(i), out, NJ, out_unit, fmt2);
    } else {
      if (!to_integers(i)) return Next::Error;
      ECRLAI(f.rs, id_of(i), iout, NJ, out_unit, fmt2);
    }
  }
  // The unit stands after the last row written, so it must be brought back to its start before the
  // first rows can be read again.
  if (STIJ == 0)
    program::check_io(f.rs, *scratch, scratch->rewind());
  else if (rewind_table(f.rs, out_unit) != 0)
    program::scratch_failure(f.rs, out_unit, 1);

  static const rt::Format COPIED =
      rt::Format::parse("(A1,'SUR LE FICHIER',I3,' ON A COPIE',I6,' SUJETS ET',I5,' VARIABLES')");
  static const rt::Format FIRST = rt::Format::parse("(/,' LISTE DES',I6,' PREMIERS SUJETS',/)");
  static const rt::Format SUBJECT = rt::Format::parse("(/,' SUJET : ',A4)");
  static const rt::Format F_INT = rt::Format::parse("(5X,70I1)");
  static const rt::Format G_INT = rt::Format::parse("(5X,7I10)");
  static const rt::Format F_REAL = rt::Format::parse("(5X,35F2.0)");
  static const rt::Format G_REAL = rt::Format::parse("(5X,7F10.6)");
  write_lines(f, COPIED, {std::string(1, f.rs.unites.CSAUT), STIJ, NI, NJ});
  const int shown = std::min(NI, 5);
  write_lines(f, FIRST, {shown});
  std::string id(4, ' ');
  for (int r = 0; r < shown; ++r) {
    int iend = 0;
    // Reads with the format used for writing, so the listing shows what the file holds, including
    // digits the format dropped, and not the values still in memory.
    const bool read = program::read_or_stop(f, [&] {
      if (STIJ == 2) {
        rt::write_free(f.rs.units, rt::CONSOLE_UNIT,
                       {"zodar2 applelle tablai", std::string_view(fmt2).substr(0, 40)});
        TABLAI(f.rs, id, iout, NJ, out_unit, fmt2, iend);
      } else if (STIJ == 1) {
        TABLAF(f.rs, id, out, NJ, out_unit, fmt2, iend);
      } else {
        program::check_io(f.rs, *scratch, scratch->read(id, out));
      }
    });
    if (!read) return Next::Error;
    if (iend != 0) break;
    write_lines(f, SUBJECT, {id});
    // Prints one of the three kinds of places on lines of its own, since indicators need far
    // narrower fields than the other two. A kind with no variable prints nothing.
    auto group = [&](int first, int count, const rt::Format& ints, const rt::Format& reals) {
      if (count <= 0) return;
      std::vector<rt::OutItem> items;
      for (int k = first; k < first + count; ++k) {
        if (STIJ == 2)
          items.emplace_back(iout[at(k)]);
        else
          items.emplace_back(out[at(k)]);
      }
      write_lines(f, STIJ == 2 ? ints : reals, items);
    };
    group(0, fplaces, F_INT, F_REAL);
    group(fplaces, NVG, G_INT, G_REAL);
    group(fplaces + NVG, NVREST, G_INT, G_REAL);
  }
  int unit = STIJ == 0 ? scratch_unit : out_unit;
  int err = 0;
  DEFUNI(f.rs, STIJ == 0 ? "TRAV" : "ECRI", "FERM", unit, 1, err);
  return Next::Go;
}

Next Zodar2::run(int& MEMOIR, int& status) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> p;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, p) != 0) return Next::Error;
  NI1 = p.get<"NI1">();
  NI2 = p.get<"NI2">();
  NQ = p.get<"NQ">();
  NJ = p.get<"NJ">();
  MAXMOD = p.get<"MAXMOD">();
  LECIJ = p.get<"LECIJ">();
  STIJ = p.get<"STIJ">();
  if (preparation::check_recoding_switch(f, LECIJ) != Next::Go) return Next::Error;
  // A STIJ outside 0..2 would write records of one kind to a unit opened for another.
  if (STIJ < 0 || STIJ > 2)
    return program::refuse_value(f, " VALEUR DE STIJ NON PREVUE (0, 1 OU 2) :", STIJ);
  if (NI1 < 1) return program::refuse_value(f, " NOMBRE D'INDIVIDUS ACTIFS NI1 < 1 :", NI1);
  if (NI2 < 0) return program::refuse_value(f, " NOMBRE D'INDIVIDUS NI2 NEGATIF :", NI2);
  if (preparation::check_recoding_counts(f, NQ, NJ, MAXMOD) != Next::Go) return Next::Error;
  // The sum is made in a wider type because two large card values could overflow an int. The limit
  // that follows guarantees that it fits in NI.
  const long long ni = static_cast<long long>(NI1) + NI2;
  if (ni > 1000000000LL)
    return program::refuse_value(f, " NOMBRE D'INDIVIDUS NI1+NI2 TROP GRAND :", ni);
  NI = static_cast<int>(ni);
  if (Next next = preparation::open_recoding_units(f, LECIJ, STIJ, out_unit, status);
      next != Next::Go)
    return next;
  cards::Keywords<RECOD_LABEL> r;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_RECOD, r) != 0) return Next::Error;
  NVF = r.get<"NVF">();
  NVG = r.get<"NVG">();
  NVREST = r.get<"NVREST">();
  if (NVF < 0) return program::refuse_value(f, " NOMBRE DE QUESTIONS NVF NEGATIF :", NVF);
  if (NVG < 0) return program::refuse_value(f, " NOMBRE DE QUESTIONS NVG NEGATIF :", NVG);

  // The work area also holds one input row: it is sized for NQ when that is larger.
  const Words places = Words(MAXMOD) + Words(1);
  // With NI1 = 8, NI = 10, NQ = 3, NJ = 6, MAXMOD = 4 and one question each of types F and G, area
  // is 5 + 16 = 21 and NEED is 40 + 7 + 3 + 6 + 21 = 77. It rests on the announced counts, so a
  // refusal comes before the table is read.
  const Words area = max(places + max(Words(NJ), Words(2) * Words(NI1)), Words(NQ));
  NEED = Words(NI) * (Words(NQ) + Words(1)) + Words(NVF) * (Words(MAXMOD) + Words(3)) +
         Words(3) * Words(NVG) + Words(2) * Words(NQ) + area;
  if (Next next = program::check_memory(f, NEED, MEMOIR); next != Next::Go) return next;

  return program::guarded(f, [&] {
    if (RC2CAR() != Next::Go) return Next::Error;
    // With NI1 = 8 and 10 rows read, 2 are supplementary. With 6 read the result is -2 and the run
    // stops, because RC2PLA goes through the first NI1 rows and would pass the end of the table.
    NI2 = NI - NI1;
    if (NI2 < 0) {
      static const rt::Format INCOMPATIBLE = rt::Format::parse(
          "(/,' INCOMPATIBILITE ENTRE LES PARAMETRES NI1 (=',I6,' ) ,NI2 (=',I6,' )',/,"
          "' ET LE NOMBRE D''ENREGISTREMENTS ','LUS (=',I6,' ) STOP')");
      write_lines(f, INCOMPATIBLE, {NI1, NI2, NI});
      return Next::Error;
    }
    if (RC2PLA() != Next::Go) return Next::Error;
    return RC2PAS();
  });
}

}  // namespace

void ZODAR2(RunState& rs, int& MEMOIR, int& status) {
  preparation::run_recoding<Zodar2>(rs, PROGRAM_CODE, BANNER, MEMOIR, status);
}
