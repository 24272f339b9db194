// The steps that add individuals to a stored hierarchy: P306 for SUPCAH (attachment of
// supplementary elements to its nodes) and P317 for COMPQU (assignment by its dichotomies).
// The tree data set of DATACAH= becomes the hierarchy file NNN.L1; the DATA= data set one
// file NNN.L2 of base individuals followed by the others, told apart by the VARTEST
// variable, as a factor file (IOPT 1) or a binary table.
#include <algorithm>

#include "cards/labels_classification.h"
#include "interface/interface.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/procedures.h"
#include "interface/steps/tree_steps.h"
#include "opener/monitor_text.h"
#include "state/interface_messages.h"

using cards::keyword;
using namespace cards::labels;

namespace {

// PARAM options of the step tables, by position.
constexpr int OPT_NCL = 2, OPT_IOPT = 16, OPT_NNS = 17;
constexpr int FLAG_HISTO = 4, FLAG_DESCRI = 5, FLAG_ARBRE = 6, FLAG_ISORT = 8;

struct Values {
  bool compqu = false;
  int NI = 100000, NI2 = 0, NI1 = 0, NJ = 0, IOPT = 1, NCL = 0, NNS = 10, LECI1 = 1;
  int HISTO = 0, ARBRE = 0, DESCRI = 0, ICLA = 0;
  int ITYPID = 0;
};

StepPermissions permissions(bool compqu) {
  StepPermissions allowed;
  allowed.params = {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  allowed.statements = {1, 1, 0, 0, 0};
  auto& numeric = allowed.numeric[KIND_PARAM - 1];
  auto& flags = allowed.flags[KIND_PARAM - 1];
  numeric[OPT_IOPT - 1] = 1;
  if (compqu) {
    numeric[OPT_NNS - 1] = 1;
    flags[FLAG_ISORT - 1] = 1;
  } else {
    numeric[OPT_NCL - 1] = 1;
    flags[FLAG_HISTO - 1] = flags[FLAG_DESCRI - 1] = flags[FLAG_ARBRE - 1] = 1;
  }
  return allowed;
}

// The checks, the values of the step, and the stop when a note was given.
Values checks(RunState& rs, bool compqu) {
  const StepPermissions allowed = permissions(compqu);
  TABPRC& t = rs.iface.tabprc;
  step_checks(rs, allowed);

  int note = 0;
  tree_dataset_checks(rs, note);
  if (NBVLIS(rs, VAR_LIST) == 0) ERRPRC(rs, Note::VAR_REQUIRED, note);
  if (NBVLIS(rs, VARTEST_LIST) > 1) ERRPRC(rs, Note::VARTEST_ONE_VARIABLE, note);
  if (NBVLIS(rs, VARPOI_LIST) > 1) ERRPRC(rs, Note::VARPOI_ONE_VARIABLE, note);
  if (NBVLIS(rs, IDEN_LIST) > 1) ERRPRC(rs, Note::IDEN_ONE_VARIABLE, note);
  if (NBVLIS(rs, IDEN_LIST) == 0 && t.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, note);
  if (NBVLIS(rs, VARSUP_LIST) > 0)
    ERRPRC(rs, Note::VARSUP_VARDEP_VQUANTI_VGROUP_INER_REFUSED, note);
  if (NBVLIS(rs, VARCLAIR_LIST) > 0) ERRPRC(rs, Note::VCLAIR_REFUSED, note);
  if (NBVLIS(rs, VARJ_LIST) > 0) ERRPRC(rs, Note::VARJ_REFUSED, note);

  Values v;
  v.compqu = compqu;
  PARINT(v.NI, t.proc[PROC_NI], 100000);
  PARINT(v.NI2, t.proc[PROC_NI2], 0);
  v.NI1 = v.NI - v.NI2;
  v.NJ = NBVLIS(rs, VAR_LIST);
  v.IOPT = last_param(rs, OPT_IOPT, 1);
  // The file is a factor file for IOPT 1 and a binary table otherwise: the program is told
  // the form of the file that is written.
  v.LECI1 = v.IOPT == 1 ? 1 : 3;
  if (compqu) {
    v.NNS = last_param(rs, OPT_NNS, 10);
    v.ICLA = last_param_flag(rs, FLAG_ISORT) != 0 ? 1 : 0;
  } else {
    v.NCL = last_param(rs, OPT_NCL, 0);
    v.HISTO = last_param_flag(rs, FLAG_HISTO) != 0 ? 80 : 0;
    v.ARBRE = last_param_flag(rs, FLAG_ARBRE) != 0 ? 1 : 0;
    v.DESCRI = last_param_flag(rs, FLAG_DESCRI) != 0 ? 1 : 0;
  }
  if (NBVLIS(rs, VARPOI_LIST) > 0 && v.IOPT != 1) ERRPRC(rs, Note::VARPOI_REFUSED, note);
  if (note == 1) step_stop(rs);
  return v;
}

// The DATA= data set into NNN.L2: base individuals then the others. Returns the number of
// each sample written.
void convert_samples(RunState& rs, const Values& v, int& C1, int& C2) {
  const TABPRC& t = rs.iface.tabprc;
  const bool fact = v.IOPT == 1;
  FicdatRequest r;
  if (v.compqu) {
    tree_input_line(rs, 2);
    r.unit1 = open_step_input(rs, 2, !fact);
  } else {
    r.unit1 = open_step_input(rs, 2, !fact);
    tree_input_line(rs, 2);
  }
  r.NOTOT = v.NJ;
  r.N1 = v.NJ;
  r.L1 = VAR_LIST;
  r.n_sample = NBVLIS(rs, VARTEST_LIST);
  r.L_sample = VARTEST_LIST;
  r.n_weight = NBVLIS(rs, VARPOI_LIST);
  r.L_weight = VARPOI_LIST;
  r.n_ident = NBVLIS(rs, IDEN_LIST);
  r.L_ident = IDEN_LIST;
  r.NOMISS = t.NOMISS;
  r.samples = 2;
  // The base sample holds at most NI1 individuals: the cards announce NI1 of them, and
  // any more in the file would be read by the program as the first of the others.
  r.limits = {std::max(v.NI1, 0), v.NI2 > 0 ? v.NI2 : (r.n_sample > 0 ? v.NI : 0), 0};
  r.limit = v.NI;
  r.ITYPID = v.ITYPID;
  r.kind = fact ? 1 : 0;
  r.IDRANG = t.IDRANG;
  FICDAT(rs, r);
  if (r.error != 0) step_stop(rs);
  C1 = r.counts[0];
  C2 = r.counts[1];
}

template <cards::Programs P>
void supcah_step(RunState& rs, ProcedureCall& call, StepFor<P> step) {
  constexpr bool compqu = P == cards::Programs("COMPQU");
  Values v = checks(rs, compqu);
  check_name_room(rs, call.n3, v.NJ);
  if (RECNOM(rs, VAR_LIST, v.NJ, 1, call.n3, 1) != 0) {
    int level = 2;
    ERRPRC(rs, Note::VAR_NOT_NUMERIC, level);
  }
  if (NBVLIS(rs, IDEN_LIST) > 0) {
    std::string name;
    int length = 0;
    NAMES(rs, IDEN_LIST, 1, name, v.ITYPID, length);
  }

  // A tree that left rows out goes to the program with its own count of elements, which
  // refuses it naming the first row left out, as in a protocol; so does a tree that names
  // its elements, whose program pairs the rows by their identifiers.
  TreeElements left;
  const int R = convert_tree(rs, &left, user_identifiers(rs));
  int C1 = 0, C2 = 0;
  convert_samples(rs, v, C1, C2);
  v.NI1 = std::min(C1, v.NI1);
  v.NI2 = v.NI2 > 0 ? std::min(C2, v.NI2) : C2;
  v.NI = v.NI1 + v.NI2;
  if (v.NI1 <= 0) {
    ECRMES(rs, " NOTE: LE NOMBRE D'INDIVIDUS DE BASE EST NUL", 90);
    step_stop(rs);
  }
  if (v.NI2 <= 0) {
    ECRMES(rs, " NOTE: LE NOMBRE D'INDIVIDUS TESTS EST NUL", 90);
    step_stop(rs);
  }
  // Base rows past the tree's last element would be read by the program as the first of the
  // others, whether or not the elements are named.
  v.NI1 = rows_for_tree(rs, left, R, v.NI1, true);
  v.NI = v.NI1 + v.NI2;

  const int card = rs.iface.pascom.card_unit;
  rs.units.rewind(card);
  card_text(rs, monitor_text::at_least(call.title, 80).substr(0, 80));
  if constexpr (compqu) {
    card_keywords<compqu::PARAM_LABEL>(step, rs, keyword<"NI1">(v.NI1), keyword<"NJ">(v.NJ),
                                       keyword<"NI2">(v.NI2), keyword<"NNS">(v.NNS),
                                       keyword<"IOPT">(v.IOPT), keyword<"LECAH">(1),
                                       keyword<"LECI1">(v.LECI1), keyword<"LECI2">(-1));
    card_keywords<compqu::OPTIONS_LABEL>(step, rs, keyword<"IFORS">(0), keyword<"ITAB">(0),
                                         keyword<"ISUP">(0), keyword<"ICLA">(v.ICLA));
  } else {
    card_keywords<supcah::PARAM_LABEL>(step, rs, keyword<"NI1">(v.NI1), keyword<"NI2">(v.NI2),
                                       keyword<"NJ">(v.NJ), keyword<"IOPT">(v.IOPT),
                                       keyword<"LECAH">(1), keyword<"LECI1">(v.LECI1),
                                       keyword<"LECI2">(-1));
    card_keywords<supcah::OPTIONS_LABEL>(step, rs, keyword<"IFORS">(0), keyword<"HISTO">(v.HISTO),
                                         keyword<"ARBRE">(v.ARBRE), keyword<"NCL">(v.NCL),
                                         keyword<"DESCRI">(v.DESCRI));
  }
  card_names(rs, call.n3, v.NJ);
  if (v.IOPT != 1) card_text(rs, "*");
  rs.units.rewind(card);
}

}  // namespace

void P306(RunState& rs, ProcedureCall& call, StepFor<"SUPCAH"> step) {
  supcah_step(rs, call, step);
}
void P317(RunState& rs, ProcedureCall& call, StepFor<"COMPQU"> step) {
  supcah_step(rs, call, step);
}
