// The steps that cut a stored hierarchy or describe its nodes: P305 for CLACAH, P311 for
// ZOZEVA, P312 for HISTPR. The tree data set of DATACAH= becomes the hierarchy file NNN.L1;
// the second input NNN.L2 holds the identifiers (CLACAH) or the DATA= table.
#include "cards/labels_classification.h"
#include "interface/steps/procedures.h"

#include "interface/interface.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/tree_steps.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "state/interface_messages.h"

using cards::keyword;
using namespace cards::labels;

namespace {

// PARAM options of the step tables, by position.
constexpr int OPT_NP = 13, OPT_NCLAS = 14, OPT_NOEUD = 15, OPT_IOPT = 16, OPT_NNS = 17;

enum class TreeProgram { CLACAH, ZOZEVA, HISTPR };

StepPermissions permissions(TreeProgram p) {
  StepPermissions allowed;
  allowed.params = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  allowed.statements = {1, 1, 0, 0, 0};
  auto& numeric = allowed.numeric[KIND_PARAM - 1];
  switch (p) {
    case TreeProgram::CLACAH:
      numeric[OPT_NP - 1] = 1;
      break;
    case TreeProgram::ZOZEVA:
      numeric[OPT_NCLAS - 1] = numeric[OPT_NOEUD - 1] = 1;
      break;
    case TreeProgram::HISTPR:
      numeric[OPT_IOPT - 1] = numeric[OPT_NNS - 1] = 1;
      break;
  }
  return allowed;
}

// The checks of the frame, of the tree data set and of the lists; the stop after them when
// a note was given.
void checks(RunState& rs, TreeProgram p) {
  const StepPermissions allowed = permissions(p);
  TABPRC& t = rs.iface.tabprc;
  step_checks(rs, allowed);

  int note = 0;
  tree_dataset_checks(rs, note);
  const bool clacah = p == TreeProgram::CLACAH;
  if (clacah && NBVLIS(rs, VAR_LIST) > 0) ERRPRC(rs, Note::VAR_REFUSED, note);
  if (!clacah && NBVLIS(rs, VAR_LIST) == 0) ERRPRC(rs, Note::VAR_REQUIRED, note);
  if (NBVLIS(rs, VARTEST_LIST) > 1) ERRPRC(rs, Note::VARTEST_ONE_VARIABLE, note);
  if (p != TreeProgram::HISTPR && NBVLIS(rs, VARPOI_LIST) > 0)
    ERRPRC(rs, Note::VARPOI_REFUSED, note);
  if (p == TreeProgram::HISTPR && NBVLIS(rs, VARPOI_LIST) > 1)
    ERRPRC(rs, Note::VARPOI_ONE_VARIABLE, note);
  if (clacah && NBVLIS(rs, IDEN_LIST) > 1) ERRPRC(rs, Note::IDEN_ONE_VARIABLE, note);
  if (clacah && NBVLIS(rs, IDEN_LIST) == 0 && t.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, note);
  if (NBVLIS(rs, VARSUP_LIST) > 0)
    ERRPRC(rs, Note::VARSUP_VARDEP_VQUANTI_VGROUP_INER_REFUSED, note);
  if (NBVLIS(rs, VARCLAIR_LIST) > 0) ERRPRC(rs, Note::VCLAIR_REFUSED, note);
  if (NBVLIS(rs, VARJ_LIST) > 0) ERRPRC(rs, Note::VARJ_REFUSED, note);
  if (note == 1) step_stop(rs);
}

// The DATA= table of ZOZEVA and HISTPR on the second input: the VAR values, the VARTEST
// sample, the VARPOI weights (HISTPR), ranks as identifiers. Returns the rows converted.
int convert_table(RunState& rs, int NI, int NJ, bool fact, bool weights) {
  FicdatRequest r = one_sample_request(rs, NI, 0);
  r.unit1 = open_step_input(rs, 2, !fact);
  tree_input_line(rs, 2);
  r.NOTOT = NJ;
  r.N1 = NJ;
  r.L1 = VAR_LIST;
  if (weights) {
    r.n_weight = NBVLIS(rs, VARPOI_LIST);
    r.L_weight = VARPOI_LIST;
  }
  // The rows carry the identifiers of the IDEN list when there is one, the ranks otherwise.
  if (r.n_ident > 0) {
    std::string name;
    int length = 0;
    NAMES(rs, IDEN_LIST, 1, name, r.ITYPID, length);
  }
  r.kind = fact ? 1 : 0;
  FICDAT(rs, r);
  if (r.error != 0) step_stop(rs);
  return r.counts[0];
}

void title_card(RunState& rs, const std::string& title) {
  card_text(rs, monitor_text::at_least(title, 80).substr(0, 80));
}

}  // namespace

void P305(RunState& rs, ProcedureCall& call, StepFor<"CLACAH"> step) {
  TABPRC& t = rs.iface.tabprc;
  checks(rs, TreeProgram::CLACAH);
  int ITYPID = 0;
  const bool iden = NBVLIS(rs, IDEN_LIST) > 0;
  if (iden) {
    std::string name;
    int length = 0;
    NAMES(rs, IDEN_LIST, 1, name, ITYPID, length);
  }
  int NI = 100000;
  PARINT(NI, t.proc[PROC_NI], 100000);
  const int NP = last_param(rs, OPT_NP, 0);
  if (NP <= 0) obligatory_parameter(rs, "NP");

  SETDSN(rs, 5);
  const int STAF1 = LISDON(rs) != 0 ? 1 : 0;
  if (STAF1 == 1) step_output_line(rs, 1);
  SETDSN(rs, 1);

  // A tree that left rows out: the program takes its elements (R + 1) and passes over the
  // rows of the table left out, as in a protocol.
  TreeElements left;
  const int R = convert_tree(rs, &left, user_identifiers(rs));
  std::string format = monitor_text::fit("(A4)", 80);
  const int unit = open_step_input(rs, 2, false);
  tree_input_line(rs, 2);
  // Under IDRANG with a DATA= data set, its observations are counted as those of an IDEN
  // list are: a tree that left some out is refused on a data set of another count.
  SETDSN(rs, 1);
  const bool data = LISDON(rs) != 0;
  if (!iden && !data) {
    NI = R + 1;
    // The ranks are identifiers: four characters, "****" beyond 9999 (noted below).
    const rt::Format a4 = rt::Format::parse("(A4)");
    for (int i = 1; i <= left.rows(R); ++i) {
      if (rt::write_unit(rs.units, unit, a4, {rt::int_field(i, 4)}) != 0) {
        fatal_stop(rs, " ecriture impossible sur " + rs.units.name(unit));
      }
    }
    rs.units.rewind(unit);
    // FICDAT says it of the observations it reads.
    if (NI > 9999 && t.IDRANG != 0) {
      int level = 1;
      ERRPRC(rs, Note::IDS_OVER_9999, level);
    }
  } else {
    FicdatRequest r = one_sample_request(rs, NI, ITYPID);
    r.unit1 = unit;  // no row is written: NOTOT is 0
    r.ident_unit = unit;
    // One text serves as the converter's format and as the identifier file's: the
    // converter sets it to the binary table's text before it writes the first identifier.
    // Without an IDEN variable the ranks are written "(A4)", as when no data set is read.
    r.ident_format = iden ? FMTDEF("TABL") : format;
    FICDAT(rs, r);
    if (r.error != 0) step_stop(rs);
    if (iden) format = r.format;
    NI = r.counts[0];
    NI = rows_for_tree(rs, left, R, NI);
  }

  const std::vector<int> classes = parmcard_values(rs, NP);
  // For the import of the same step: the partition file, when written, holds NP partitions.
  t.partition_request = STAF1;
  t.NP = NP;
  rs.units.rewind(rs.iface.pascom.card_unit);
  title_card(rs, call.title);
  card_keywords<clacah::PARAM_LABEL>(step, rs, keyword<"NI">(NI), keyword<"NP">(NP),
                                     keyword<"LECAH">(1), keyword<"LECNI">(1),
                                     keyword<"STAF1">(STAF1));
  card_integers(rs, classes);
  card_text(rs, format);
  rs.units.rewind(rs.iface.pascom.card_unit);
}

void P311(RunState& rs, ProcedureCall& call, StepFor<"ZOZEVA"> step) {
  TABPRC& t = rs.iface.tabprc;
  checks(rs, TreeProgram::ZOZEVA);
  int NI = 100000;
  PARINT(NI, t.proc[PROC_NI], 100000);
  const int NJ = NBVLIS(rs, VAR_LIST);
  const int NOEUD = last_param(rs, OPT_NOEUD, 0);
  const int NC = last_param(rs, OPT_NCLAS, 5);
  if (NOEUD <= 0) obligatory_parameter(rs, "NOEUD");
  check_name_room(rs, call.n3, NJ);
  if (RECNOM(rs, VAR_LIST, NJ, 1, call.n3, 1) != 0) {
    int level = 2;
    ERRPRC(rs, Note::VAR_NOT_NUMERIC, level);
  }

  // A tree that left rows out goes to the program with its own count of elements, which
  // refuses it naming the first row left out, as in a protocol; so does a tree that names
  // its elements, whose program pairs the rows by their identifiers.
  TreeElements left;
  const int R = convert_tree(rs, &left, user_identifiers(rs));
  NI = convert_table(rs, NI, NJ, false, false);
  NI = rows_for_tree(rs, left, R, NI);

  const std::vector<int> nodes = parmcard_values(rs, NOEUD);
  rs.units.rewind(rs.iface.pascom.card_unit);
  title_card(rs, call.title);
  card_keywords<zozeva::PARAM_LABEL>(step, rs, keyword<"NI">(NI), keyword<"NJ">(NJ),
                                     keyword<"NOEUD">(NOEUD), keyword<"NC">(NC), keyword<"COR">(1),
                                     keyword<"LECAH">(1), keyword<"LECIJ">(3));
  card_integers(rs, nodes);
  card_names(rs, call.n3, NJ);
  card_text(rs, "*");
  rs.units.rewind(rs.iface.pascom.card_unit);
}

void P312(RunState& rs, ProcedureCall& call, StepFor<"HISTPR"> step) {
  TABPRC& t = rs.iface.tabprc;
  checks(rs, TreeProgram::HISTPR);
  int NI = 100000;
  PARINT(NI, t.proc[PROC_NI], 100000);
  const int NJ = NBVLIS(rs, VAR_LIST);
  const int NNS = last_param(rs, OPT_NNS, 0);
  const int IOPT = last_param(rs, OPT_IOPT, 1);
  if (NNS <= 0) obligatory_parameter(rs, "NNS");
  if (IOPT != 1 && NBVLIS(rs, VARPOI_LIST) > 0) {
    int level = 2;
    ERRPRC(rs, Note::VARPOI_REFUSED, level);
  }

  TreeElements left;  // as for ZOZEVA
  const int R = convert_tree(rs, &left, user_identifiers(rs));
  NI = convert_table(rs, NI, NJ, IOPT == 1, true);
  NI = rows_for_tree(rs, left, R, NI);

  const int LECIJ = IOPT == 1 ? 1 : 3;
  rs.units.rewind(rs.iface.pascom.card_unit);
  title_card(rs, call.title);
  card_keywords<histpr::PARAM_LABEL>(
      step, rs, keyword<"NI">(NI), keyword<"NJ">(NJ), keyword<"NFSTOC">(NJ), keyword<"NNS">(NNS),
      keyword<"IOPT">(IOPT), keyword<"LECAH">(1), keyword<"LECIJ">(LECIJ));
  if (IOPT != 1) card_text(rs, "*");
  rs.units.rewind(rs.iface.pascom.card_unit);
}
