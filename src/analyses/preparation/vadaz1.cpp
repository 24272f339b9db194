/*
 * Recodes a table of integer answers, row by row: a question becomes a set of 0/1 columns, a value
 * with its complement to a maximum, or a plain copy, as the cards ask. The cards are read first
 * into lists of questions; the plan then walks these lists to number and list the output columns,
 * and its count is settled against the number announced before a row is read. The row recoding
 * walks the same lists in the same order (B, C, D, E, then copies), so both must give a question
 * the same number of columns, or the listing no longer describes the table. Recoded rows go to the
 * output unit or to a scratch file, which is then rewound to print the first rows.
 */
#include "analyses/preparation/vadaz1.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cards/program_cards.h"
#include "cards/labels_preparation.h"
#include "program/frame.h"
#include "analyses/preparation/frame.h"
#include "workfiles/short_file.h"
#include "workfiles/checked_int.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/need.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace numeric;
using namespace workfiles;

namespace {

using program::Next;
using program::put_i;
using program::write_lines;

constexpr cards::Programs PROGRAM = "VADAZ1";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr std::string_view BANNER = " RECODAGE DE DONNEES HETEROGENES DE TYPE 1 (VADAZ1)";
using cards::labels::vadaz1::BCODE_LABEL;
using cards::labels::vadaz1::CCODE_LABEL;
using cards::labels::vadaz1::PARAM_LABEL;
using cards::labels::vadaz1::RECOD_LABEL;
// The bounds, codes and copy cards are bare lists of numbers and the LISTE cards hold names and a
// format, so their labels are plain texts, whereas the keyword cards use theirs as template
// arguments.
constexpr std::string_view CTABLE_LABEL =
    "CTABLE (TABLE DONNANT LES NBORNE BORNES DE LA QUESTION DE TYPE C) :";
using cards::labels::vadaz1::DCODE_LABEL;
constexpr std::string_view DTABLE_LABEL =
    "DTABLE (TRANSFORMATION DES MODAL MODALITES CAR TABLE=1) :";
using cards::labels::vadaz1::ECODE_LABEL;
constexpr std::string_view COPIE_LABEL = "COPIE (NUMEROS DES NVREST QUESTIONS A RECOPIER) :";
constexpr std::string_view LISTE_IN_LABEL = "LISTE (LECTURE DU TABLEAU D'ENTREE - A,I) :";
constexpr std::string_view LISTE_OUT_LABEL = "LISTE (ECRITURE DU TABLEAU RECODE - A,I) :";
// Both table descriptions are labelled LISTE on the cards; the second has its own entry,
// LISTE_SORTIE, so that the two ordinals stay distinct.
constexpr int CARD_PARAM = cards::VADAZ1_CARDS.ordinal("PARAM"),
              CARD_RECOD = cards::VADAZ1_CARDS.ordinal("RECOD"),
              CARD_BCODE = cards::VADAZ1_CARDS.ordinal("BCODE"),
              CARD_CCODE = cards::VADAZ1_CARDS.ordinal("CCODE"),
              CARD_CTABLE = cards::VADAZ1_CARDS.ordinal("CTABLE"),
              CARD_DCODE = cards::VADAZ1_CARDS.ordinal("DCODE"),
              CARD_DTABLE = cards::VADAZ1_CARDS.ordinal("DTABLE"),
              CARD_ECODE = cards::VADAZ1_CARDS.ordinal("ECODE"),
              CARD_COPIE = cards::VADAZ1_CARDS.ordinal("COPIE"),
              CARD_LISTE_IN = cards::VADAZ1_CARDS.ordinal("LISTE"),
              CARD_LISTE_OUT = cards::VADAZ1_CARDS.ordinal("LISTE_SORTIE");
// Length of both format texts, which are filled with blanks to this size before a card is read
// into them.
constexpr size_t FORMAT_LENGTH = 800;

using listing::at;

// A question cut into MODAL columns, one per category. ZERO is 0 or 1 and is added to the answer,
// so that with 1 the categories start at answer 0.
struct BQuestion {
  int NUM = 0, ZERO = 0, MODAL = 0;
};
// A question cut into classes: NBORNE bounds give NBORNE - 1 columns, so fewer than two bounds
// give none.
struct CQuestion {
  int NUM = 0, NBORNE = 0;
  std::vector<int> bounds;
};
// A block of NREP consecutive questions starting at NUM, whose answers share one set of MODAL
// columns. The codes hold the answer that stands for each column.
struct DQuestion {
  int NUM = 0, NREP = 0, MODAL = 0, TABLE = 0;
  std::vector<int> codes;
};
// A question giving two columns: the answer x, then MAX - x.
struct EQuestion {
  int NUM = 0, MAX = 0;
};

// The state of one run. The counts come from the cards, the question lists are filled from the
// counts, and the plan and the rows then only read the lists.
struct Vadaz1 {
  explicit Vadaz1(program::Frame& frame) : f(frame) {}

  program::Frame& f;
  // NI and NJ start as announced on the PARAM card. NJ is then settled against the plan's count,
  // and NI is replaced by the number of rows really read.
  int NI = 0, NQ = 0, NJ = 0, MAXMOD = 0, LECIJ = 0, STIJ = 0;
  // NVREST has three meanings by its sign: a positive count of questions listed on a card, 0 for
  // no copy, or negative for every question that no recoding card uses. In the last case it
  // becomes the true count.
  int NVB = 0, NVC = 0, NVD = 0, NVE = 0, NVREST = 0;
  int out_unit = 0;  // ECRI 1 when STIJ is positive, else 0 (the scratch file)
  // Memory estimate, set in run once the question counts are known.
  Words NEED;
  std::vector<BQuestion> B;
  std::vector<CQuestion> C;
  std::vector<DQuestion> D;
  std::vector<EQuestion> E;
  std::vector<int> copy;           // NVREST question numbers
  std::vector<std::string> names;  // NQ input names
  std::string fmt_in = std::string(FORMAT_LENGTH, ' ');
  std::string fmt_out = std::string(FORMAT_LENGTH, ' ');

  Next run(int& MEMOIR, int& status);
  int RC1CAR();
  int plan();
  // Rows whose answer falls outside the categories (type B) or outside every class (type C)
  // of each such question, in the order of the B then the C cards: their columns stay 0.
  std::vector<long> outside;
  bool recode(std::span<const int> row, std::vector<int>& out, const std::string& ident);
  void outside_counts();
  Next RC1PAS(int& status);
  // Questions are numbered from 1 on the cards while the names are stored from 0. The number must
  // already have been checked against NQ.
  const std::string& name(int q) const { return names[at(q - 1)]; }
};

// RC1CAR: the recoding cards, every one read; returns the number of errors in them.
int Vadaz1::RC1CAR() {
  // Errors in values are counted and reading goes on, so one pass covers all the cards. A card
  // that can't be read ends the pass at once with 1, which the caller treats like any other error
  // count.
  int errors = 0;
  // One flag per input question, raised when a B, C, D or E card uses it; a negative NVREST relies
  // on these flags.
  std::vector<char> marked(at(NQ), 0);
  // Checks the range before marking, so a bad number never indexes the flags; false tells the
  // caller to count an error.
  auto question = [&](int q) {
    if (q < 1 || q > NQ) return false;
    marked[at(q - 1)] = 1;
    return true;
  };
  // The widest set of columns allowed, one more than MAXMOD: with MAXMOD 9, a question may have 10
  // categories or 10 bounds.
  const int places = MAXMOD + 1;
  // Places kept of a table of n values. A table longer than the column's places is an
  // error counted below, whose card is still read so that the next cards stay in step: the
  // free form drops the values beyond the places; the fixed-column form needs them all.
  const bool free = reader_state(f.rs).cards.etacar.FORLIB;
  // With 10 places, a table of 15 values keeps 10 in free form and 15 in fixed columns. A count of
  // 0 or less still keeps one place, because a card is read even then.
  auto stored = [places, free](int n) { return free ? std::clamp(n, 1, places) : std::max(n, 1); };
  for (int k = 0; k < NVB; ++k) {
    cards::Keywords<BCODE_LABEL> v;
    if (program::read_keywords<PROGRAM>(f, "16I5", CARD_BCODE, v) != 0) return 1;
    B.push_back({v.get<"NUM">(), v.get<"ZERO">(), v.get<"MODAL">()});
    if (v.get<"ZERO">() != 0 && v.get<"ZERO">() != 1) ++errors;
    if (v.get<"MODAL">() > places) ++errors;
    if (!question(v.get<"NUM">())) ++errors;
  }
  for (int k = 0; k < NVC; ++k) {
    cards::Keywords<CCODE_LABEL> v;
    if (program::read_keywords<PROGRAM>(f, "16I5", CARD_CCODE, v) != 0) return 1;
    CQuestion c{v.get<"NUM">(), v.get<"NBORNE">(), {}};
    c.bounds.assign(at(stored(c.NBORNE)), 0);
    // The count read is the one announced, not the number of places kept, and is at least 1, so
    // the card is consumed whatever NBORNE says.
    if (program::read_list_card(f, "16I5", CTABLE_LABEL, CARD_CTABLE, std::max(c.NBORNE, 1),
                                c.bounds) != 0)
      return 1;
    if (c.NBORNE > places) ++errors;
    if (!question(c.NUM)) ++errors;
    C.push_back(std::move(c));
  }
  for (int k = 0; k < NVD; ++k) {
    cards::Keywords<DCODE_LABEL> v;
    if (program::read_keywords<PROGRAM>(f, "16I5", CARD_DCODE, v) != 0) return 1;
    DQuestion d{v.get<"NUM">(), v.get<"NREP">(), v.get<"MODAL">(), v.get<"TABLE">(), {}};
    d.codes.assign(at(stored(d.MODAL)), 0);
    // Starts from the identity 1, 2, 3 and so on, which the plan prints when no table is given; a
    // table card overwrites it. The limit is the smaller of MODAL and the places kept, so a
    // negative MODAL fills nothing.
    for (int c = 0; c < std::min(d.MODAL, stored(d.MODAL)); ++c) d.codes[at(c)] = c + 1;
    if (d.TABLE != 0 && program::read_list_card(f, "16I5", DTABLE_LABEL, CARD_DTABLE,
                                                std::max(d.MODAL, 1), d.codes) != 0)
      return 1;
    // The end of the block is computed below in long long, so a huge NUM is counted as an error
    // instead of overflowing. The questions are marked only once the whole block is known to lie
    // within 1 to NQ.
    if (d.MODAL > places) ++errors;
    // The answers of a block are gathered in MAXMOD+1 places, all within the row.
    if (d.NREP > places || d.NREP < 1 || d.NUM < 1 ||
        static_cast<long long>(d.NUM) + d.NREP - 1 > NQ)
      ++errors;
    else
      for (int q = d.NUM; q < d.NUM + d.NREP; ++q) question(q);
    D.push_back(std::move(d));
  }
  for (int k = 0; k < NVE; ++k) {
    cards::Keywords<ECODE_LABEL> v;
    if (program::read_keywords<PROGRAM>(f, "16I5", CARD_ECODE, v) != 0) return 1;
    E.push_back({v.get<"NUM">(), v.get<"MAX">()});
    if (!question(v.get<"NUM">())) ++errors;
  }
  if (NVREST > 0) {
    // An explicit list may name a question already recoded, or the same one twice: only the range
    // is checked, and each entry gives its own column.
    copy.assign(at(NVREST), 0);
    if (program::read_list_card(f, "16I5", COPIE_LABEL, CARD_COPIE, NVREST, copy) != 0) return 1;
    for (int q : copy)
      if (q < 1 || q > NQ) ++errors;
  } else if (NVREST < 0) {
    // Must come after all the recoding cards, when the flags are complete. With NQ 5 and questions
    // 1 and 3 recoded, the copies are 2, 4 and 5.
    copy.clear();
    for (int q = 1; q <= NQ; ++q)
      if (!marked[at(q - 1)]) copy.push_back(q);
    // The negative request becomes the real count, so the plan's test on 0 skips the copy section
    // when no question is left.
    NVREST = static_cast<int>(copy.size());
  }
  return errors;
}

// The recoding plan (RC1IMB, RC1IMC, RC1IMD, RC1IME and the copied questions); returns the
// number of output variables.
int Vadaz1::plan() {
  static const rt::Format END = rt::Format::parse("(/,/)");
  static const rt::Format B_HEAD = rt::Format::parse("(/,1X,3('=0'),2X,'RECODAGE DE TYPE B')");
  static const rt::Format B_ZERO0 = rt::Format::parse(
      "(/,1X,8X,'L''ENTREE NUMERO',I5,2X,'(NON COMPRIS 0) -',A4,'-  DEVIENT EN SORTIE')");
  static const rt::Format B_ZERO1 = rt::Format::parse(
      "(/,9X,'L''ENTREE NUMERO',I5,2X,'( Y  COMPRIS 0) -',A4,'-  DEVIENT EN SORTIE')");
  static const rt::Format B_LINE = rt::Format::parse("(20X,'NUMERO',I5,'  POUR LA MODALITE ',I2)");
  static const rt::Format B_END = rt::Format::parse(
      "(/,' NBRE DES VARIABLES RECODEES SELON LE TYPE B : ',I6,/,' ISSUES DE ',I5,"
      "' VARIABLES D''ORIGINE',/,/,1X,3('=0'),2X,'FIN DES RECODAGES DE TYPE B')");
  static const rt::Format C_HEAD = rt::Format::parse("(/,/,/,1X,3('=0'),2X,'RECODAGES DE TYPE C')");
  static const rt::Format C_QUESTION =
      rt::Format::parse("(/,9X,'L''ENTREE NUMERO',I5,' -',A4,'-  ','DEVIENT EN SORTIE')");
  static const rt::Format C_LINE =
      rt::Format::parse("(20X,'NUMERO  ',I5,'  POUR LES BORNES ',I6,' - ',I6)");
  static const rt::Format C_END = rt::Format::parse(
      "(/,' NBRE DES VARIABLES RECODEES SUIVANT LE TYPE C :',I6,/,' ISSUES DE',I5,"
      "' VARIABLES DU FICHIER D''ORIGINE',/,/,1X,3('=0'),2X,'FIN DES RECODAGES DE TYPE C')");
  static const rt::Format D_HEAD = rt::Format::parse("(/,/,/,1X,3('=0'),2X,'RECODAGE DE TYPE D')");
  static const rt::Format D_QUESTION = rt::Format::parse(
      "(/,9X,'LES ENTREES NUMEROS',I4,2X,'A ',I4,'  ( ',A4,' A ',A4,' )',2X,"
      "'DEVIENNENT EN SORTIE')");
  static const rt::Format D_LINE = rt::Format::parse("(20X,'NUMERO ',I5,'  POUR LA MODALITE ',I2)");
  static const rt::Format D_END = rt::Format::parse(
      "(/,' NBRE DE VARIABLES  RECODEES SELON LE TYPE D',I6,/,' ISSUES DE',I5,"
      "' VARIABLES DU FICHIER D''ORIGINE',/,/,1X,3('=0'),2X,'FIN DES RECODAGES DE TYPE D')");
  static const rt::Format E_HEAD = rt::Format::parse("(/,/,1X,3('=0'),2X,'RECODAGES DE TYPE E')");
  static const rt::Format E_QUESTION = rt::Format::parse(
      "(/,9X,'L''ENTREE NUMERO',I5,' -',A4,'-  ','DEVIENT EN SORTIE ',/,20X,'NUMERO ',I5,"
      "' POUR L''ENTREE COPIEE TELLE QUELLE',/,20X,'NUMERO ',I5,"
      "' POUR L''ENTREE REREZILEE PAR RAPPORT A',I5)");
  static const rt::Format E_END = rt::Format::parse(
      "(/,' NBRE DES VARIABLES RECODEES SUIVANT LE TYPE E :',I6,/,' ISSUES DE',I5,"
      "' VARIABLES DU FICHIER D''ORIGINE',/,/,1X,3('=0'),2X,'FIN DES RECODAGES DE TYPE E')");
  static const rt::Format COPY_HEAD =
      rt::Format::parse("(/,/,/,1X,3('=0'),2X,'VARIABLES A RECOPIER SANS RECODIFI','CATION')");
  static const rt::Format COPY_LINE =
      rt::Format::parse("(/,9X,'L''ENTREE NUMERO',I5,' - ',A4,2X,'DEVIENT EN SORTIE NUMERO',I5)");
  static const rt::Format COPY_END =
      rt::Format::parse("(/,1X,3('=0'),2X,'FIN DES VARIABLES SANS RECODIFICATION')");

  // Number of the last output column given so far. It runs on through all the types, so the
  // printed numbers are positions in the output row, counted from 1.
  int n = 0;
  preparation::recoding_heading(f);
  if (NVB != 0) {
    const int first = n;
    write_lines(f, B_HEAD, std::span<const rt::OutItem>());
    for (const BQuestion& b : B) {
      write_lines(f, b.ZERO == 0 ? B_ZERO0 : B_ZERO1, {b.NUM, name(b.NUM)});
      // Prints the original answer behind each column: with ZERO 1 and MODAL 3, the three columns
      // stand for answers 0, 1 and 2.
      for (int k = 1; k <= b.MODAL; ++k) write_lines(f, B_LINE, {++n, k - b.ZERO});
      write_lines(f, END, std::span<const rt::OutItem>());
    }
    write_lines(f, B_END, {n - first, NVB});
  }
  if (NVC != 0) {
    const int first = n;
    write_lines(f, C_HEAD, std::span<const rt::OutItem>());
    for (const CQuestion& c : C) {
      write_lines(f, C_QUESTION, {c.NUM, name(c.NUM)});
      for (int k = 1; k <= c.NBORNE - 1; ++k) {
        // The first class includes its lower bound; each later one starts just above the previous
        // upper bound. Bounds 0, 10, 20 are listed as 0 - 10 and 11 - 20.
        const int lo = k == 1 ? c.bounds[0] : c.bounds[at(k - 1)] + 1;
        write_lines(f, C_LINE, {++n, lo, c.bounds[at(k)]});
      }
      write_lines(f, END, std::span<const rt::OutItem>());
    }
    write_lines(f, C_END, {n - first, NVC});
  }
  if (NVD != 0) {
    const int first = n;
    write_lines(f, D_HEAD, std::span<const rt::OutItem>());
    for (const DQuestion& d : D) {
      // Last question of the block; it lies within NQ because RC1CAR counts an error otherwise and
      // the run stops before the plan.
      const int last = d.NUM + d.NREP - 1;
      write_lines(f, D_QUESTION, {d.NUM, last, name(d.NUM), name(last)});
      for (int k = 1; k <= d.MODAL; ++k) write_lines(f, D_LINE, {++n, d.codes[at(k - 1)]});
      write_lines(f, END, std::span<const rt::OutItem>());
    }
    write_lines(f, D_END, {n - first, NVD});
  }
  if (NVE != 0) {
    write_lines(f, E_HEAD, std::span<const rt::OutItem>());
    for (const EQuestion& e : E) {
      // The two numbers are printed before n moves: the copy comes first, then the complement, the
      // order in which recode stores them.
      write_lines(f, E_QUESTION, {e.NUM, name(e.NUM), n + 1, n + 2, e.MAX});
      n += 2;
      write_lines(f, END, std::span<const rt::OutItem>());
    }
    write_lines(f, E_END, {2 * NVE, NVE});
  }
  if (NVREST != 0) {
    write_lines(f, COPY_HEAD, std::span<const rt::OutItem>());
    for (int q : copy) write_lines(f, COPY_LINE, {q, name(q), ++n});
    write_lines(f, COPY_END, std::span<const rt::OutItem>());
  }
  return n;
}

// RC1B, RC1C, RC1D, RC1E and the copy: the output values of one row.
bool Vadaz1::recode(std::span<const int> row, std::vector<int>& out, const std::string& ident) {
  // The same vector serves for every row, and the 0/1 columns are only ever set to 1, so the
  // previous row must be wiped first.
  std::fill(out.begin(), out.end(), 0);
  // Creates the counters at 0 on the first row; on later rows the size is unchanged and the counts
  // are kept.
  outside.resize(B.size() + C.size(), 0);
  // Start of the current question's columns in the output row. Each question moves it by its full
  // width, whether or not a column was set.
  size_t p = 0;
  auto answer = [&](int q) { return row[at(q - 1)]; };
  for (size_t q = 0; q < B.size(); ++q) {  // INDMOD
    const BQuestion& b = B[q];
    // With ZERO 1 and MODAL 3, answer 0 becomes 1 and sets the first column, while answer 3
    // becomes 4, sets none and is counted as outside.
    const int v = answer(b.NUM) + b.ZERO;
    if (v >= 1 && v <= b.MODAL)
      out[p + at(v - 1)] = 1;
    else
      ++outside[q];
    // A negative MODAL counts as no column, as in the plan, where its loop doesn't run.
    p += at(std::max(b.MODAL, 0));
  }
  for (size_t q = 0; q < C.size(); ++q) {  // INDCLA
    const CQuestion& c = C[q];
    const int m = c.NBORNE - 1;
    // Without two bounds there is no class: the question takes no column and its rows are not
    // counted as outside.
    if (m < 1) continue;
    const int x = answer(c.NUM);
    // The outer bounds are tested first, both included, then the first upper bound not below x
    // gives the class. With bounds 0, 10, 20, answer 10 falls in class 1 and answer 11 in class 2.
    if (x >= c.bounds[0] && x <= c.bounds[at(m)]) {
      for (int k = 1; k <= m; ++k)
        if (c.bounds[at(k)] >= x) {
          out[p + at(k - 1)] = 1;
          break;
        }
    } else {
      ++outside[B.size() + q];
    }
    p += at(m);
  }
  for (const DQuestion& d : D) {  // TRATAB and INDPRE
    // All the answers of the block mark the same columns, so a repeated answer still gives 1, not
    // 2. With MODAL 3, answers 3 and 1 give 1 0 1. An answer outside the categories marks nothing
    // and, unlike types B and C, is not counted.
    for (int r = 0; r < d.NREP; ++r) {
      int v = answer(d.NUM + r);
      if (d.TABLE == 1) {
        // The answer is replaced by the position of its code, the first one if a code is repeated:
        // with codes 10, 20, 30, answer 20 becomes 2. An unknown code becomes 0, which the range
        // test below leaves unmarked.
        int k = 0;
        for (int c = 0; c < d.MODAL; ++c)
          if (d.codes[at(c)] == v) {
            k = c + 1;
            break;
          }
        v = k;
      }
      if (v >= 1 && v <= d.MODAL) out[p + at(v - 1)] = 1;
    }
    p += at(std::max(d.MODAL, 0));
  }
  for (const EQuestion& e : E) {
    const int x = answer(e.NUM);
    out[p++] = x;
    // The difference is taken in double, where two ints can't overflow, and is then checked as an
    // int. With MAX 10 and answer 3 the pair is 3 and 7. A refused value makes recode return
    // false, which ends the run.
    if (!checked_int(f.rs, static_cast<double>(e.MAX) - x, out[p++], ident, name(e.NUM)))
      return false;
  }
  for (int q : copy) out[p++] = answer(q);
  return true;
}

// The questions of type B or C whose answer, in some rows, fell outside their categories or
// their classes: those rows hold 0 in every column of the question. Nothing when none did.
void Vadaz1::outside_counts() {
  static const rt::Format B_OUTSIDE = rt::Format::parse(
      "(' QUESTION',I4,' (',A4,') :',I6,' LIGNES HORS DES MODALITES 1 A',I4,"
      "' : COLONNES A ZERO')");
  static const rt::Format C_OUTSIDE = rt::Format::parse(
      "(' QUESTION',I4,' (',A4,') :',I6,' LIGNES HORS DES BORNES DES CLASSES : COLONNES A ZERO')");
  // Puts the empty line before the first message only, so nothing at all is printed when no row
  // fell outside.
  bool first = true;
  for (size_t q = 0; q < outside.size(); ++q) {
    if (outside[q] == 0) continue;
    if (first) f.line("");
    first = false;
    // The counters hold the B questions first, then the C questions, so an index past the B list
    // is shifted back by its size.
    if (q < B.size()) {
      const BQuestion& b = B[q];
      write_lines(f, B_OUTSIDE, {b.NUM, name(b.NUM), outside[q], b.MODAL});
    } else {
      const CQuestion& c = C[q - B.size()];
      write_lines(f, C_OUTSIDE, {c.NUM, name(c.NUM), outside[q]});
    }
  }
}

// RC1PAS: every row read, recoded and written; then the first rows read back and printed.
Next Vadaz1::RC1PAS(int& status) {
  int scratch_unit = 0;
  // The unit the rows are read from, also given to the messages about the number of rows.
  const int data_unit = LECIJ == 2 ? f.rs.unites.IENTR : f.data_unit;
  if (out_unit == 0) {
    int err = 0;
    DEFUNI(f.rs, "TRAV", "OUVE", scratch_unit, 1, err);
    if (err != 0) return Next::Go;
  }
  // Exists only when there is no output unit, so every use of it must stay in a branch where
  // out_unit is 0.
  std::optional<program::ScratchFile> scratch;
  if (out_unit == 0) scratch.emplace(f.rs, scratch_unit);
  std::vector<int> row(at(std::max(NQ, 1))), out(at(std::max(NJ, 1)));
  // The scratch file takes doubles. An int converts to double and back without loss, so the rows
  // printed later equal those recoded.
  std::vector<double> real_out(at(NJ));
  std::string ident(4, ' ');
  int rows = 0;
  while (rows < NI) {
    int iend = 0;
    if (!program::read_or_stop(f, [&] { TABLAI(f.rs, ident, row, NQ, data_unit, fmt_in, iend); }))
      return Next::Error;
    // The end of the data is tested before the row is counted, so the end mark is neither recoded
    // nor included in rows.
    if (iend != 0) break;
    ++rows;
    if (!recode(row, out, ident)) return Next::Error;
    if (out_unit != 0) {
      ECRLAI(f.rs, ident, out, NJ, out_unit, fmt_out);
    } else {
      for (int k = 0; k < NJ; ++k) real_out[at(k)] = out[at(k)];
      program::check_io(f.rs, *scratch, scratch->write(ident, real_out));
    }
  }
  // Both comparisons need NI as announced, so they come before it is replaced by the rows read. An
  // empty table gets no message here about missing rows.
  if (rows > 0 && rows < NI) rows_short_of_announced(f.rs, rows, NI, data_unit);
  if (rows == NI) rows_beyond_announced(f.rs, NI, data_unit);
  NI = rows;
  // The rows were just written to this same unit or scratch file; it must be rewound before the
  // first ones can be read back.
  if (out_unit != 0) {
    if (rewind_table(f.rs, out_unit) != 0) program::scratch_failure(f.rs, out_unit, 1);
  } else {
    program::check_io(f.rs, *scratch, scratch->rewind());
  }
  static const rt::Format COPIED =
      rt::Format::parse("(A1,'SUR LE FICHIER',I3,', ON A COPIE ',I5,' SUJETS ET',I4,' VARIABLES')");
  static const rt::Format FIRST = rt::Format::parse("(/,' LISTE DES',I5,' PREMIERS SUJETS',/)");
  static const rt::Format ROW = rt::Format::parse("(1X,A4,100I1,/,(5X,100I1))");
  write_lines(f, COPIED, {std::string(1, f.rs.unites.CSAUT), out_unit, NI, NJ});
  // With 3 rows read, 3 are listed; with 200, only 5.
  const int shown = std::min(NI, 5);
  write_lines(f, FIRST, {shown});
  for (int r = 0; r < shown; ++r) {
    if (out_unit != 0) {
      int iend = 0;
      if (!program::read_or_stop(f, [&] { TABLAI(f.rs, ident, out, NJ, out_unit, fmt_out, iend); }))
        return Next::Error;
      if (iend != 0) break;
    } else {
      // Reuses the row buffers of the recoding loop, which is finished by now.
      program::check_io(f.rs, *scratch, scratch->read(ident, real_out));
      for (int k = 0; k < NJ; ++k) out[at(k)] = static_cast<int>(real_out[at(k)]);
    }
    std::vector<rt::OutItem> items;
    items.reserve(at(NJ) + 1);
    items.emplace_back(ident);
    for (int k = 0; k < NJ; ++k) items.emplace_back(out[at(k)]);
    write_lines(f, ROW, items);
  }
  outside_counts();
  // Closes whichever unit was used, under the same name as it was opened for the scratch file;
  // status receives the outcome.
  int unit = out_unit != 0 ? out_unit : scratch_unit;
  DEFUNI(f.rs, out_unit != 0 ? "ECRI" : "TRAV", "FERM", unit, 1, status);
  return Next::Go;
}

// Reads the cards in their fixed order, with each check placed before the values it protects are
// used: the counts before the lists are sized, the recoding cards before the plan, and the plan
// before any row is read.
Next Vadaz1::run(int& MEMOIR, int& status) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> p;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, p) != 0) return Next::Error;
  NI = p.get<"NI">();
  NQ = p.get<"NQ">();
  NJ = p.get<"NJ">();
  MAXMOD = p.get<"MAXMOD">();
  LECIJ = p.get<"LECIJ">();
  STIJ = p.get<"STIJ">();
  // A negative STIJ would write to a unit never opened: the recoded table goes to the
  // scratch file, as with 0.
  if (STIJ < 0) STIJ = 0;
  if (preparation::check_recoding_switch(f, LECIJ) != Next::Go) return Next::Error;
  if (preparation::check_recoding_counts(f, NQ, NJ, MAXMOD) != Next::Go) return Next::Error;
  // Any result other than Go is passed on as it is, since opening can end the run in more than one
  // way.
  if (Next next = preparation::open_recoding_units(f, LECIJ, STIJ, out_unit, status);
      next != Next::Go)
    return next;
  cards::Keywords<RECOD_LABEL> r;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_RECOD, r) != 0) return Next::Error;
  NVB = r.get<"NVB">();
  NVC = r.get<"NVC">();
  NVD = r.get<"NVD">();
  NVE = r.get<"NVE">();
  NVREST = r.get<"NVREST">();
  // NVREST is left out because a negative value is a valid request there.
  for (int n : {NVB, NVC, NVD, NVE})
    if (n < 0) return program::refuse_value(f, " NOMBRE DE QUESTIONS A RECODER NEGATIF :", n);

  // Widened to long long before adding 1, so the largest int can't overflow.
  const Words places(static_cast<long long>(MAXMOD) + 1);
  // Counts the stored values of each question: 3 for a B, 2 and its bounds for a C, 4 and its
  // codes for a D, 2 for an E. With MAXMOD 9, a D question counts for 14. The check comes before
  // RC1CAR fills the lists.
  NEED = Words(2) * Words(NQ) + Words(NJ) + Words(3) * Words(NVB) +
         (places + Words(2)) * Words(NVC) + (places + Words(4)) * Words(NVD) +
         Words(2) * Words(NVE) + Words(2) * places;
  if (Next next = program::check_memory(f, NEED, MEMOIR); next != Next::Go) return next;

  if (RC1CAR() > 0) {
    static const rt::Format ERRORS =
        rt::Format::parse("(/,' ERREUR DANS LES CARTES DE DEMANDES DE RECODAGE -',' STOP')");
    write_lines(f, ERRORS, std::span<const rt::OutItem>());
    return Next::Error;
  }
  names.assign(at(NQ), "    ");
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_IN_LABEL,
                             .card = CARD_LISTE_IN,
                             .nnames = NQ,
                             .names = names,
                             .text = fmt_in}) != 0)
    return Next::Error;
  // The listing prints names with A4, so each is brought to exactly four characters.
  for (auto& n : names) n.resize(4, ' ');
  // The second LISTE card is expected only when the table goes to an output unit; the scratch file
  // needs no format.
  if (out_unit != 0 &&
      program::read_card(
          f, {.code = "LIST", .label = LISTE_OUT_LABEL, .card = CARD_LISTE_OUT, .text = fmt_out}) !=
          0)
    return Next::Error;
  // Needs the names just read, which it prints beside each question.
  const int n = plan();
  static const rt::Format FEWER = rt::Format::parse(
      "(/,' VOUS DECLAREZ OBTENIR',I5,' VARIABLES APRES RECODAGE',/,"
      "' LE PROGRAMME EN CALCULE',I5,' - ATTENTION')");
  static const rt::Format MORE = rt::Format::parse(
      "(/,' VOUS DECLAREZ OBTENIR',I5,' VARIABLES APRES RECODAGE',/,"
      "' LE PROGRAMME EN CALCULE',I5,' - ON ARRETE TOUT')");
  static const rt::Format COUNT = rt::Format::parse("(/,' VOUS AUREZ EN SORTIE',I5,' VARIABLES')");
  // NJ must be final before RC1PAS, which sizes the output row with it.
  if (preparation::settle_output_count(f, n, NJ, MORE, FEWER) != Next::Go) return Next::Error;
  write_lines(f, COUNT, {NJ});
  // NI 0 is accepted: the reading loop then takes no row.
  if (NI < 0) return Next::Error;
  if (out_unit != 0 && !preparation::takes_row(f, fmt_out, NJ)) return Next::Error;
  return program::guarded(f, [&] { return RC1PAS(status); });
}

}  // namespace

void VADAZ1(RunState& rs, int& MEMOIR, int& status) {
  preparation::run_recoding<Vadaz1>(rs, PROGRAM_CODE, BANNER, MEMOIR, status);
}
