// P207 and P208: the step procedures of the regression programs REGQOX and VIZURU. Their
// individuals fall into three samples told apart by the VARTEST variable: base (1), test (2)
// and anonymous (3), of sizes NIB, NIT and NIA.
#include "cards/labels_regression.h"
#include "interface/steps/regqox_vizuru_steps.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "exchange/observations.h"
#include "interface/interface.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/procedures.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "state/interface_messages.h"

using cards::keyword;
using monitor_text::trim_right;
using namespace cards::labels;

namespace {

// REGRES options by position: numeric TYPREG NGR1..NGR4 FENTR FSORT KBMAX KB1 KB2; flags
// NMOY IMPYY IMPVOI IMPAFF.
enum { R_TYPREG, R_NGR1, R_NGR2, R_NGR3, R_NGR4, R_FENTR, R_FSORT, R_KBMAX, R_KB1, R_KB2 };
// Positions in the flag arrays, both in the permissions and in a statement's options, so the order
// here must match the order in which the options are stored.
enum { F_NMOY, F_IMPYY, F_IMPVOI, F_IMPAFF };
constexpr int PARAM_IOPT = 15;

// The two programs share one permission table. REGQOX may use the numeric options TYPREG to FSORT
// and the flags NMOY and IMPYY, while VIZURU may use KBMAX, KB1, KB2, IMPVOI, IMPAFF and, in a
// PARAM statement, IOPT.
StepPermissions permissions(bool vizuru) {
  StepPermissions p;
  p.params = {1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0};
  p.statements = {1, vizuru ? 1 : 0, 0, 1, 0};
  auto& num = p.numeric[KIND_REGRES - 1];
  auto& flags = p.flags[KIND_REGRES - 1];
  if (vizuru) {
    p.numeric[KIND_PARAM - 1][PARAM_IOPT] = 1;
    num[R_KBMAX] = num[R_KB1] = num[R_KB2] = 1;
    flags[F_IMPVOI] = flags[F_IMPAFF] = 1;
  } else {
    // Counts on the enumeration keeping TYPREG, NGR1 to NGR4, FENTR and FSORT next to each other;
    // an option inserted between them would become permitted for REGQOX too.
    for (int k = R_TYPREG; k <= R_FSORT; ++k) num[static_cast<std::size_t>(k)] = 1;
    flags[F_NMOY] = flags[F_IMPYY] = 1;
  }
  return p;
}

int count(RunState& rs, int list) { return NBVLIS(rs, list); }

void note(RunState& rs, const std::string& text) { ECRMES(rs, text, 90); }

// The frame's first checks: PROC parameters, statements and their options.
void frame_checks(RunState& rs, const StepPermissions& allowed) { step_checks(rs, allowed); }

// The list tests of a step, in the procedure's order: per rule, the note when the list's
// count is 0 (most 0), above most (most 1), or above 0 (most -1); then neither IDEN nor
// IDRANG (note 4) and a DATACAH= data set (note 33). The notes are collected, then the stop.
struct ListRule {
  int list, most;
  Note note;
};
void list_notes(RunState& rs, std::initializer_list<ListRule> rules) {
  // Shared by the tests below, so that one run reports every list at fault before the stop.
  int flag = 0;
  SETDSN(rs, 1);
  for (const ListRule& r : rules) {
    const int n = count(rs, r.list);
    // With most -1 the maximum turns the bound into 0, so a single variable is refused; with most
    // 1 the note comes from the second variable on. A list that needs exactly one variable
    // therefore takes two rules, one with 0 and one with 1.
    if (r.most == 0 ? n == 0 : n > std::max(r.most, 0)) ERRPRC(rs, r.note, flag);
  }
  if (count(rs, IDEN_LIST) == 0 && rs.iface.tabprc.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, flag);
  // Data set 2 stays selected on return, so a caller must select data set 1 again before it counts
  // lists.
  SETDSN(rs, 2);
  if (LISDON(rs) != 0) ERRPRC(rs, Note::DATACAH_REFUSED, flag);
  if (flag == 1) step_stop(rs);
}

// The identifier's kind: 0 rank, 1 numeric identifier, 2 character identifier.
int identifier_kind(RunState& rs) {
  // Returns before NAMES is called, since there is no first variable to ask about; the rank then
  // serves as identifier.
  if (count(rs, IDEN_LIST) == 0) return 0;
  std::string name;
  int type = 0, length = 0;
  NAMES(rs, IDEN_LIST, 1, name, type, length);
  return type;
}

// The step-file line of input k; these steps write it with one trailing blank.
void input_line(RunState& rs, int k) {
  // For k = 2 the line is "$F12=", the step digits, then ".L2 ": the same k gives both the file
  // number and the suffix.
  rs.units.write_line(
      rs.iface.ficsas.step_unit,
      "$F1" + std::to_string(k) + "=" + step_digits_text(rs) + ".L" + std::to_string(k) + " ");
}

// The sample sizes before and after the reading, common to both procedures.
struct Samples {
  // Call before() ahead of the reading, then after() with the counts, then check(). Until after()
  // has run, the sizes are requests and not numbers of rows.
  int NIB = 100000, NIT = 0, NIA = 0, NI = 0;
  // Indexed by sample number less 1: base, test, anonymous.
  std::array<int, 3> limits{};
  bool vartest = false;

  void before(RunState& rs) {
    const TABPRC& t = rs.iface.tabprc;
    PARINT(NIB, t.proc[PROC_NIB], 100000);
    PARINT(NIT, t.proc[PROC_NIT], 0);
    PARINT(NIA, t.proc[PROC_NIA], 0);
    // Also the cap on the whole reading. It is taken before the counts are known, so it includes
    // the large default of NIB when none was given.
    NI = NIB + NIT + NIA;
    vartest = count(rs, VARTEST_LIST) > 0;
    // Without VARTEST each row is read as sample 1, so its limit must also hold the test and
    // anonymous rows. NIB 100, NIT 20 and NIA 10 give a limit of 130; with VARTEST it stays 100.
    limits[0] = !vartest && NIT + NIA > 0 ? NI : NIB;
    // With VARTEST a size of 0 means that none was asked for, so the sample is bounded only by the
    // total. Without VARTEST the limit stays equal to NIT, and p208_read relies on that when it
    // subtracts it.
    limits[1] = NIT == 0 && vartest ? NI : NIT;
    limits[2] = NIA == 0 && vartest ? NI : NIA;
  }
  // counts: per sample; without VARTEST the first is the number of observations kept less
  // NIT and NIA.
  void after(const std::array<int, 3>& counts) {
    // With VARTEST the rows found in each sample replace the requested sizes. Without it NIT and
    // NIA keep their requested values, and only the base size follows from the reading.
    if (vartest) {
      NIB = counts[0], NIT = counts[1], NIA = counts[2];
    } else {
      NIB = std::min(limits[0], counts[0]);
    }
    NI = NIB + NIT + NIA;
  }
  // Notes 31 and the empty base sample: both stop the run.
  void check(RunState& rs) const {
    int level = 2;
    if (NI < 1) ERRPRC(rs, Note::DATA_EMPTY, level);
    // NIB can be below 1 while NI is not. In VIZURU without VARTEST, 15 rows read with NIT 20 and
    // NIA 0 give NIB = -5 and NI = 15, which passes the first test and stops here.
    if (NIB < 1) {
      note(rs, " NOTE: LE NOMBRE D'INDIVIDUS DE BASE EST NUL");
      step_stop(rs);
    }
  }
};

// The value of a REGRES option as a 4-byte real, or its default when not given.
float real_option(const Value8& v, float fallback) {
  return value_given(v) ? static_cast<float>(value_real(v)) : fallback;
}

// A field of exactly 10 columns with 5 decimals. 9999.5 just fits as "9999.50000"; 12345.5 would
// need 11 columns and becomes ten asterisks, so the fields after it keep their columns.
std::string f10_5(double x) {
  char b[64];
  std::snprintf(b, sizeof b, "%10.5f", x);
  std::string s = b;
  return s.size() > 10 ? std::string(10, '*') : s;
}

}  // namespace

// ---- REGQOX -----------------------------------------------------------------------------

void P207(RunState& rs, ProcedureCall& call, StepFor<"REGQOX"> step) {
  TABPRC& t = rs.iface.tabprc;
  NameView& names = call.n3;
  frame_checks(rs, permissions(false));
  list_notes(rs, {{VAR_LIST, 0, Note::VAR_REQUIRED},
                  {VARTEST_LIST, 1, Note::VARTEST_ONE_VARIABLE},
                  {VARPOI_LIST, -1, Note::VARPOI_REFUSED},
                  {IDEN_LIST, 1, Note::IDEN_ONE_VARIABLE},
                  {VARDEP_LIST, 0, Note::VARDEP_REQUIRED},
                  {VARDEP_LIST, 1, Note::VARDEP_ONE_VARIABLE},
                  {VQUALI_LIST, -1, Note::VQUALI_VARCAH_VARPAR_REFUSED},
                  {VARCLAIR_LIST, -1, Note::VCLAIR_REFUSED},
                  {VARJ_LIST, -1, Note::VARJ_REFUSED}});

  int flag = 0;
  P207Values v;
  Samples s;
  // list_notes ended on data set 2; the list counts below must come from data set 1.
  SETDSN(rs, 1);
  s.before(rs);
  // The dependent variable is counted with the explanatory ones and takes the last place, which
  // NUM records. Five VAR variables give NJ = 6 and NUM = 6.
  v.NJ = count(rs, VAR_LIST) + 1;
  v.NUM = v.NJ;
  int TYPREG = 0;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_REGRES) continue;
    PARINT(TYPREG, t.values[i][R_TYPREG], 0);
    for (int k = 0; k < 4; ++k)
      PARINT(v.NGR[static_cast<std::size_t>(k)], t.values[i][R_NGR1 + k], 0);
    // Each REGRES statement sets the thresholds afresh: one that leaves FENTR or FSORT out brings
    // back 4.0 or 3.8, even if an earlier statement gave a value.
    v.FENTR = real_option(t.values[i][R_FENTR], 4.0f);
    v.FSORT = real_option(t.values[i][R_FSORT], 3.8f);
    v.NMOY = t.options[i][F_NMOY] != 0 ? 1 : 0;
    v.NYY = t.options[i][F_IMPYY] != 0 ? 1 : 0;
  }
  // Tested before the split below, which has a meaning only for 0 to 7. Without a REGRES statement
  // TYPREG stays 0 and passes.
  if (TYPREG < 0 || TYPREG > 7) {
    note(rs, " NOTE: LE PARAMETRE TYPREG (=" + int_field(TYPREG, 3) +
                 " ) DOIT ETRE COMPRIS ENTRE 0 ET 7");
    step_stop(rs);
  }
  // One option feeds two card parameters, and at most one of them is nonzero: TYPREG 2 gives NPA 2
  // and IPOS 0, TYPREG 6 gives NPA 0 and IPOS 2.
  v.NPA = TYPREG <= 4 ? TYPREG : 0;
  v.IPOS = TYPREG > 4 ? TYPREG - 4 : 0;

  // Must come before RECNOM, which fills the name words up to number NJ.
  if (v.NJ > names.room4()) {
    note(rs, " NOTE: TROP DE VARIABLES POUR LA PLACE DE TRAVAIL DE L'ETAPE");
    step_stop(rs);
  }
  if (RECNOM(rs, VAR_LIST, v.NJ - 1, 1, names, 1) != 0) ERRPRC(rs, Note::VAR_NOT_NUMERIC, flag);
  // The name goes to word NJ, the same place as the variable's value in the rows. The stop waits
  // for both calls, so that both notes can appear.
  if (RECNOM(rs, VARDEP_LIST, 1, 1, names, v.NJ) != 0) ERRPRC(rs, Note::VARDEP_NOT_NUMERIC, flag);
  if (flag == 1) step_stop(rs);
  const int ITYPID = identifier_kind(rs);

  // The three samples into one binary table, the dependent variable last in each row.
  const int unit = rs.iface.pascom.data_units[0];
  OUVDIR(rs, unit, step_input_file(rs, 1));
  input_line(rs, 1);
  FicdatRequest r;
  // The row width is N1 + N2: the VAR values, then the one dependent value.
  r.NOTOT = v.NJ;
  r.N1 = v.NJ - 1;
  r.N2 = 1;
  r.L1 = VAR_LIST;
  r.L2 = VARDEP_LIST;
  r.n_sample = count(rs, VARTEST_LIST);
  r.n_ident = count(rs, IDEN_LIST);
  r.L_sample = VARTEST_LIST;
  r.L_ident = IDEN_LIST;
  r.NOMISS = t.NOMISS;
  r.unit1 = unit;
  r.samples = 3;
  r.limits = s.limits;
  r.limit = s.NI;
  r.ITYPID = ITYPID;
  r.IDRANG = t.IDRANG;
  FICDAT(rs, r);
  if (r.error != 0) step_stop(rs);
  // Replaces the requested sizes with those read; the card values are copied only after this and
  // the check, so that the cards describe the table just written.
  s.after(r.counts);
  s.check(rs);
  v.NI = s.NI, v.NIB = s.NIB, v.NIT = s.NIT;

  // Rewound before writing so that the cards start the file, and again afterwards so that the next
  // reader begins at the title.
  rs.units.rewind(rs.iface.pascom.card_unit);
  p207_cards(step, rs, call.title, v, names);
  rs.units.rewind(rs.iface.pascom.card_unit);
}

void p207_cards(StepFor<"REGQOX"> step, RunState& rs, const std::string& title, const P207Values& v,
                const NameView& names) {
  // Padded first, then cut: the title card is 80 columns wide whether the title is shorter or
  // longer.
  card_text(rs, monitor_text::at_least(title, 80).substr(0, 80));
  card_keywords<regqox::PARAM_LABEL>(
      step, rs, keyword<"NI">(v.NI), keyword<"NIB">(v.NIB), keyword<"NIT">(v.NIT),
      keyword<"NJ">(v.NJ), keyword<"NMOY">(v.NMOY), keyword<"IPOS">(v.IPOS), keyword<"NPA">(v.NPA),
      keyword<"NUM">(v.NUM), keyword<"LECIJ">(v.LECIJ));
  card_keywords<regqox::OPTIONS_LABEL>(step, rs, keyword<"IOUT">(v.IOUT), keyword<"NYY">(v.NYY),
                                       keyword<"NGR1">(v.NGR[0]), keyword<"NGR2">(v.NGR[1]),
                                       keyword<"NGR3">(v.NGR[2]), keyword<"NGR4">(v.NGR[3]));
  // The thresholds card exists only for NPA 2, that is TYPREG 2. FENTR and FSORT given with
  // another type are read but not written.
  if (v.NPA == 2) {
    std::string seuils;
    // The 4-byte values are widened to double only for printing; five decimals hide the
    // difference, so the default 3.8 appears as "   3.80000".
    for (double x : cards::written_values<regqox::SEUILS_LABEL>(
             keyword<"FENTR">(static_cast<double>(v.FENTR)),
             keyword<"FSORT">(static_cast<double>(v.FSORT))))
      seuils += f10_5(x);
    card_text(rs, seuils);
  }
  card_names(rs, names, v.NJ);
  card_text(rs, "*");
}

// ---- VIZURU -----------------------------------------------------------------------------

void P208(RunState& rs, ProcedureCall& call, StepFor<"VIZURU"> step) {
  TABPRC& t = rs.iface.tabprc;
  NameView& names = call.n3;
  frame_checks(rs, permissions(true));
  list_notes(rs, {{VAR_LIST, 0, Note::VAR_REQUIRED},
                  {VARTEST_LIST, 1, Note::VARTEST_ONE_VARIABLE},
                  {VARPOI_LIST, 1, Note::VARPOI_ONE_VARIABLE},
                  {IDEN_LIST, 1, Note::IDEN_ONE_VARIABLE},
                  {VARCLAIR_LIST, -1, Note::VCLAIR_REFUSED},
                  {VARJ_LIST, -1, Note::VARJ_REFUSED}});

  int flag = 0;
  P208Values v;
  Samples s;
  SETDSN(rs, 1);
  s.before(rs);
  v.NJ1 = count(rs, VAR_LIST);
  v.NQUANT = count(rs, VQUANTI_LIST);
  v.NQUALI = count(rs, VQUALI_LIST);
  v.NJ2 = v.NQUANT + v.NQUALI;
  const int NJ = v.NJ1 + v.NJ2;
  // Names and row values share one layout: VAR, VQUANTI, VQUALI, then the weight if there is one.
  // NJ leaves the weight out and NJT counts it.
  const int NJT = NJ + count(rs, VARPOI_LIST);
  int KB1 = 0, KB2 = 0;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    const int kind = t.kinds[static_cast<std::size_t>(i)];
    if (kind == KIND_PARAM) PARINT(v.IOPT, t.values[i][PARAM_IOPT], 1);
    if (kind != KIND_REGRES) continue;
    PARINT(v.KBMAX, t.values[i][R_KBMAX], 0);
    PARINT(KB1, t.values[i][R_KB1], 0);
    PARINT(KB2, t.values[i][R_KB2], 0);
    v.IVOIS = t.options[i][F_IMPVOI];
    v.IAFF = t.options[i][F_IMPAFF];
  }
  v.IPOND = count(rs, VARPOI_LIST) > 0 ? 1 : 0;
  // LECIJ2 also tells the rest of the step whether a second file exists: 3 means that unit 2 is
  // opened, written and rewound, -1 that everything goes to unit 1.
  v.LECIJ1 = v.IOPT == 1 ? 1 : 3;
  v.LECIJ2 = v.IOPT == 1 ? 3 : -1;
  // Keeps the requested neighbour counts that lie in 1 to KBMAX, then adds KBMAX itself unless it
  // was one of them. KBMAX 10 with KB1 5 and KB2 0 gives 5, 10; KB1 10 with KB2 5 gives 10, 5.
  for (int kb : {KB1, KB2}) {
    if (kb >= 1 && kb <= v.KBMAX) v.VOISINS.push_back(kb);
  }
  if (v.KBMAX != KB1 && v.KBMAX != KB2) v.VOISINS.push_back(v.KBMAX);
  if (v.KBMAX <= 0) {
    note(rs, " NOTE: LE PARAMETRE KBMAX DE L'INSTRUCTION VOISIN EST OBLIGATOIRE");
    step_stop(rs);
  }

  // The files: a FACT file and 4-byte rows of the values to estimate, or one binary table.
  const int unit1 = rs.iface.pascom.data_units[0], unit2 = rs.iface.pascom.data_units[1];
  // The first file is formatted text here, so it is opened as such instead of through OUVDIR,
  // which serves the tables written by record number.
  if (v.IOPT == 1) {
    rt::OpenSpec spec{std::string(trim_right(step_input_file(rs, 1))), rt::Status::Unknown,
                      rt::Action::ReadWrite, rt::Form::Formatted, 0};
    if (const int e = rs.units.open(unit1, spec))
      fatal_stop(rs, " ouverture impossible de " + spec.file + ": " + rt::iostat_text(e));
  } else {
    OUVDIR(rs, unit1, step_input_file(rs, 1));
  }
  input_line(rs, 1);
  if (v.LECIJ2 == 3) {
    OUVDIR(rs, unit2, step_input_file(rs, 2));
    input_line(rs, 2);
  }

  // The class counts of the qualitative variables, from the step's in-line card file.
  if (v.NQUALI >= 1 && !parmcard_integers(rs, v.NQUALI, v.CLASSES)) {
    note(rs, " NOTE: ERREUR DANS LES PARMCARDS");
    step_stop(rs);
  }

  // Compared with NJT and not NJ, because the weight's name takes a word as well.
  if (NJT > names.room4()) {
    note(rs, " NOTE: TROP DE VARIABLES POUR LA PLACE DE TRAVAIL DE L'ETAPE");
    step_stop(rs);
  }
  if (RECNOM(rs, VAR_LIST, v.NJ1, 1, names, 1) != 0) ERRPRC(rs, Note::VAR_NOT_NUMERIC, flag);
  // Each list starts right after the one before. With 3 VAR, 2 VQUANTI, 1 VQUALI and a weight, the
  // names fill words 1-3, 4-5, 6 and 7.
  if (v.NQUANT > 0 && RECNOM(rs, VQUANTI_LIST, v.NQUANT, 1, names, v.NJ1 + 1) != 0)
    ERRPRC(rs, Note::VQUANTI_NOT_NUMERIC, flag);
  if (v.NQUALI > 0 && RECNOM(rs, VQUALI_LIST, v.NQUALI, 1, names, v.NJ1 + v.NQUANT + 1) != 0)
    ERRPRC(rs, Note::VQUALI_NOT_NUMERIC, flag);
  if (v.IPOND == 1 && RECNOM(rs, VARPOI_LIST, 1, 1, names, NJ + 1) != 0)
    ERRPRC(rs, Note::VARPOI_NOT_NUMERIC, flag);
  const int ITYPID = identifier_kind(rs);
  if (flag == 1) step_stop(rs);

  const std::array<int, 3> counts = p208_read(rs, v, s.limits, s.NI, NJT, ITYPID, unit1, unit2);
  s.after(counts);
  s.check(rs);
  // Ranks above 9999 do not fit the 4 identifier columns, nor do some numeric identifiers; either
  // case calls for the note.
  identifiers_note(rs, (v.read > 9999 && t.IDRANG != 0) || v.ids_cut, flag);
  v.NIB = s.NIB, v.NIT = s.NIT, v.NIA = s.NIA;

  rs.units.rewind(rs.iface.pascom.card_unit);
  p208_cards(step, rs, call.title, v, names);
  rs.units.rewind(rs.iface.pascom.card_unit);
}

// Reads the observations once, writes the kept ones to one or two files according to IOPT, and
// returns the rows per sample. It also sets v.read and v.ids_cut, which the caller needs for the
// identifier note.
std::array<int, 3> p208_read(RunState& rs, P208Values& v, const std::array<int, 3>& limits, int NI,
                             int NJT, int ITYPID, int unit1, int unit2) {
  const TABPRC& t = rs.iface.tabprc;
  const int NJ = v.NJ1 + v.NJ2;
  const rt::Format fact = rt::Format::parse(trim_right(FMTDEF("FACT")));
  std::vector<double> X8(static_cast<std::size_t>(NJT) + 1), X(static_cast<std::size_t>(NJT) + 1);
  std::vector<float> row(static_cast<std::size_t>(std::max(NJT, 1)));
  std::vector<int> CID;
  std::vector<rt::OutItem> items;
  std::string BUF;
  std::array<int, 3> counts{};
  int previous = 1;
  bool unsorted = false;
  v.read = 0;
  SETDSN(rs, 1);
  ABUF();
  long& records1 = rs.nenreg.count[static_cast<std::size_t>(unit1)];
  long& records2 = rs.nenreg.count[static_cast<std::size_t>(unit2)];
  // Writes one 4-byte word at the next record. The counter is a reference into the run state, so
  // the number of records written remains known there after this function returns.
  const auto direct = [&](int unit, long& records, const void* word) {
    std::array<std::byte, 4> b;
    std::memcpy(b.data(), word, 4);
    if (const int e = rs.units.write_direct(unit, ++records, b))
      fatal_stop(rs, " ecriture impossible sur " + rs.units.name(unit) + ": " + rt::iostat_text(e));
  };
  for (;;) {
    Value8 V4{}, V5{}, V6{};
    int IEND = 0;
    DATLEX(rs,
           {.NJ = NJ,
            .N1 = v.NJ1,
            .N2 = v.NQUANT,
            .N3 = v.NQUALI,
            .K4 = count(rs, VARTEST_LIST),
            .K5 = count(rs, VARPOI_LIST),
            .K6 = count(rs, IDEN_LIST),
            .NOMISS = t.NOMISS,
            .L1 = VAR_LIST,
            .L2 = VQUANTI_LIST,
            .L3 = VQUALI_LIST,
            .L4 = VARTEST_LIST,
            .L5 = VARPOI_LIST,
            .L6 = IDEN_LIST},
           CID, X8, X, BUF, V4, V5, V6, IEND);
    // The total is tested after the read, so one observation beyond NI may be fetched; it is
    // neither counted nor written.
    if (IEND == 1 || v.read >= NI) break;
    // Skipped observations do not advance v.read, so they use up neither a rank nor a place in the
    // total.
    if (IEND != 0) continue;
    ++v.read;
    std::string id;
    // A character identifier keeps its first 4 bytes, with zero bytes turned into blanks because
    // the result goes into a text file or a name word.
    if (ITYPID == 2) {
      id.assign(reinterpret_cast<const char*>(V6.data()), 4);
      std::replace(id.begin(), id.end(), '\0', ' ');
    } else {
      const double x = value_real(V6);  // beyond 4 columns, or not a number: "****"
      id = int_field(ITYPID != 1          ? v.read
                     : std::fabs(x) < 1e9 ? static_cast<long long>(x)
                                          : 99999,
                     4);
      v.ids_cut = v.ids_cut || identifier_cut(ITYPID, id);
    }
    const double sv = count(rs, VARTEST_LIST) > 0 ? value_real(V4) : 1.0;
    // Written as a negated range so that a value that is not a number is refused too. 3.7 counts
    // as sample 3, 0.9 is dropped. The observation has already been counted in v.read.
    if (!(sv >= 1.0 && sv < 4.0)) continue;
    const int s = static_cast<int>(sv);
    int& c = counts[static_cast<std::size_t>(s - 1)];
    // A full sample drops its further rows before the order test, so only rows that are kept can
    // mark the file as unsorted.
    if (c >= limits[static_cast<std::size_t>(s - 1)]) continue;
    ++c;
    if (s < previous) unsorted = true;
    previous = s;
    const float weight = count(rs, VARPOI_LIST) > 0 ? static_cast<float>(value_real(V5)) : 1.0f;
    // DATLEX is asked for NJ variables only; putting the weight in the last place lets the loops
    // up to NJT write it like any other column.
    if (count(rs, VARPOI_LIST) > 0) X[static_cast<std::size_t>(NJT - 1)] = weight;
    if (v.IOPT == 1) {
      items.clear();
      // The item is a view of id and not a copy, so id must stay unchanged until the row is
      // written.
      items.emplace_back(std::string_view(id));
      items.emplace_back(static_cast<double>(weight));
      items.emplace_back(static_cast<double>(weight));
      for (int j = 0; j < v.NJ1; ++j) items.emplace_back(X[static_cast<std::size_t>(j)]);
      if (const int e = rt::write_unit(rs.units, unit1, fact, items))
        fatal_stop(rs,
                   " ecriture impossible sur " + rs.units.name(unit1) + ": " + rt::iostat_text(e));
      // The program reads these rows as a binary table: each starts with the identifier.
      direct(unit2, records2, id.data());
      // The VAR values are already in the first file, so only the rest go here. With NJ1 3 and NJT
      // 6 a row takes 4 records: the identifier and three values.
      for (int j = v.NJ1; j < NJT; ++j) {
        const float x = static_cast<float>(X[static_cast<std::size_t>(j)]);
        direct(unit2, records2, &x);
      }
    } else {
      // One table holds everything: each row takes NJT + 1 records, the identifier first.
      direct(unit1, records1, id.data());
      for (int j = 0; j < NJT; ++j) {
        const float x = static_cast<float>(X[static_cast<std::size_t>(j)]);
        direct(unit1, records1, &x);
      }
    }
  }
  FBUF();
  rs.units.rewind(unit1);
  if (v.LECIJ2 == 3) rs.units.rewind(unit2);
  // Reported only once the reading is closed and the files are rewound; the loop just remembers
  // the disorder.
  if (unsorted) {
    note(rs, " NOTE: LE FICHIER DATA N'A PAS ETE PREALABLEMENT TRIE SELON LA VARIABLE VARTEST");
    step_stop(rs);
  }
  // All rows were counted as sample 1, so the base size is what remains after the requested test
  // and anonymous rows: 130 read with NIT 20 and NIA 10 leaves 100. The caller catches a result
  // below 1.
  if (count(rs, VARTEST_LIST) == 0) counts[0] = v.read - limits[1] - limits[2];
  return counts;
}

void p208_cards(StepFor<"VIZURU"> step, RunState& rs, const std::string& title, const P208Values& v,
                const NameView& names) {
  const int NJ = v.NJ1 + v.NJ2;
  card_text(rs, monitor_text::at_least(title, 80).substr(0, 80));
  card_keywords<vizuru::PARAM_LABEL>(
      step, rs, keyword<"NIB">(v.NIB), keyword<"NIT">(v.NIT), keyword<"NIA">(v.NIA),
      keyword<"NJ1">(v.NJ1), keyword<"NJ2">(v.NJ2), keyword<"NFSTOC">(v.NJ1),
      keyword<"KBMAX">(v.KBMAX), keyword<"IOPT">(v.IOPT), keyword<"IPOND">(v.IPOND),
      keyword<"LECIJ1">(v.LECIJ1), keyword<"LECIJ2">(v.LECIJ2));
  // NESTIM must equal the number of values on the neighbour card written further down, hence the
  // size of the same vector.
  card_keywords<vizuru::OPTIONS_LABEL>(
      step, rs, keyword<"NQUANT">(v.NQUANT), keyword<"NQUALI">(v.NQUALI),
      keyword<"NCLASS">(v.NCLASS), keyword<"NESTIM">(static_cast<int>(v.VOISINS.size())),
      keyword<"IOUT">(v.IOUT), keyword<"IVOIS">(v.IVOIS), keyword<"IAFF">(v.IAFF));
  // Words first to first + n - 1 of names, as a name card.
  const auto words = [&](int first, int n) {
    std::vector<std::string> store(static_cast<std::size_t>(n / 2 + 1), std::string(8, ' '));
    NameView part(store, 1);
    for (int k = 0; k < n; ++k) part.set_word4(k + 1, names.word4(first + k));
    card_names(rs, part, n);
  };
  if (v.NQUANT >= 1) words(v.NJ1 + 1, v.NQUANT);
  if (v.NQUALI >= 1) {
    words(v.NJ1 + v.NQUANT + 1, v.NQUALI);
    card_integers(rs, v.CLASSES);
  }
  if (!v.VOISINS.empty()) card_integers(rs, v.VOISINS);
  // One digit per variable, 0 for VAR and 1 for those to estimate: NJ1 3 and NJ2 2 give 0, 0, 0,
  // 1, 1. The weight has no digit. With IOPT 1 the split into two files already separates them.
  if (v.IOPT != 1) {
    std::vector<int> organ(static_cast<std::size_t>(NJ), 1);
    std::fill_n(organ.begin(), v.NJ1, 0);
    card_digits(rs, organ);
  }
  // The names of the LISTE card as the program reads them: with IOPT 1 those of the
  // values of the second file (the variables to estimate), else all; the weight's last.
  if (v.IOPT == 1) {
    // The count matches the values that p208_read puts after the identifier in each row of the
    // second file; a change to one must be made in the other.
    words(v.NJ1 + 1, v.NJ2 + v.IPOND);
  } else {
    card_names(rs, names, NJ + v.IPOND);
  }
  card_text(rs, "*");
}
