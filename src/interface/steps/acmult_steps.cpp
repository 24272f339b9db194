// P224: the step procedure of ACMULT, and LIRMOD, the reader of the supplementary modalities
// given in the step's in-line card file.
#include "cards/labels_factorial.h"
#include "interface/steps/acmult_steps.h"

#include <algorithm>
#include <cctype>

#include "interface/interface.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/ancorr_ancomp_steps.h"
#include "interface/steps/procedures.h"
#include "opener/monitor_text.h"
#include "state/interface_messages.h"

using cards::keyword;
using monitor_text::fit;
using monitor_text::trim_right;
using namespace cards::labels;

namespace {

StepPermissions permissions() {
  StepPermissions p;
  p.params = {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  p.statements = {1, 1, 1, 0, 0};
  p.numeric[KIND_PARAM - 1][17] = 1;  // NF
  p.numeric[KIND_PARAM - 1][19] = 1;  // EFFMIN
  // IMPVP IMPFI IMPFJ, then IMPFIP IMPFIS IMPFJP IMPFJS MODSUP
  p.flags[KIND_PARAM - 1] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  p.numeric[KIND_GRAPHE - 1] = {1, 1, 1, 1};   // X Y NCHAR NPAGE
  p.flags[KIND_GRAPHE - 1] = {1, 1, 1, 1, 1};  // IP IS JP JS MODIF
  return p;
}

int count(RunState& rs, int list) { return NBVLIS(rs, list); }

void note(RunState& rs, const std::string& text) { ECRMES(rs, text, 90); }

// A numeric option given with the value 0 (not the missing-value marker, not blank).
bool given_zero(const Value8& v) {
  return v != MISSING_VALUE && v != text_value("") && value_real(v) == 0.0;
}

// The whole names of the questions: the VAR names, then the VARSUP names, upper case.
std::vector<std::string> question_names(RunState& rs, int nq1, int nq2) {
  std::vector<std::string> q;
  for (int list : {1, 5}) {
    for (int j = 1; j <= (list == 1 ? nq1 : nq2); ++j) {
      std::string name;
      int type = 0, length = 0;
      NAMES(rs, list, j, name, type, length);
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      q.emplace_back(trim_right(name));
    }
  }
  return q;
}

}  // namespace

int LIRMOD(RunState& rs, const std::vector<std::string>& questions, std::vector<int>& NUMQ,
           std::vector<int>& MODAL, int& error) {
  int n = 0;
  error = 0;
  NUMQ.clear();
  MODAL.clear();
  const auto fail = [&](const std::string& text) {
    note(rs, text);
    error = 1;
    return n;
  };
  // MODSUP asks for the modalities: a step without in-line cards is a fault too.
  if (!parmcard_of_step(rs)) return fail(" PAS DE PARMCARDS DANS L'ETAPE");
  for (std::string line; rs.units.read_line(PARMCARD_UNIT, line) == 0;) {
    bool naming = true, started = false;
    std::string name;
    long value = 0;
    for (const char ch : line) {
      if (ch == ' ' || ch == '(') continue;
      started = true;
      if (ch == '=') {
        naming = false;
      } else if (ch == ')') {
        if (naming) return fail(" L'ELEMENT " + name + ") N'A PAS DE SIGNE =");
        if (n + 1 > MAX_MODSUP) {
          note(rs, " LE NOMBRE DE MODALITES SUPPLEMENTAIRES (=" + int_field(n + 1, 3));
          return fail(" ) DEPASSE LE MAXIMUM AUTORISE");
        }
        if (name.size() > 8) return fail(" LE NOM DE QUESTION " + name + " A PLUS DE 8 CARACTERES");
        const long matches = std::count(questions.begin(), questions.end(), name);
        if (matches == 0) return fail(" LA QUESTION " + name + " N'EST PAS DANS LA LISTE VAR");
        if (matches > 1) return fail(" LA QUESTION " + name + " EST AMBIGUE");
        ++n;
        NUMQ.push_back(static_cast<int>(std::find(questions.begin(), questions.end(), name) -
                                        questions.begin()) +
                       1);
        MODAL.push_back(static_cast<int>(value));
        naming = true, started = false;
        name.clear();
        value = 0;
      } else if (naming) {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      } else if (ch >= '0' && ch <= '9' && value < 10000) {
        value = value * 10 + (ch - '0');
      } else {
        return fail(" ERREUR DANS LA VALEUR D'UNE MODALITE");
      }
    }
    // An item cannot continue on the next line.
    if (started)
      return fail(" L'ELEMENT " + name + (naming ? "" : "=") + " N'EST PAS TERMINE PAR )");
  }
  return n;
}

void P224(RunState& rs, ProcedureCall& call, StepFor<"ACMULT"> step) {
  const StepPermissions allowed = permissions();
  TABPRC& t = rs.iface.tabprc;
  NameView& names = call.n3;
  P224Values v;

  int flag = 0;
  step_checks(rs, allowed);

  // The lists.
  SETDSN(rs, 1);
  if (count(rs, VAR_LIST) == 0) ERRPRC(rs, Note::VAR_REQUIRED, flag);
  if (count(rs, VARTEST_LIST) > 1) ERRPRC(rs, Note::VARTEST_ONE_VARIABLE, flag);
  if (count(rs, VARPOI_LIST) > 0) ERRPRC(rs, Note::VARPOI_REFUSED, flag);
  if (count(rs, IDEN_LIST) > 1) ERRPRC(rs, Note::IDEN_ONE_VARIABLE, flag);
  if (count(rs, VQUALI_LIST) > 0) ERRPRC(rs, Note::VQUALI_VARCAH_VARPAR_REFUSED, flag);
  if (count(rs, VARCLAIR_LIST) > 0) ERRPRC(rs, Note::VCLAIR_REFUSED, flag);
  if (count(rs, VARJ_LIST) > 0) ERRPRC(rs, Note::VARJ_REFUSED, flag);
  if (count(rs, IDEN_LIST) == 0 && t.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, flag);
  SETDSN(rs, 2);
  if (LISDON(rs) != 0) ERRPRC(rs, Note::DATACAH_REFUSED, flag);
  if (flag == 1) step_stop(rs);

  // Parameters, outputs, options and plot requests.
  P201Values& b = v.base;
  PARINT(b.NI, t.proc[PROC_NI], 100000);
  PARINT(b.NI2, t.proc[PROC_NI2], 0);
  b.NF = 7;
  b.NJ1 = count(rs, VAR_LIST);
  b.NJ2 = count(rs, VARSUP_LIST);
  b.NJ = b.NJ1 + b.NJ2;
  b.NOTOT = b.NJ;
  b.LECIJ = 3;
  p201_outputs(rs, b);
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_PARAM) continue;
    b.IMPVP = t.options[i][0] != 0 ? 1 : 0;
    b.IMPFI = t.options[i][1] != 0 ? 3 : 0;
    b.IMPFJ = t.options[i][2] != 0 ? 3 : 0;
    v.MODSUP = t.options[i][17] != 0 ? 1 : 0;
    PARINT(b.NF, t.values[i][17], 7);
    if (given_zero(t.values[i][17])) b.NF = 0;  // NF=0 is refused below, not defaulted
    PARINT(v.EFFMIN, t.values[i][19], 0);
    break;
  }
  p201_requests(rs, b);

  // The names the program will see; the identifier's kind.
  SETDSN(rs, 1);
  if (b.NJ > names.room4() || b.NJ > call.r1.room4()) {
    note(rs, " NOTE: TROP DE VARIABLES POUR LA PLACE DE TRAVAIL DE L'ETAPE");
    step_stop(rs);
  }
  if (RECNOM(rs, VAR_LIST, b.NJ1, 1, names, 1) != 0) ERRPRC(rs, Note::VAR_NOT_NUMERIC, flag);
  if (b.NJ2 > 0 && RECNOM(rs, VARSUP_LIST, b.NJ2, 1, names, b.NJ1 + 1) != 0)
    ERRPRC(rs, Note::VARSUP_NOT_NUMERIC, flag);
  b.ITYPID = 0;
  if (count(rs, IDEN_LIST) > 0) {
    std::string name;
    int length = 0;
    NAMES(rs, IDEN_LIST, 1, name, b.ITYPID, length);
  }
  if (flag == 1) step_stop(rs);

  // The conversion; NI and NI2 from the counts it returns.
  int base = 0, test = 0;
  p201_convert(rs, b, base, test);
  if (b.NI2 == 0) {
    b.NI2 = test;
  } else if (b.NI2 > 0 && test > 0) {
    b.NI2 = std::min(b.NI2, test);
  }
  b.NI = b.NI2 + base;
  if (b.NI2 > b.NI) {
    note(rs, " NOTE: LES VALEURS DE NI ET NI2 (RESP." + int_field(b.NI, 6) + " ET" +
                 int_field(b.NI2, 6) + " ) SONT INCOHERENTES");
    step_stop(rs);
  }
  if (b.NF == 0 || b.NF < -1) {
    note(rs, " NOTE: LE PARAMETRE NF (" + int_field(b.NF, 3) + " ) A UNE VALEUR INCOHERENTE");
    step_stop(rs);
  }

  // The supplementary modalities.
  if (v.MODSUP != 0) {
    SETDSN(rs, 1);
    int error = 0;
    v.MODSUP = LIRMOD(rs, question_names(rs, b.NJ1, b.NJ2), v.NUMQ, v.MODAL, error);
    if (error != 0) {
      note(rs, " NOTE: ERREUR DANS LES PARMCARDS DONNANT LES MODALITES SUPPLEMENTAIRES");
      step_stop(rs);
    }
  }

  // The supplementary columns are categories: those of the VARSUP questions and the ones
  // MODSUP names, but also the ones the data make so (a count at most EFFMIN, a question of
  // one category), which only the program sees. OUT4= is so always read back: the program
  // writes its fourth output whenever the step asks for it, empty when no category is
  // supplementary.
  const int supplementary_columns = std::max(b.NJ2 + v.MODSUP, 1);
  t.REIFAC = {b.row_code, b.column_code, b.NF, b.NI, b.NI2, b.NJ, supplementary_columns};
  rs.units.rewind(rs.iface.pascom.card_unit);
  p224_cards(step, rs, call.title, v, names);
  rs.units.rewind(rs.iface.pascom.card_unit);
}

void p224_cards(StepFor<"ACMULT"> step, RunState& rs, const std::string& title, const P224Values& v,
                const NameView& names) {
  const P201Values& b = v.base;
  card_text(rs, monitor_text::at_least(title, 80).substr(0, 80));
  card_keywords<acmult::PARAM_LABEL>(step, rs, keyword<"NI">(b.NI), keyword<"NQ">(b.NJ),
                                     keyword<"NF">(b.NF), keyword<"NI2">(b.NI2),
                                     keyword<"NQ2">(b.NJ2), keyword<"LECIJ">(b.LECIJ),
                                     keyword<"STFI">(b.row_code), keyword<"STFJ">(b.column_code));
  card_keywords<acmult::OPTIONS_LABEL>(
      step, rs, keyword<"NJMAX">(v.NJMAX), keyword<"MODMAX">(v.MODMAX), keyword<"EFFMIN">(v.EFFMIN),
      keyword<"MODSUP">(v.MODSUP), keyword<"IOUT">(b.IOUT), keyword<"IMPVP">(b.IMPVP),
      keyword<"IMPFI">(b.IMPFI), keyword<"IMPFJ">(b.IMPFJ), keyword<"NGR">(b.NGR));
  if (b.NJ2 > 0) {
    std::vector<int> organ(static_cast<std::size_t>(b.NJ), 0);
    std::fill_n(organ.begin(), b.NJ1, 1);
    card_digits(rs, organ);
  }
  for (int k = 0; k < v.MODSUP && k < static_cast<int>(v.NUMQ.size()); ++k) {
    card_keywords<acmult::MODSUP_LABEL>(step, rs,
                                        keyword<"NUMQ">(v.NUMQ[static_cast<std::size_t>(k)]),
                                        keyword<"MODAL">(v.MODAL[static_cast<std::size_t>(k)]));
  }
  if (b.NGR > 0) p201_request_card(rs, b);
  card_names(rs, names, b.NJ);
  card_text(rs, "*");
}
