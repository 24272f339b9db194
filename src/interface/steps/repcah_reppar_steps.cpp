// P307 and P313: the steps of REPCAH (the classes of a tree on factor planes) and REPPAR (the
// classes of partitions on factor planes). Both turn GRAPHE statements into plot requests of
// eight fields; the tree or the partitions go on unit 10, the factor file on unit 11.
#include <algorithm>
#include <array>
#include <vector>

#include "cards/labels_aids.h"
#include "interface/interface.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/procedures.h"
#include "interface/steps/step_inputs.h"
#include "interface/steps/tree_steps.h"
#include "opener/monitor_text.h"
#include "state/interface_messages.h"

using cards::keyword;
using namespace cards::labels;

namespace {

constexpr int O_NNS = 16;                                      // PARAM numeric option
constexpr int F_IMPVP = 0, F_ISORT = 7;                        // PARAM flags
enum { G_X = 0, G_Y, G_NCHAR, G_NPAGE, G_IK, G_JK, G_NPART };  // GRAPHE numeric options
enum { G_IP = 0, G_MODIF = 4, G_CONTRI = 5, G_ELLIPS = 6 };    // GRAPHE flags
constexpr int MAX_REQUESTS = 20;

using Request = std::array<int, 8>;

StepPermissions repcah_permissions() {
  StepPermissions p;
  p.params = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};  // MEMBER1 NI PREFIX PRT LARG
  p.statements = {1, 1, 1, 0, 0};                   // TITRE PARAM GRAPHE
  p.numeric[KIND_PARAM - 1][O_NNS] = 1;
  p.flags[KIND_PARAM - 1][F_IMPVP] = 1;
  p.flags[KIND_PARAM - 1][F_ISORT] = 1;
  for (int j : {G_X, G_Y, G_NCHAR, G_NPAGE, G_IK, G_JK}) p.numeric[KIND_GRAPHE - 1][j] = 1;
  for (int j : {G_MODIF, G_ELLIPS}) p.flags[KIND_GRAPHE - 1][j] = 1;
  return p;
}

StepPermissions reppar_permissions() {
  StepPermissions p;
  p.params = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  p.statements = {1, 0, 1, 0, 0};  // TITRE GRAPHE
  for (int j : {G_X, G_Y, G_NCHAR, G_NPAGE, G_NPART}) p.numeric[KIND_GRAPHE - 1][j] = 1;
  for (int j : {G_IP, G_MODIF, G_CONTRI, G_ELLIPS}) p.flags[KIND_GRAPHE - 1][j] = 1;
  return p;
}

void check_step(RunState& rs, const StepPermissions& allowed) { step_checks(rs, allowed); }

// The list notes both procedures give on DATA=, from VAR to the neither-IDEN-nor-IDRANG
// note and the kind-5 list; the VARPAR note of REPPAR comes between these and VARCLAIR.
void check_data_lists(RunState& rs, int& note) {
  SETDSN(rs, 1);
  if (NBVLIS(rs, VAR_LIST) == 0) ERRPRC(rs, Note::VAR_REQUIRED, note);
  if (NBVLIS(rs, VARTEST_LIST) > 1) ERRPRC(rs, Note::VARTEST_ONE_VARIABLE, note);
  if (NBVLIS(rs, VARPOI_LIST) > 1) ERRPRC(rs, Note::VARPOI_ONE_VARIABLE, note);
  if (NBVLIS(rs, IDEN_LIST) > 1) ERRPRC(rs, Note::IDEN_ONE_VARIABLE, note);
  if (NBVLIS(rs, IDEN_LIST) == 0 && rs.iface.tabprc.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, note);
  if (NBVLIS(rs, VARSUP_LIST) > 0)
    ERRPRC(rs, Note::VARSUP_VARDEP_VQUANTI_VGROUP_INER_REFUSED, note);
}

void check_clear_lists(RunState& rs, int& note) {
  if (NBVLIS(rs, VARCLAIR_LIST) > 0) ERRPRC(rs, Note::VCLAIR_REFUSED, note);
  if (NBVLIS(rs, VARJ_LIST) > 0) ERRPRC(rs, Note::VARJ_REFUSED, note);
}

int identifier_type(RunState& rs) {
  int type = 0;
  if (NBVLIS(rs, IDEN_LIST) > 0) {
    std::string name;
    int length = 0;
    NAMES(rs, IDEN_LIST, 1, name, type, length);
  }
  return type;
}

// The request lines: eight requests of ten columns per line; widths per field (a value too
// wide for its columns stops the step); an empty line when there is none.
void card_requests(RunState& rs, const std::vector<Request>& requests,
                   const std::array<int, 8>& widths, bool blank_after) {
  std::string line;
  for (std::size_t g = 0; g < requests.size(); ++g) {
    for (std::size_t k = 0; k < 8; ++k) line += card_field(rs, requests[g][k], widths[k]);
    if (blank_after) line += ' ';
    if ((g + 1) % 8 == 0) {
      card_text(rs, line);
      line.clear();
    }
  }
  if (requests.empty() || requests.size() % 8 != 0) card_text(rs, line);
}

[[noreturn]] void refuse(RunState& rs, const std::string& text) {
  ECRMES(rs, text, 90);
  step_stop(rs);
}

}  // namespace

// REPCAH.
void P307(RunState& rs, ProcedureCall& call, StepFor<"REPCAH"> step) {
  TABPRC& t = rs.iface.tabprc;
  check_step(rs, repcah_permissions());
  int note = 0;
  SETDSN(rs, 2);
  const bool tree_given = LISDON(rs) != 0;
  if (!tree_given) ERRPRC(rs, Note::DATACAH_REQUIRED, note);
  // Without a VARCAH list the tree data set must begin with the five tree variables (this
  // needs the data set: without one the note above says what is missing).
  if (tree_given && NBVLIS(rs, VARCAH_LIST) == 0) {
    if (rs.extdic.NVADIC[1] < 5 || VERCAH(rs, 0) != 5)
      ERRPRC(rs, Note::VARCAH_REQUIRED_FOR_DATACAH, note);
  }
  check_data_lists(rs, note);
  check_clear_lists(rs, note);
  if (note == 1) step_stop(rs);
  const int ITYPID = identifier_type(rs);

  int NI = 0, NNS = 0, VALPR = 0, TABC = 0;
  PARINT(NI, t.proc[PROC_NI], 100000);
  const int NF = NBVLIS(rs, VAR_LIST);
  const int LECAH = 1, LECFI3 = 1, CAH = 0, TABD = 0;
  std::vector<Request> requests;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    const int kind = t.kinds[static_cast<std::size_t>(i)];
    if (kind == KIND_PARAM) {
      PARINT(NNS, t.values[i][O_NNS], 0);
      VALPR = t.options[i][F_IMPVP] != 0 ? 1 : 0;
      TABC = t.options[i][F_ISORT] != 0 ? 1 : 0;
    }
  }
  if (NNS == 0) refuse(rs, " NOTE: LE PARAMETRE NNS EST OBLIGATOIRE");
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_GRAPHE) continue;
    Request r{};
    PARINT(r[0], t.values[i][G_X], 0);
    PARINT(r[1], t.values[i][G_Y], 0);
    if (r[0] < 1 || r[0] > NF || r[1] < 1 || r[1] > NF) continue;
    if (static_cast<int>(requests.size()) == MAX_REQUESTS) continue;
    PARINT(r[2], t.values[i][G_IK], 1);
    int jk = 0;
    PARINT(jk, t.values[i][G_JK], 0);
    const int ellips = t.options[i][G_ELLIPS] != 0 ? 1 : 0;
    if (r[2] != 3) jk = jk == 1 && ellips == 0 ? 3 : ellips + jk;
    r[3] = jk;
    PARINT(r[4], t.values[i][G_NCHAR], 4);
    r[5] = 3;
    PARINT(r[6], t.values[i][G_NPAGE], 1);
    r[7] = t.options[i][G_MODIF] != 0 ? 1 : 0;
    requests.push_back(r);
  }

  // The tree on unit 10, the factor file on unit 11.
  const int tree_unit = open_step_input(rs, 1, true, true);
  // A tree that left rows out: the program takes its elements (R + 1) and passes over the
  // factor records left out, as in a protocol.
  int R = 0, error = 0;
  TreeElements left;
  CVPCAH(rs, NBVLIS(rs, VARCAH_LIST), VARCAH_LIST, tree_unit, R, error, &left,
         user_identifiers(rs));
  if (error != 0) step_stop(rs);
  SETDSN(rs, 1);
  FicdatRequest f;
  f.NOTOT = NF;
  f.N1 = NF;
  f.N2 = NBVLIS(rs, INER_LIST);
  f.L1 = VAR_LIST;
  f.L2 = INER_LIST;
  f.n_sample = NBVLIS(rs, VARTEST_LIST);
  f.n_weight = NBVLIS(rs, VARPOI_LIST);
  f.n_ident = NBVLIS(rs, IDEN_LIST);
  f.L_sample = VARTEST_LIST;
  f.L_weight = VARPOI_LIST;
  f.L_ident = IDEN_LIST;
  f.NOMISS = t.NOMISS;
  f.unit1 = open_step_input(rs, 2, true, true);
  f.samples = 1;
  f.limits = {NI, 0, 0};
  f.limit = NI;
  f.ITYPID = ITYPID;
  f.kind = 1;
  f.IDRANG = t.IDRANG;
  FICDAT(rs, f);
  if (f.error != 0) step_stop(rs);
  NI = f.counts[0];
  NI = rows_for_tree(rs, left, R, NI);

  const int card_unit = rs.iface.pascom.card_unit;
  rs.units.rewind(card_unit);
  card_text(rs, monitor_text::at_least(call.title, 80).substr(0, 80));
  card_keywords<repcah::PARAM_LABEL>(step, rs, keyword<"NI">(NI), keyword<"NF">(NF),
                                     keyword<"NNS">(NNS),
                                     keyword<"NREP">(static_cast<int>(requests.size())),
                                     keyword<"LECAH">(LECAH), keyword<"LECFI">(LECFI3));
  card_keywords<repcah::OPTIONS_LABEL>(step, rs, keyword<"CAH">(CAH), keyword<"VALPR">(VALPR),
                                       keyword<"TABD">(TABD), keyword<"TABC">(TABC));
  card_requests(rs, requests, {2, 2, 1, 1, 1, 1, 1, 1}, false);
  rs.units.rewind(card_unit);
}

// REPPAR.
void P313(RunState& rs, ProcedureCall& call, StepFor<"REPPAR"> step) {
  TABPRC& t = rs.iface.tabprc;
  check_step(rs, reppar_permissions());
  int note = 0;
  SETDSN(rs, 2);
  if (LISDON(rs) != 0) ERRPRC(rs, Note::DATACAH_REFUSED, note);
  check_data_lists(rs, note);
  if (NBVLIS(rs, VARPAR_LIST) == 0) ERRPRC(rs, Note::VARPAR_REQUIRED, note);
  check_clear_lists(rs, note);
  if (note == 1) step_stop(rs);
  const int ITYPID = identifier_type(rs);

  int NI = 0;
  PARINT(NI, t.proc[PROC_NI], 100000);
  const int NF = NBVLIS(rs, VAR_LIST);
  const int NP = NBVLIS(rs, VARPAR_LIST);
  const int NJ = 0, LECLA = 1, LECFI = 1, LECFJ = -1;
  if (NP > 9) {
    refuse(rs, " NOTE: LE PARAMETRE NP DOIT ETRE COMPRIS ENTRE 1 ET 9 (ICI NP =" +
                   int_field(NP, 5) + " )");
  }
  std::vector<Request> requests;
  int graphe = 0;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_GRAPHE) continue;
    ++graphe;
    Request r{};
    PARINT(r[0], t.values[i][G_X], 0);
    PARINT(r[1], t.values[i][G_Y], 0);
    PARINT(r[2], t.values[i][G_NPART], 0);
    // A plot that cannot be drawn is left out, and said.
    if (r[0] < 1 || r[0] > NF || r[1] < 1 || r[1] > NF) {
      ECRMES(rs,
             " NOTE: GRAPHE" + int_field(graphe, 3) + " IGNORE: X=" + int_field(r[0], 3) +
                 " Y=" + int_field(r[1], 3) + " HORS DES" + int_field(NF, 4) + " FACTEURS",
             90);
      continue;
    }
    if (r[2] < 1 || r[2] > NP) {
      ECRMES(rs,
             " NOTE: GRAPHE" + int_field(graphe, 3) + " IGNORE: NPART=" + int_field(r[2], 3) +
                 (r[2] == 0 ? " ABSENT" : "") + ", HORS DE 1 A NP=" + int_field(NP, 2),
             90);
      continue;
    }
    if (static_cast<int>(requests.size()) == MAX_REQUESTS) continue;
    r[3] = 1;
    const bool ellips = t.options[i][G_ELLIPS] != 0;
    int jk = 1;
    if (t.options[i][G_CONTRI] != 0) jk = 2;
    if (ellips) jk = t.options[i][G_IP] != 0 ? 3 : 4;
    r[4] = jk;
    PARINT(r[5], t.values[i][G_NCHAR], 4);
    PARINT(r[6], t.values[i][G_NPAGE], 1);
    r[7] = t.options[i][G_MODIF] != 0 ? 1 : 0;
    requests.push_back(r);
  }

  CvpartRequest c;
  c.part_unit = open_step_input(rs, 1, true, true);
  c.second_unit = open_step_input(rs, 2, true, true);
  c.NJ = NP + NF;
  c.N1 = NP;
  c.N2 = NF;
  c.n_sample = NBVLIS(rs, VARTEST_LIST);
  c.n_weight = NBVLIS(rs, VARPOI_LIST);
  c.n_ident = NBVLIS(rs, IDEN_LIST);
  c.NOMISS = t.NOMISS;
  c.L1 = VARPAR_LIST;
  c.L2 = VAR_LIST;
  c.L_sample = VARTEST_LIST;
  c.L_weight = VARPOI_LIST;
  c.L_ident = IDEN_LIST;
  c.limit = NI;
  c.ITYPID = ITYPID;
  c.kind = 1;
  c.IDRANG = t.IDRANG;
  CVPART(rs, c);
  if (c.error != 0) step_stop(rs);
  NI = c.rows;

  const int card_unit = rs.iface.pascom.card_unit;
  rs.units.rewind(card_unit);
  card_text(rs, monitor_text::at_least(call.title, 80).substr(0, 80));
  card_keywords<reppar::PARAM_LABEL>(
      step, rs, keyword<"NI">(NI), keyword<"NJ">(NJ), keyword<"NF">(NF), keyword<"NP">(NP),
      keyword<"NREP">(static_cast<int>(requests.size())), keyword<"LECLA">(LECLA),
      keyword<"LECFI">(LECFI), keyword<"LECFJ">(LECFJ));
  card_integers(rs, c.largest);
  // REPPAR reads its request lines only when NREP is not 0: with no request, its next card
  // is the partitions' format, so no empty request line goes before it.
  if (!requests.empty()) card_requests(rs, requests, {2, 1, 1, 1, 1, 1, 1, 1}, true);
  card_text(rs, monitor_text::at_least(c.part_format, 80).substr(0, 80));
  rs.units.rewind(card_unit);
}
