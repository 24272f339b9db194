// P209: the step procedure of the stepwise discriminant analyses RAZUD2 (two groups) and
// REREZ3 (three to twenty groups). It reads the DATA= data set itself:
// each observation belongs to a sample (VARTEST: 1 base, 2 test, 3 anonymous) and, in
// samples 1 and 2, to a group (VGROUP); the observations must come sorted by sample and,
// within a sample, by group. All kept rows go into one binary table; the cards carry the
// counts per sample and per group.
#include "cards/labels_discriminant.h"
#include "interface/steps/procedures.h"

#include <algorithm>
#include <array>
#include <vector>

#include "exchange/observations.h"
#include "interface/interface.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "state/interface_messages.h"

using cards::keyword;
using namespace cards::labels;

namespace {

constexpr int MAX_GROUPS = 20;
constexpr int NO_LIMIT = 100000;

StepPermissions permissions() {
  StepPermissions p;
  p.params = {1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0};  // MEMBER1 NIB NIT NIA PREFIX PRT LARG
  p.statements = {1, 1, 0, 0, 0};
  p.numeric[KIND_PARAM - 1][9] = 1;   // NG
  p.numeric[KIND_PARAM - 1][10] = 1;  // NPAS
  return p;
}

// A note of this procedure, then the end of the run.
[[noreturn]] void refuse(RunState& rs, const std::string& text) {
  ECRMES(rs, text, 90);
  step_stop(rs);
}

long long truncated(double v) {
  if (!(std::abs(v) < 1.0e15)) return v < 0 ? -1 : 0;  // beyond any sample or group number
  return static_cast<long long>(v);
}

// The group names of REREZ3: the group prefix and the group number, "GR1 " to "GR9 ", then
// "GR10" onward.
std::string group_name(const std::string& prefix, int g) {
  return g < 10 ? prefix + std::to_string(g) + " " : prefix + int_field(g, 2);
}

struct Counts {
  std::array<int, 3> sample{};                         // base, test, anonymous
  std::array<std::array<int, MAX_GROUPS>, 2> group{};  // base and test counts per group
  long observations = 0;
  bool ids_cut = false;  // a numeric identifier did not fit its 4 columns
  bool unsorted_samples = false, unsorted_groups = false;
};

}  // namespace

template <cards::Programs P>
void P209(RunState& rs, ProcedureCall& call, StepFor<P> step) {
  constexpr bool razud2 = P == cards::Programs("RAZUD2");
  static_assert(razud2 || P == cards::Programs("REREZ3"));
  const StepPermissions allowed = permissions();
  TABPRC& t = rs.iface.tabprc;
  NameView& names = call.n3;

  int note = 0;
  step_checks(rs, allowed);

  SETDSN(rs, 1);
  const int NJ = NBVLIS(rs, VAR_LIST);
  if (NJ == 0) ERRPRC(rs, Note::VAR_REQUIRED, note);
  if (NBVLIS(rs, VARTEST_LIST) == 0) ERRPRC(rs, Note::VARTEST_REQUIRED, note);
  if (NBVLIS(rs, VARTEST_LIST) > 1) ERRPRC(rs, Note::VARTEST_ONE_VARIABLE, note);
  if (NBVLIS(rs, VARPOI_LIST) > 0) ERRPRC(rs, Note::VARPOI_REFUSED, note);
  if (NBVLIS(rs, IDEN_LIST) > 1) ERRPRC(rs, Note::IDEN_ONE_VARIABLE, note);
  if (NBVLIS(rs, VGROUP_LIST) == 0) ERRPRC(rs, Note::VGROUP_REQUIRED, note);
  if (NBVLIS(rs, VGROUP_LIST) > 1) ERRPRC(rs, Note::VGROUP_ONE_VARIABLE, note);
  if (NBVLIS(rs, VQUALI_LIST) > 0) ERRPRC(rs, Note::VQUALI_VARCAH_VARPAR_REFUSED, note);
  if (NBVLIS(rs, VARCLAIR_LIST) > 0) ERRPRC(rs, Note::VCLAIR_REFUSED, note);
  if (NBVLIS(rs, VARJ_LIST) > 0) ERRPRC(rs, Note::VARJ_REFUSED, note);
  if (NBVLIS(rs, IDEN_LIST) == 0 && t.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, note);
  SETDSN(rs, 2);
  if (LISDON(rs) != 0) ERRPRC(rs, Note::DATACAH_REFUSED, note);
  if (note == 1) step_stop(rs);

  int NIB = 0, NIT = 0, NIA = 0;
  PARINT(NIB, t.proc[PROC_NIB], NO_LIMIT);
  PARINT(NIT, t.proc[PROC_NIT], 0);
  PARINT(NIA, t.proc[PROC_NIA], 0);
  // Each PARAM statement in turn; a later one that gives a value replaces an earlier one.
  int NG = 0, NPAS = 0;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_PARAM) continue;
    if (value_given(t.values[i][9])) PARINT(NG, t.values[i][9], 0);
    if (value_given(t.values[i][10])) PARINT(NPAS, t.values[i][10], 0);
  }
  if (razud2) {
    NG = 2;
  } else if (NG < 3 || NG > MAX_GROUPS) {
    refuse(rs, " NOTE: LE NOMBRE DE GROUPES DOIT ETRE COMPRIS ENTRE 3 ET 20 (ICI, NG =" +
                   int_field(NG, 4) + " )");
  }
  if (NPAS < 1 || NPAS > NJ) {
    refuse(rs, " NOTE: LE PARAMETRE NPAS DOIT ETRE COMPRIS ENTRE 1 ET" + int_field(NJ, 4) +
                   " (ICI, NPAS =" + int_field(NPAS, 4) + " )");
  }

  SETDSN(rs, 1);
  if (NJ + 1 > names.room4()) {
    // SASAVA leaves room for every listed variable; this guards the view all the same.
    refuse(rs, " NOTE: TROP DE VARIABLES POUR LA PLACE DE TRAVAIL DE L'ETAPE");
  }
  if (RECNOM(rs, VAR_LIST, NJ, 1, names, 1) != 0) ERRPRC(rs, Note::VAR_NOT_NUMERIC, note);
  if (RECNOM(rs, VGROUP_LIST, 1, 1, names, NJ + 1) != 0) ERRPRC(rs, Note::VGROUP_NOT_NUMERIC, note);
  if (note == 1) step_stop(rs);
  std::string group_variable;
  int type = 0, length = 0;
  NAMES(rs, VGROUP_LIST, 1, group_variable, type, length);
  const std::string prefix = group_variable.substr(0, 2);
  int ITYPID = 0;
  if (NBVLIS(rs, IDEN_LIST) > 0) {
    std::string name;
    NAMES(rs, IDEN_LIST, 1, name, ITYPID, length);
  }

  // The rows, read and checked here.
  const std::array<long long, 3> limits = {NIB, NIT == 0 ? NO_LIMIT : NIT,
                                           NIA == 0 ? NO_LIMIT : NIA};
  const long long NI_limit = static_cast<long long>(NIB) + NIT + NIA;
  Counts c;
  int previous_sample = 1, previous_group = 1;
  ABUF();
  const int unit = rs.iface.pascom.data_units[0];
  OUVDIR(rs, unit, step_input_file(rs, 1));
  rs.units.write_line(rs.iface.ficsas.step_unit, "$F11=" + step_digits_text(rs) + ".L1 ");
  const int n_ident = NBVLIS(rs, IDEN_LIST);
  std::vector<double> X8(static_cast<std::size_t>(NJ) + 1), X(static_cast<std::size_t>(NJ) + 1);
  std::vector<float> row(static_cast<std::size_t>(NJ));
  std::vector<Value8> ident(static_cast<std::size_t>(std::max(n_ident, 1)) + 1);
  std::vector<int> CID;
  std::string BUF;
  TablWriter tabl(rs);
  for (;;) {
    Value8 V4{}, V5{}, V6{};
    int IEND = 0;
    DATLEX(rs,
           {.NJ = NJ,
            .N1 = NJ,
            .K4 = 1,
            .K5 = 1,
            .K6 = n_ident,
            .NOMISS = t.NOMISS,
            .L1 = VAR_LIST,
            .L4 = VARTEST_LIST,
            .L5 = VGROUP_LIST,
            .L6 = IDEN_LIST},
           CID, X8, X, BUF, V4, V5, V6, IEND);
    if (IEND == 1) break;
    if (c.observations >= NI_limit) break;
    if (IEND == 2 || IEND == 4) continue;  // a missing value or a missing identifier
    if (IEND == 3 && n_ident > 0) {
      // A missing group under NOMISS: the reader stopped before the identifier; fetch it, so
      // that the observation carries its own.
      UNIVAL(rs, 4, ident);
      V6 = ident[0];
      if (is_missing_value(V6)) continue;
    }
    ++c.observations;
    const std::string id = observation_identifier(ITYPID, c.observations, V6, true);
    c.ids_cut = c.ids_cut || identifier_cut(ITYPID, id);
    const long long s = truncated(value_real(V4));
    if (s < 1 || s > 3) continue;
    if (s < previous_sample) c.unsorted_samples = true;
    if (s > previous_sample) previous_group = 1;
    previous_sample = static_cast<int>(s);
    long long g = 0;
    if (s <= 2) {
      g = truncated(value_real(V5));
      if (g < 1 || g > NG) continue;
      if (g < previous_group) c.unsorted_groups = true;
      previous_group = static_cast<int>(g);
    }
    int& count = c.sample[static_cast<std::size_t>(s - 1)];
    if (count >= limits[static_cast<std::size_t>(s - 1)]) continue;
    ++count;
    if (s <= 2) ++c.group[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(g - 1)];
    for (int j = 0; j < NJ; ++j)
      row[static_cast<std::size_t>(j)] = static_cast<float>(X[static_cast<std::size_t>(j)]);
    tabl.row(unit, id, row, NJ);
  }
  FBUF();
  rs.units.rewind(unit);
  if (c.unsorted_samples) {
    refuse(rs, " NOTE: LE FICHIER DATA N'A PAS ETE PREALABLEMENT TRIE SELON VARTEST");
  }
  if (c.unsorted_groups) {
    refuse(rs, " NOTE: LE FICHIER DATA N'A PAS ETE PREALABLEMENT TRIE SELON VGROUP");
  }
  NIB = c.sample[0];
  NIT = c.sample[1];
  NIA = c.sample[2];
  if (NIB + NIT + NIA < 1) {
    int level = 2;
    ERRPRC(rs, Note::DATA_EMPTY, level);
  }
  if (NIB < 1) refuse(rs, " NOTE: LE NOMBRE D'INDIVIDUS DE BASE EST NUL");
  for (int g = 0; g < NG; ++g) {
    if (c.group[0][static_cast<std::size_t>(g)] == 0 ||
        (NIT > 0 && c.group[1][static_cast<std::size_t>(g)] == 0)) {
      refuse(rs, " NOTE: L'UN DES EFFECTIFS PAR GROUPE EST NUL");
    }
  }
  identifiers_note(rs, (c.observations > 9999 && t.IDRANG != 0) || c.ids_cut, note);

  // The cards.
  const int card_unit = rs.iface.pascom.card_unit;
  const int IOUT = 0, LECIB = 3, LECIT = -1, LECIA = -1;
  rs.units.rewind(card_unit);
  card_text(rs, monitor_text::at_least(call.title, 80).substr(0, 80));
  if constexpr (razud2) {
    card_keywords<razud2::PARAM_LABEL>(
        step, rs, keyword<"NIB">(NIB), keyword<"NIT">(NIT), keyword<"NIA">(NIA), keyword<"NJ">(NJ),
        keyword<"NPAS">(NPAS), keyword<"IOUT">(IOUT), keyword<"LECIB">(LECIB),
        keyword<"LECIT">(LECIT), keyword<"LECIA">(LECIA));
  } else {
    card_keywords<rerez3::PARAM_LABEL>(
        step, rs, keyword<"NIB">(NIB), keyword<"NIT">(NIT), keyword<"NIA">(NIA), keyword<"NJ">(NJ),
        keyword<"NG">(NG), keyword<"NPAS">(NPAS), keyword<"IOUT">(IOUT), keyword<"LECIB">(LECIB),
        keyword<"LECIT">(LECIT), keyword<"LECIA">(LECIA));
    std::string groups;
    for (int g = 1; g <= NG; ++g) groups += group_name(prefix, g);
    card_text(rs, groups);
  }
  const auto counts = [&](int s) {
    const auto& k = c.group[static_cast<std::size_t>(s)];
    return std::vector<int>(k.begin(), k.begin() + NG);
  };
  card_integers(rs, counts(0));
  if (NIT > 0) card_integers(rs, counts(1));
  card_names(rs, names, NJ);
  card_text(rs, "*");
  rs.units.rewind(card_unit);
}
template void P209(RunState&, ProcedureCall&, StepFor<"RAZUD2">);
template void P209(RunState&, ProcedureCall&, StepFor<"REREZ3">);
