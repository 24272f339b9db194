// The steps of the contribution programs: P308 (CNCAFA) and P309 (CNCACR, CNCACP) for the
// classes and nodes of a stored hierarchy, P314 (CNPAFA) and P315 (CNPACR, CNPACP) for the
// classes of partitions held as variables of the data set.
#include <algorithm>
#include <string>
#include <vector>

#include "cards/labels_contributions.h"
#include "interface/interface.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/procedures.h"
#include "interface/steps/tree_steps.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "state/interface_messages.h"

using cards::keyword;
using namespace cards::labels;

namespace {

// PARAM options used here (positions from 0 in the option tables).
constexpr int OPT_NNS = 16, OPT_OPTION = 18;
constexpr int FLAG_ISORT = 7, FLAG_DIPOLE = 8;

// MEMBER1 NI PREFIX PRT LARG; TITRE and PARAM.
StepPermissions permissions(std::initializer_list<int> numeric, std::initializer_list<int> flags) {
  StepPermissions p;
  p.params = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  p.statements = {1, 1, 0, 0, 0};
  for (int j : numeric) p.numeric[KIND_PARAM - 1][static_cast<std::size_t>(j)] = 1;
  for (int j : flags) p.flags[KIND_PARAM - 1][static_cast<std::size_t>(j)] = 1;
  return p;
}

// The checks of the parameters, statements and options; a refused statement or option
// stops the run.
void check_statements(RunState& rs, const StepPermissions& allowed) { step_checks(rs, allowed); }

int count(RunState& rs, int list) { return NBVLIS(rs, list); }

// The PARAM statements in turn: each sets the value to its default, then takes the option
// when the statement gives it, so the last one decides.
int last_param_value(const TABPRC& t, int option, int def) {
  int v = def;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_PARAM) continue;
    PARINT(v, t.values[i][option], def);
  }
  return v;
}
int last_param_flag(const TABPRC& t, int flag) {
  int v = 0;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] == KIND_PARAM) v = t.options[i][flag];
  }
  return v;
}

// The identifier's kind: the type of the IDEN variable (1 numeric, 2 character), 0 without.
int identifier_kind(RunState& rs) {
  if (count(rs, IDEN_LIST) == 0) return 0;
  std::string name;
  int type = 0, length = 0;
  NAMES(rs, IDEN_LIST, 1, name, type, length);
  return type;
}

// Input k of the step: its file directory + NNN.Lk on the k-th step data unit, opened as a
// text file or for direct access, then its line "$F1k=NNN.Lk " on the step file.
int open_input(RunState& rs, int k, bool direct) {
  const int unit = rs.iface.pascom.data_units[static_cast<std::size_t>(k - 1)];
  const std::string name = step_input_file(rs, k);
  if (direct) {
    OUVDIR(rs, unit, name);
  } else {
    rt::OpenSpec spec{name, rt::Status::Replace, rt::Action::ReadWrite, rt::Form::Formatted, 0};
    if (const int e = rs.units.open(unit, spec)) {
      fatal_stop(rs, " ouverture impossible de " + name + ": " + rt::iostat_text(e));
    }
  }
  rs.units.write_line(
      rs.iface.ficsas.step_unit,
      "$F1" + std::to_string(k) + "=" + step_digits_text(rs) + ".L" + std::to_string(k) + " ");
  return unit;
}

// The room of the name array for the names the program will see.
void check_room(RunState& rs, const NameView& names, int n) {
  if (n > names.room4()) {
    ECRMES(rs, " NOTE: TROP DE VARIABLES POUR LA PLACE DE TRAVAIL DE L'ETAPE", 90);
    step_stop(rs);
  }
}

void begin_cards(RunState& rs, const std::string& title) {
  rs.units.rewind(rs.iface.pascom.card_unit);
  card_text(rs, monitor_text::at_least(title, 80).substr(0, 80));
}

// The list checks of the DATA= data set, in their order, after those of the other data
// set (note already holds their notes): the programs of factors (variables false) take an
// inertia variable and may take one weight, those of variables neither; the partition
// programs (partitions) need the VARPAR list. Any note stops the run after them.
void list_checks(RunState& rs, bool variables, bool partitions, int& note) {
  SETDSN(rs, 1);
  if (count(rs, VAR_LIST) == 0) ERRPRC(rs, Note::VAR_REQUIRED, note);
  if (count(rs, VARTEST_LIST) > 1) ERRPRC(rs, Note::VARTEST_ONE_VARIABLE, note);
  if (!variables && count(rs, VARPOI_LIST) > 1) ERRPRC(rs, Note::VARPOI_ONE_VARIABLE, note);
  if (variables && count(rs, VARPOI_LIST) > 0) ERRPRC(rs, Note::VARPOI_REFUSED, note);
  if (count(rs, IDEN_LIST) > 1) ERRPRC(rs, Note::IDEN_ONE_VARIABLE, note);
  if (count(rs, IDEN_LIST) == 0 && rs.iface.tabprc.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, note);
  if (!variables && count(rs, INER_LIST) == 0) ERRPRC(rs, Note::INER_REQUIRED, note);
  if (!variables && count(rs, INER_LIST) > 1) ERRPRC(rs, Note::INER_ONE_VARIABLE, note);
  if (variables && count(rs, VARSUP_LIST) > 0)
    ERRPRC(rs, Note::VARSUP_VARDEP_VQUANTI_VGROUP_INER_REFUSED, note);
  if (partitions && count(rs, VARPAR_LIST) == 0) ERRPRC(rs, Note::VARPAR_REQUIRED, note);
  if (count(rs, VARCLAIR_LIST) > 0) ERRPRC(rs, Note::VCLAIR_REFUSED, note);
  if (count(rs, VARJ_LIST) > 0) ERRPRC(rs, Note::VARJ_REFUSED, note);
  if (note == 1) step_stop(rs);
}

// ---------------------------------------------------------------------------------------
// Classes and nodes of a hierarchy.

// The checks of P308 (factors, twin 0) and P309 (variables, twin 1), in their order.
void hierarchy_checks(RunState& rs, bool variables) {
  int note = 0;
  SETDSN(rs, 2);
  if (LISDON(rs) == 0) {
    ERRPRC(rs, Note::DATACAH_REQUIRED, note);
  } else if (count(rs, VARCAH_LIST) == 0) {
    // The parser puts _NUM _P _A _B _D in an absent VARCAH list; a list still empty holds
    // nothing VERCAH could find, and cannot describe the tree.
    ERRPRC(rs, Note::VARCAH_REQUIRED_FOR_DATACAH, note);
  }
  list_checks(rs, variables, false, note);
}

// The tree data set into the hierarchy file NNN.L1: the number of its nodes, the records of
// its elements into left.
int convert_tree(RunState& rs, TreeElements& left) {
  const int unit = open_input(rs, 1, false);
  SETDSN(rs, 2);
  int records = 0, error = 0;
  CVPCAH(rs, count(rs, VARCAH_LIST), VARCAH_LIST, unit, records, error, &left,
         user_identifiers(rs));
  if (error != 0) step_stop(rs);
  SETDSN(rs, 1);
  return records;
}

// The tree of R nodes has R + 1 leaves: one per observation converted. A tree that left rows
// out goes to the program with its own count of elements (NI := R + 1), which refuses it
// naming the first row left out, as in a protocol; so does a tree that names its elements,
// whose program pairs the rows by their identifiers.
void check_tree(RunState& rs, int R, int& NI, bool variables, const TreeElements& left) {
  place_pairing_note(rs, left);
  if (!table_unfit_for_tree(left, R, NI)) {
    NI = R + 1;
    return;
  }
  ECRMES(rs,
         " NOTE: IL Y A INCOMPATIBILITE ENTRE LE FICHIER DES PARAMETRES DE L'ARBRE (" +
             int_field(R, 5) + " CLASSES)",
         90);
  ECRMES(rs,
         std::string(7, ' ') +
             (variables ? "ET LE FICHIER DATA (" + int_field(NI, 5) + " OBSERVATIONS )"
                        : "ET LE FICHIER DES FACTEURS (" + int_field(NI, 5) + " OBSERVATIONS)"),
         90);
  tree_need_line(rs, left, R, NI);
  step_stop(rs);
}

// ---------------------------------------------------------------------------------------
// Classes of partitions.

void partition_checks(RunState& rs, bool variables) {
  int note = 0;
  SETDSN(rs, 2);
  if (LISDON(rs) != 0) ERRPRC(rs, Note::DATACAH_REFUSED, note);
  list_checks(rs, variables, true, note);
}

// The partitions (list 6), the VAR list and, for the factors, the inertia variable, in one
// pass into the partition file NNN.L1 and the table NNN.L2 (a factor file for the factors, a
// binary table for the variables). Returns the rows written and the class counts.
struct Partitions {
  int rows = 0;
  std::vector<int> classes;
  std::string format;
};
Partitions convert_partitions(RunState& rs, bool variables, int NI, int ITYPID) {
  const TABPRC& t = rs.iface.tabprc;
  const int part_unit = open_input(rs, 1, false);
  const int second_unit = open_input(rs, 2, variables);
  CvpartRequest r;
  r.N1 = count(rs, VARPAR_LIST);
  r.N2 = count(rs, VAR_LIST);
  r.N3 = variables ? 0 : 1;
  r.NJ = r.N1 + r.N2 + r.N3;
  r.L1 = VARPAR_LIST;
  r.L2 = VAR_LIST;
  r.L3 = variables ? 0 : 5;
  r.n_sample = count(rs, VARTEST_LIST);
  r.L_sample = VARTEST_LIST;
  r.n_weight = variables ? 0 : count(rs, VARPOI_LIST);
  r.L_weight = variables ? 0 : 3;
  r.n_ident = count(rs, IDEN_LIST);
  r.L_ident = IDEN_LIST;
  r.NOMISS = t.NOMISS;
  r.part_unit = part_unit;
  r.second_unit = second_unit;
  r.limit = NI;
  r.ITYPID = ITYPID;
  r.kind = variables ? 0 : 1;
  r.IDRANG = t.IDRANG;
  CVPART(rs, r);
  if (r.error != 0) step_stop(rs);
  return {r.rows, r.largest, r.part_format};
}

template <cards::Programs P>
void partition_step(RunState& rs, ProcedureCall& c, StepFor<P> step) {
  constexpr bool variables = P != cards::Programs("CNPAFA");
  TABPRC& t = rs.iface.tabprc;
  check_statements(rs, permissions({}, {FLAG_ISORT, FLAG_DIPOLE}));
  partition_checks(rs, variables);

  const int ITYPID_first = variables ? 0 : identifier_kind(rs);
  int NI = 100000;
  PARINT(NI, t.proc[PROC_NI], 100000);
  const int NJ = count(rs, VAR_LIST);
  const int NP = count(rs, VARPAR_LIST);
  if (NP > 20) {
    ECRMES(rs,
           " NOTE: LE PARAMETRE NP DOIT ETRE COMPRIS ENTRE 1 ET 20 (ICI NP =" + int_field(NP, 5) +
               " )",
           90);
    step_stop(rs);
  }
  const int isort = last_param_flag(t, FLAG_ISORT) != 0 ? 1 : 0;
  const int DIPOLES = last_param_flag(t, FLAG_DIPOLE) != 0 ? 1 : 0;
  int ITYPID = ITYPID_first;
  if (variables) {
    check_room(rs, c.n3, NJ);
    int level = 2;
    if (RECNOM(rs, VAR_LIST, NJ, 1, c.n3, 1) != 0) ERRPRC(rs, Note::VAR_NOT_NUMERIC, level);
    ITYPID = identifier_kind(rs);
  }
  const Partitions p = convert_partitions(rs, variables, NI, ITYPID);
  NI = p.rows;
  const int IOUT = variables && isort ? NI : isort;

  begin_cards(rs, c.title);
  if constexpr (variables) {
    card_keywords<cnpa::PARAM_LABEL>(step, rs, keyword<"NI">(NI), keyword<"NJ">(NJ),
                                     keyword<"NVAR">(0), keyword<"NP">(NP), keyword<"OPT">(1),
                                     keyword<"LECLA">(1), keyword<"LECIJ">(3));
    card_keywords<cnpa::OPTIONS_LABEL>(step, rs, keyword<"IOUT">(IOUT),
                                       keyword<"DIPOLES">(DIPOLES));
  } else {
    // CNPAFA: the list's variables are the factors, each of them stored in the factor file.
    card_keywords<cnpafa::PARAM_LABEL>(step, rs, keyword<"NI">(NI), keyword<"NF">(NJ),
                                       keyword<"NFSTOC">(NJ), keyword<"NP">(NP), keyword<"OPT">(1),
                                       keyword<"LECLA">(1), keyword<"LECFI">(1));
    card_keywords<cnpafa::OPTION_LABEL>(step, rs, keyword<"IOUT">(IOUT));
  }
  card_integers(rs, p.classes);
  card_text(rs, p.format);
  if (variables) {
    card_names(rs, c.n3, NJ);
    card_text(rs, "*");
  }
  rs.units.rewind(rs.iface.pascom.card_unit);
}

}  // namespace

void P308(RunState& rs, ProcedureCall& c, StepFor<"CNCAFA"> step) {
  TABPRC& t = rs.iface.tabprc;
  check_statements(rs, permissions({OPT_NNS, OPT_OPTION}, {}));
  hierarchy_checks(rs, false);

  const int ITYPID = identifier_kind(rs);
  int NI = 100000;
  PARINT(NI, t.proc[PROC_NI], 100000);
  const int NF = count(rs, VAR_LIST);
  const int NNS = last_param_value(t, OPT_NNS, 10);
  const int OPT = last_param_value(t, OPT_OPTION, 1);

  TreeElements left;
  const int R = convert_tree(rs, left);
  // The factor file: the NF factors, then the inertia variable in the inertia column.
  FicdatRequest r = one_sample_request(rs, NI, ITYPID);
  r.L1 = VAR_LIST;
  r.unit1 = open_input(rs, 2, false);
  r.NOTOT = NF + 1;
  r.N1 = NF;
  r.N2 = 1;
  r.L2 = INER_LIST;
  r.n_weight = count(rs, VARPOI_LIST);
  r.L_weight = VARPOI_LIST;
  r.kind = 1;
  FICDAT(rs, r);
  if (r.error != 0) step_stop(rs);
  NI = r.counts[0];
  check_tree(rs, R, NI, false, left);

  begin_cards(rs, c.title);
  card_keywords<cncafa::PARAM_LABEL>(step, rs, keyword<"NI">(NI), keyword<"NF">(NF),
                                     keyword<"NFSTOC">(NF), keyword<"NNS">(NNS),
                                     keyword<"OPT">(OPT), keyword<"LECAH">(1), keyword<"LECFI">(1));
  rs.units.rewind(rs.iface.pascom.card_unit);
}

template <cards::Programs P>
void P309(RunState& rs, ProcedureCall& c, StepFor<P> step) {
  TABPRC& t = rs.iface.tabprc;
  rt::write_free(rs.units, rs.iface.parsas.listing, {"cncacr p309"});
  check_statements(rs, permissions({OPT_NNS}, {}));
  hierarchy_checks(rs, true);

  int NI = 100000;
  PARINT(NI, t.proc[PROC_NI], 100000);
  const int NNS = last_param_value(t, OPT_NNS, 0);
  if (NNS == 0) {
    ECRMES(rs, " NOTE: LE PARAMETRE NNS EST OBLIGATOIRE", 90);
    step_stop(rs);
  }
  const int NJ = count(rs, VAR_LIST);
  check_room(rs, c.n3, NJ);
  const int error = RECNOM(rs, VAR_LIST, NJ, 1, c.n3, 1);
  rt::write_free(rs.units, rs.iface.parsas.listing, {"retour de recnom ierr=", error});
  if (error != 0) {
    int level = 2;
    ERRPRC(rs, Note::VAR_NOT_NUMERIC, level);
  }
  const int ITYPID = identifier_kind(rs);

  TreeElements left;
  const int R = convert_tree(rs, left);
  FicdatRequest r = one_sample_request(rs, NI, ITYPID);
  r.L1 = VAR_LIST;
  r.unit1 = open_input(rs, 2, true);
  r.NOTOT = NJ;
  r.N1 = NJ;
  FICDAT(rs, r);
  if (r.error != 0) step_stop(rs);
  NI = r.counts[0];
  check_tree(rs, R, NI, true, left);

  begin_cards(rs, c.title);
  card_keywords<cnca::PARAM_LABEL>(step, rs, keyword<"NI">(NI), keyword<"NJ">(NJ),
                                   keyword<"NVAR">(0), keyword<"NNS">(NNS), keyword<"INER">(0),
                                   keyword<"LECAH">(1), keyword<"LECIJ">(3));
  card_names(rs, c.n3, NJ);
  card_text(rs, "*");
  rs.units.rewind(rs.iface.pascom.card_unit);
}

template void P309(RunState&, ProcedureCall&, StepFor<"CNCACR">);
template void P309(RunState&, ProcedureCall&, StepFor<"CNCACP">);

void P314(RunState& rs, ProcedureCall& c, StepFor<"CNPAFA"> step) { partition_step(rs, c, step); }
template <cards::Programs P>
void P315(RunState& rs, ProcedureCall& c, StepFor<P> step) {
  partition_step(rs, c, step);
}
template void P315(RunState&, ProcedureCall&, StepFor<"CNPACR">);
template void P315(RunState&, ProcedureCall&, StepFor<"CNPACP">);
