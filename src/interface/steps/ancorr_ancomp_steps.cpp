// P201: the step procedure of ANCORR and ANCOMP.
#include "cards/labels_factorial.h"
#include "interface/steps/ancorr_ancomp_steps.h"
#include "interface/steps/procedures.h"

#include <algorithm>

#include "interface/interface.h"
#include "interface/statement_keywords.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "state/interface_messages.h"

using cards::keyword;
using namespace cards::labels;
using statement_keywords::GRAPHE;
using statement_keywords::option;
using statement_keywords::PARAM;
using statement_keywords::value;

namespace {

StepPermissions permissions() {
  StepPermissions p;
  p.params = {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  p.statements = {1, 1, 1, 0, 0};
  p.numeric[KIND_PARAM - 1][17] = 1;           // NF
  p.flags[KIND_PARAM - 1] = {1, 1, 1};         // IMPVP IMPFI IMPFJ
  p.numeric[KIND_GRAPHE - 1] = {1, 1, 1, 1};   // X Y NCHAR NPAGE
  p.flags[KIND_GRAPHE - 1] = {1, 1, 1, 1, 1};  // IP IS JP JS MODIF
  return p;
}

int count(RunState& rs, int list) { return NBVLIS(rs, list); }

}  // namespace

void p201_convert(RunState& rs, const P201Values& v, int& base, int& test, bool print) {
  const TABPRC& t = rs.iface.tabprc;
  const int unit = rs.iface.pascom.data_units[0];
  OUVDIR(rs, unit, step_input_file(rs, 1));
  if (!print) step_input_line(rs, 1);
  FicdatRequest r;
  r.NOTOT = v.NOTOT;
  r.N1 = v.NJ1;
  r.N2 = v.NJ2;
  r.L1 = VAR_LIST;
  r.L2 = VARSUP_LIST;
  r.n_sample = count(rs, VARTEST_LIST);
  r.n_weight = count(rs, VARPOI_LIST);
  r.n_ident = count(rs, IDEN_LIST);
  r.L_sample = VARTEST_LIST;
  r.L_weight = VARPOI_LIST;
  r.L_ident = IDEN_LIST;
  r.NOMISS = t.NOMISS;
  r.unit1 = unit;
  r.samples = 2;
  // Base limit NI; the test sample's limit is NI2 when given, else NI with a VARTEST
  // variable and none without one.
  r.limits = {v.NI, v.NI2 > 0 ? v.NI2 : (r.n_sample > 0 ? v.NI : 0), 0};
  r.limit = v.NI;
  r.ITYPID = v.ITYPID;
  r.weighting = v.IPOND;
  r.kind = 0;
  r.IDRANG = t.IDRANG;
  FICDAT(rs, r);
  if (print) {
    rt::write_free(rs.units, rs.iface.parsas.listing, {"impression du fichier"});
    step_trace(rs, "revenu de ficdat");
  }
  if (r.error != 0) step_stop(rs);
  // Without VARTEST the last NI2 rows are the supplementary ones: NI2 at or above the rows
  // read leaves no base row, and the data set is empty for the analysis.
  if (r.n_sample == 0 && r.counts[0] <= 0) {
    int level = 2;
    ERRPRC(rs, Note::DATA_EMPTY, level);
  }
  base = r.counts[0];
  test = r.counts[1];
}

void p201_outputs(RunState& rs, P201Values& v) {
  int given[4] = {0, 0, 0, 0};
  for (int s = 5; s <= 8; ++s) {
    SETDSN(rs, s);
    if (LISDON(rs) != 0) {
      given[s - 5] = 1;
      step_output_line(rs, s - 4);
    }
  }
  v.row_code = 2 * given[1] + given[0];
  v.column_code = 2 * given[3] + given[2];
}

void p201_requests(RunState& rs, P201Values& v) {
  const TABPRC& t = rs.iface.tabprc;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_GRAPHE) continue;
    v.graphe = true;
    if (v.NGR == 8) continue;  // a ninth request and later ones are left out
    std::array<int, 8>& r = v.requests[static_cast<std::size_t>(v.NGR++)];
    const int* o = t.options[i];
    PARINT(r[0], t.values[i][value<GRAPHE>("X")], 0);
    PARINT(r[1], t.values[i][value<GRAPHE>("Y")], 0);
    r[2] = o[option<GRAPHE>("IP")] + 2 * o[option<GRAPHE>("IS")];
    r[3] = o[option<GRAPHE>("JP")] + 2 * o[option<GRAPHE>("JS")];
    PARINT(r[4], t.values[i][value<GRAPHE>("NCHAR")], 4);
    if (r[4] < 1 || r[4] > 4) r[4] = 4;
    r[5] = 3;
    PARINT(r[6], t.values[i][value<GRAPHE>("NPAGE")], 1);
    r[7] = o[option<GRAPHE>("MODIF")];
  }
}

void p201_request_card(RunState& rs, const P201Values& v) {
  std::string line;
  for (int g = 0; g < v.NGR; ++g) {
    const auto& r = v.requests[static_cast<std::size_t>(g)];
    line += card_field(rs, r[0], 2) + card_field(rs, r[1], 2);
    for (int k = 2; k < 8; ++k) line += card_field(rs, r[static_cast<std::size_t>(k)], 1);
  }
  card_text(rs, line);
}

template <cards::Programs P>
void P201(RunState& rs, const std::string& title, WorkView area, NameView names, StepFor<P> step) {
  constexpr int variant = p201_variant(StepFor<P>{});
  P201Values v;
  p201_prepare(rs, area, names, variant, false, v);
  TABPRC& t = rs.iface.tabprc;

  // NF within what the analysis gives: a correspondence analysis has one axis fewer than
  // the smaller of its active rows and columns (a larger NF would have the read-back and the
  // export take factors that the program never writes); a table of one active row or column
  // has none, which the program itself reports.
  int bound = std::min(v.NI - v.NI2, v.NJ - v.NJ2);
  if (variant == 0 && bound > 1) --bound;
  const int nf = std::min(v.NF, bound);
  if (nf != v.NF) {
    v.NF = nf;
    rs.units.write_line(rs.iface.parsas.listing, "");
    rt::write_free(rs.units, rs.iface.parsas.listing,
                   {"ATTENTION: NF ruduru fonction de NI1/NJ1", " on continue avec NF=", v.NF});
    rs.units.write_line(rs.iface.parsas.listing, "");
  }
  if (v.NF < 1) {
    ECRMES(rs, " NOTE: LE PARAMETRE NF (" + int_field(v.NF, 3) + " ) A UNE VALEUR INCOHERENTE", 90);
    step_stop(rs);
  }
  t.REIFAC = {v.row_code, v.column_code, v.NF, v.NI, v.NI2, v.NJ, v.NJ2};
  p201_cards(step, rs, title, v, area, names);
  rs.units.rewind(rs.iface.pascom.card_unit);
}
template void P201(RunState&, const std::string&, WorkView, NameView, StepFor<"ANCORR">);
template void P201(RunState&, const std::string&, WorkView, NameView, StepFor<"ANCOMP">);

void p201_prepare(RunState& rs, WorkView area, NameView names, int variant, bool print,
                  P201Values& v) {
  const StepPermissions allowed = permissions();
  TABPRC& t = rs.iface.tabprc;
  v = P201Values{};
  v.variant = variant;

  // Checks of the parameters, statements and options.
  int note = 0;
  VERFZV(rs, t.proc, 12, allowed.params);
  if (VERINS(rs, t.kinds, t.count, allowed.statements, 5) != 0) step_stop(rs);
  step_trace(rs, "appel de verfin");
  if (VERFIN(rs, allowed) != 0) step_stop(rs);
  step_trace(rs, "revenu de verfin");
  step_trace(rs, " P201 - 2");

  // The lists.
  SETDSN(rs, 1);
  step_trace(rs, "revenu de setdsn(1)");
  v.NJ1 = count(rs, VAR_LIST);
  v.NJ2 = count(rs, VARSUP_LIST);
  if (v.NJ1 == 0) ERRPRC(rs, Note::VAR_REQUIRED, note);
  if (count(rs, VARTEST_LIST) > 1) ERRPRC(rs, Note::VARTEST_ONE_VARIABLE, note);
  if (!print && variant == 0 && count(rs, VARPOI_LIST) > 0) ERRPRC(rs, Note::VARPOI_REFUSED, note);
  if (!print && variant == 1 && count(rs, VARPOI_LIST) > 1)
    ERRPRC(rs, Note::VARPOI_ONE_VARIABLE, note);
  if (count(rs, IDEN_LIST) > 1) ERRPRC(rs, Note::IDEN_ONE_VARIABLE, note);
  if (count(rs, VQUALI_LIST) > 0) ERRPRC(rs, Note::VQUALI_VARCAH_VARPAR_REFUSED, note);
  if (count(rs, VARCLAIR_LIST) > 0) ERRPRC(rs, Note::VCLAIR_REFUSED, note);
  if (count(rs, VARJ_LIST) > 0) ERRPRC(rs, Note::VARJ_REFUSED, note);
  if (count(rs, IDEN_LIST) == 0 && t.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, note);
  // A print request takes a weight list of any size; the observation reader gives one
  // weight, so its rows carry one value for it.
  v.NOTOT = v.NJ1 + v.NJ2 + (print ? std::min(count(rs, VARPOI_LIST), 1) : count(rs, VARPOI_LIST));
  if (rs.iface.debsas.debug & 1) {
    rt::write_free(rs.units, rs.iface.parsas.listing, {" P201 - 3 : notot=", v.NOTOT});
  }
  SETDSN(rs, 2);
  if (LISDON(rs) != 0) ERRPRC(rs, Note::DATACAH_REFUSED, note);
  if (note == 1) step_stop(rs);

  // Parameters and the factor outputs.
  step_trace(rs, " P201 - 4");
  PARINT(v.NI, t.proc[PROC_NI], 100000);
  PARINT(v.NI2, t.proc[PROC_NI2], 0);
  v.NF = 7;
  v.NJ = v.NJ1 + v.NJ2;
  v.LECIJ = 3;
  p201_outputs(rs, v);
  v.IPOND = variant == 1 && count(rs, VARPOI_LIST) > 0 ? 1 : 0;
  step_trace(rs, " P201 - 5");

  // The first PARAM statement; the GRAPHE statements.
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_PARAM) continue;
    v.IMPVP = t.options[i][option<PARAM>("IMPVP")];
    v.IMPFI = t.options[i][option<PARAM>("IMPFI")] != 0 ? 3 : 0;
    v.IMPFJ = t.options[i][option<PARAM>("IMPFJ")] != 0 ? 3 : 0;
    PARINT(v.NF, t.values[i][value<PARAM>("NF")], 7);
    break;
  }
  step_trace(rs, " P201 - 6");
  p201_requests(rs, v);
  step_trace(rs, " P201 - 7");

  // The names the program will see; the identifier's kind.
  SETDSN(rs, 1);
  if (v.NJ > names.room4() || v.NJ > area.room4()) {
    // SASAVA leaves room for every listed variable; this guards the views all the same.
    ECRMES(rs, " NOTE: TROP DE VARIABLES POUR LA PLACE DE TRAVAIL DE L'ETAPE", 90);
    step_stop(rs);
  }
  step_trace(rs, " P201 - 72");
  if (RECNOM(rs, VAR_LIST, v.NJ1, 1, names, 1) != 0) ERRPRC(rs, Note::VAR_NOT_NUMERIC, note);
  step_trace(rs, " P201 - 73");
  if (v.NJ2 > 0 && RECNOM(rs, VARSUP_LIST, v.NJ2, 1, names, v.NJ1 + 1) != 0)
    ERRPRC(rs, Note::VARSUP_NOT_NUMERIC, note);
  step_trace(rs, " P201 - 74");
  v.ITYPID = 0;
  if (count(rs, IDEN_LIST) > 0) {
    std::string name;
    int length = 0;
    NAMES(rs, IDEN_LIST, 1, name, v.ITYPID, length);
    if (rs.iface.debsas.debug & 1) {
      rt::write_free(rs.units, rs.iface.parsas.listing, {"bufca8 itypid", name, v.ITYPID});
    }
  }
  if (note == 1) step_stop(rs);
  step_trace(rs, " P201 - 8");

  // The conversion; NI and NI2 from the counts it returns.
  int base = 0, test = 0;
  step_trace(rs, "on appelle ficdat");
  p201_convert(rs, v, base, test, print);
  step_trace(rs, " P201 - 9");
  if (v.NI2 == 0) {
    v.NI2 = test;
  } else if (v.NI2 > 0 && test > 0) {
    v.NI2 = std::min(v.NI2, test);
  }
  v.NI = v.NI2 + base;
}

template <cards::Programs P>
void p201_cards(StepFor<P> step, RunState& rs, const std::string& title, const P201Values& v,
                WorkView area, const NameView& names) {
  card_text(rs, monitor_text::at_least(title, 80).substr(0, 80));
  if constexpr (p201_variant(StepFor<P>{}) == 0) {
    card_keywords<ancorr::PARAM_LABEL>(step, rs, keyword<"NI">(v.NI), keyword<"NJ">(v.NJ),
                                       keyword<"NF">(v.NF), keyword<"NI2">(v.NI2),
                                       keyword<"NJ2">(v.NJ2), keyword<"LECIJ">(v.LECIJ),
                                       keyword<"STFI">(v.row_code), keyword<"STFJ">(v.column_code));
  } else {
    card_keywords<ancomp::PARAM_LABEL>(
        step, rs, keyword<"NI">(v.NI), keyword<"NJ">(v.NJ), keyword<"NF">(v.NF),
        keyword<"NI2">(v.NI2), keyword<"NJ2">(v.NJ2), keyword<"IPOND">(v.IPOND),
        keyword<"LECIJ">(v.LECIJ), keyword<"STFI">(v.row_code), keyword<"STFJ">(v.column_code));
  }
  card_keywords<standard::OPTIONS_LABEL>(step, rs, keyword<"IOUT">(v.IOUT),
                                         keyword<"IMPVP">(v.IMPVP), keyword<"IMPFI">(v.IMPFI),
                                         keyword<"IMPFJ">(v.IMPFJ), keyword<"NGR">(v.NGR));
  if (v.NJ2 != 0) {
    for (int k = 1; k <= v.NJ; ++k) area.set_int4(k, k <= v.NJ1 ? 1 : 0);
    std::vector<int> organ(static_cast<std::size_t>(std::max(v.NJ, 0)));
    for (int k = 1; k <= v.NJ; ++k) organ[static_cast<std::size_t>(k - 1)] = area.int4(k);
    card_digits(rs, organ);
  }
  if (v.graphe) p201_request_card(rs, v);
  card_names(rs, names, v.NJ);
  card_text(rs, "*");
}

template void p201_cards(StepFor<"ANCORR">, RunState&, const std::string&, const P201Values&,
                         WorkView, const NameView&);
template void p201_cards(StepFor<"ANCOMP">, RunState&, const std::string&, const P201Values&,
                         WorkView, const NameView&);

template <cards::Programs P>
void P201_step(RunState& rs, ProcedureCall& c, StepFor<P> step) {
  P201(rs, c.title, c.r1, c.n3, step);
}
template void P201_step(RunState&, ProcedureCall&, StepFor<"ANCORR">);
template void P201_step(RunState&, ProcedureCall&, StepFor<"ANCOMP">);
