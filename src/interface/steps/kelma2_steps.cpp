// P211: the step procedure of KELMA2, the correspondence analysis of a table cut into
// sub-tables of variables. It goes as P201 does (one binary table of the VAR and VARSUP
// variables, active and supplementary rows, plot requests, the factor tables for the
// re-import); the description of the sub-tables (their sizes, names, supplementary ones and
// numbers of factors) comes from the step's in-line card file and is checked against VAR.
#include "cards/labels_multitable.h"
#include "interface/steps/procedures.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "interface/interface.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/ancorr_ancomp_steps.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "state/interface_messages.h"

using cards::keyword;
using namespace cards::labels;

namespace {

StepPermissions permissions() {
  StepPermissions p;
  p.params = {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0};  // MEMBER1 NI NI2 PREFIX PRT LARG
  p.statements = {1, 1, 1, 0, 0};
  p.numeric[KIND_PARAM - 1][7] = 1;            // NT
  p.numeric[KIND_PARAM - 1][8] = 1;            // NT2
  p.numeric[KIND_PARAM - 1][17] = 1;           // NF
  p.flags[KIND_PARAM - 1][1] = 1;              // IMPFI
  p.flags[KIND_PARAM - 1][12] = 1;             // IGCOS
  p.numeric[KIND_GRAPHE - 1] = {1, 1, 1, 1};   // X Y NCHAR NPAGE
  p.flags[KIND_GRAPHE - 1] = {1, 1, 1, 1, 1};  // IP IS JP JS MODIF
  return p;
}

[[noreturn]] void refuse(RunState& rs, const std::string& text) {
  ECRMES(rs, text, 90);
  step_stop(rs);
}

// The in-line card file is short, or holds what is not wanted there.
[[noreturn]] void parmcards_fault(RunState& rs) { refuse(rs, " NOTE: ERREUR DANS LES PARMCARDS"); }

void integers(RunState& rs, int n, std::vector<int>& values) {
  if (!parmcard_integers(rs, n, values)) parmcards_fault(rs);
}

// n four-character names in free form from the in-line card file (a longer name keeps its
// first four characters), from as many lines as needed.
void names4(RunState& rs, int n, std::vector<std::string>& names) {
  names.assign(static_cast<std::size_t>(n), std::string(4, ' '));
  if (n <= 0) return;
  if (!parmcard_of_step(rs)) parmcards_fault(rs);
  std::vector<rt::InItem> items;
  items.reserve(names.size());
  for (std::string& s : names) items.emplace_back(s, 4);
  if (rt::read_free(items, [&](std::string& r) { return rs.units.read_line(PARMCARD_UNIT, r); }) !=
      0)
    parmcards_fault(rs);
}

}  // namespace

void P211(RunState& rs, ProcedureCall& call, StepFor<"KELMA2"> step) {
  const StepPermissions allowed = permissions();
  TABPRC& t = rs.iface.tabprc;
  NameView& names = call.n3;

  int note = 0;
  step_checks(rs, allowed);

  SETDSN(rs, 1);
  const int NJ1 = NBVLIS(rs, VAR_LIST);     // VAR
  const int NJS = NBVLIS(rs, VARSUP_LIST);  // VARSUP
  if (NJ1 == 0) ERRPRC(rs, Note::VAR_REQUIRED, note);
  if (NBVLIS(rs, VARTEST_LIST) > 1) ERRPRC(rs, Note::VARTEST_ONE_VARIABLE, note);
  if (NBVLIS(rs, VARPOI_LIST) > 0) ERRPRC(rs, Note::VARPOI_REFUSED, note);
  if (NBVLIS(rs, IDEN_LIST) > 1) ERRPRC(rs, Note::IDEN_ONE_VARIABLE, note);
  if (NBVLIS(rs, VQUALI_LIST) > 0) ERRPRC(rs, Note::VQUALI_VARCAH_VARPAR_REFUSED, note);
  if (NBVLIS(rs, VARCLAIR_LIST) > 0) ERRPRC(rs, Note::VCLAIR_REFUSED, note);
  if (NBVLIS(rs, VARJ_LIST) > 0) ERRPRC(rs, Note::VARJ_REFUSED, note);
  if (NBVLIS(rs, IDEN_LIST) == 0 && t.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, note);
  SETDSN(rs, 2);
  if (LISDON(rs) != 0) ERRPRC(rs, Note::DATACAH_REFUSED, note);
  if (note == 1) step_stop(rs);

  int NI = 0, NI2 = 0, NF = 7, NT = 0, NT2 = 0, IGCOS = 0, IMPFI = 0;
  PARINT(NI, t.proc[PROC_NI], 100000);
  PARINT(NI2, t.proc[PROC_NI2], 0);
  const int NJ = NJ1 + NJS;
  const int LECIJ = 3;
  int STFI = 0, STFJ = 0;
  SETDSN(rs, 5);
  if (LISDON(rs) != 0) {
    STFI = 1;
    step_output_line(rs, 1);
  }
  SETDSN(rs, 6);
  if (LISDON(rs) != 0) {
    STFJ = 1;
    step_output_line(rs, 2);
  }
  const int slots = std::min(t.count, TABPRC::STATEMENTS);
  for (int i = 0; i < slots; ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_PARAM) continue;
    PARINT(NT, t.values[i][7], 0);
    PARINT(NT2, t.values[i][8], 0);
    PARINT(NF, t.values[i][17], 7);
    IMPFI = t.options[i][1] != 0 ? 1 : 0;
    IGCOS = t.options[i][12] != 0 ? 1 : 0;
    break;
  }
  if (NT < 2 || NT > 50) {
    refuse(rs, " NOTE: NT EST OBLIGATOIRE ET COMPRIS ENTRE 2 ET 50 (ICI, NT =" + int_field(NT, 4) +
                   " )");
  }

  // Plot requests: X, Y, GI, GJ, NCHAR, 3, NPAGE, CADRE, as P201 takes them.
  P201Values plots;
  p201_requests(rs, plots);
  const int NGR = plots.NGR;

  SETDSN(rs, 1);
  if (NJ > names.room4()) {
    // SASAVA leaves room for every listed variable; this guards the view all the same.
    refuse(rs, " NOTE: TROP DE VARIABLES POUR LA PLACE DE TRAVAIL DE L'ETAPE");
  }
  if (RECNOM(rs, VAR_LIST, NJ1, 1, names, 1) != 0) ERRPRC(rs, Note::VAR_NOT_NUMERIC, note);
  if (NJS > 0 && RECNOM(rs, VARSUP_LIST, NJS, 1, names, NJ1 + 1) != 0)
    ERRPRC(rs, Note::VARSUP_NOT_NUMERIC, note);
  int ITYPID = 0;
  if (NBVLIS(rs, IDEN_LIST) > 0) {
    std::string name;
    int length = 0;
    NAMES(rs, IDEN_LIST, 1, name, ITYPID, length);
  }
  if (note == 1) step_stop(rs);

  // The rows: active ones first, the supplementary ones after them.
  const int unit = rs.iface.pascom.data_units[0];
  OUVDIR(rs, unit, step_input_file(rs, 1));
  rs.units.write_line(rs.iface.ficsas.step_unit, "$F11=" + step_digits_text(rs) + ".L1 ");
  FicdatRequest r;
  r.NOTOT = NJ;
  r.N1 = NJ1;
  r.N2 = NJS;
  r.L1 = VAR_LIST;
  r.L2 = VARSUP_LIST;
  r.n_sample = NBVLIS(rs, VARTEST_LIST);
  r.n_ident = NBVLIS(rs, IDEN_LIST);
  r.L_sample = VARTEST_LIST;
  r.L_weight = VARPOI_LIST;
  r.L_ident = IDEN_LIST;
  r.NOMISS = t.NOMISS;
  r.unit1 = unit;
  r.samples = 2;
  r.limits = {NI, NI2 > 0 ? NI2 : (r.n_sample > 0 ? NI : 0), 0};
  r.limit = NI;
  r.ITYPID = ITYPID;
  r.kind = 0;
  r.IDRANG = t.IDRANG;
  FICDAT(rs, r);
  if (r.error != 0) step_stop(rs);
  const int test = r.counts[1];
  if (NI2 == 0) {
    NI2 = test;
  } else if (NI2 > 0 && test > 0) {
    NI2 = std::min(NI2, test);
  }
  NI = NI2 + r.counts[0];
  if (NI2 > NI) {
    refuse(rs, " NOTE: LES VALEURS DE NI ET NI2 (RESP." + int_field(NI, 6) + " ET" +
                   int_field(NI2, 6) + " ) SONT INCOHERENTES");
  }
  NF = std::min({NF, NI - NI2, NJ1});
  if (NF < 1) refuse(rs, " NOTE: NF (" + int_field(NF, 3) + " ) A UNE VALEUR INCOHERENTE");

  // The cards, with the description of the sub-tables from the in-line card file.
  const int card_unit = rs.iface.pascom.card_unit;
  rs.units.rewind(card_unit);
  card_text(rs, monitor_text::at_least(call.title, 80).substr(0, 80));
  card_keywords<kelma2::PARAM_LABEL>(step, rs, keyword<"NI">(NI), keyword<"NI2">(NI2),
                                     keyword<"NJ">(NJ), keyword<"NT">(NT), keyword<"NT2">(NT2),
                                     keyword<"NF">(NF), keyword<"LECIJ">(LECIJ),
                                     keyword<"STFI">(STFI), keyword<"STFJ">(STFJ));
  card_keywords<kelma2::OPTIONS_LABEL>(step, rs, keyword<"IGCOS">(IGCOS), keyword<"NGR">(NGR),
                                       keyword<"IMPFI">(IMPFI));
  std::vector<int> sizes;
  integers(rs, NT, sizes);
  if (std::any_of(sizes.begin(), sizes.end(), [](int n) { return n < 0; })) parmcards_fault(rs);
  if (std::accumulate(sizes.begin(), sizes.end(), 0LL) != NJ1) {
    ECRMES(rs, " NOTE: VOUS AVEZ" + int_field(NJ1, 5) + " VARIABLES DANS LA LISTE VAR", 90);
    refuse(rs, "       INCOMPATIBILITE AVEC LES NOMBRES DE VARIABLES PAR SOUS-TABLEAU");
  }
  std::vector<int> numbers;
  numbers.reserve(static_cast<std::size_t>(NJ));
  for (int k = 0; k < NT; ++k)
    numbers.insert(numbers.end(), static_cast<std::size_t>(sizes[static_cast<std::size_t>(k)]),
                   k + 1);
  numbers.resize(static_cast<std::size_t>(NJ), 0);  // the VARSUP variables
  {
    const int width = NT < 10 ? 1 : 2;
    const int per_line = 80 / width;
    std::string line;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      line += card_field(rs, numbers[k], width);
      if ((k + 1) % static_cast<std::size_t>(per_line) == 0 || k + 1 == numbers.size()) {
        card_text(rs, line);
        line.clear();
      }
    }
  }
  std::vector<std::string> tables;
  names4(rs, NT, tables);
  long long supplementary_size = 0;
  if (NT2 > 0) {
    std::vector<std::string> supplementary;
    names4(rs, NT2, supplementary);
    std::vector<int> organ(static_cast<std::size_t>(NT), 1);
    for (const std::string& name : supplementary) {
      const auto at = std::find(tables.begin(), tables.end(), name);
      if (at == tables.end()) {
        refuse(rs,
               " NOTE: ON NE TROUVE PAS LE NOM DU TABLEAU " + name + " DANS LES NOMS DE TABLEAUX ");
      }
      organ[static_cast<std::size_t>(at - tables.begin())] = 0;
    }
    int zeros = 0;
    for (int k = 0; k < NT; ++k) {
      if (organ[static_cast<std::size_t>(k)] != 0) continue;
      ++zeros;
      supplementary_size += sizes[static_cast<std::size_t>(k)];
    }
    if (zeros != NT2) {
      ECRMES(rs, " NOTE: VOUS DECLAREZ " + int_field(NT2, 4) + " TABLEAUX SUPPLEMENTAIRES PAR NT2",
             90);
      refuse(rs,
             "       VOUS DONNEZ" + int_field(zeros, 4) + " NOMS DANS LA LISTE DE CES TABLEAUX");
    }
    card_digits(rs, organ);
  }
  std::vector<int> factors;
  integers(rs, NT + 1, factors);
  card_integers(rs, factors);
  if (plots.graphe) {
    plots.NGR = 8;  // the card always holds eight request slots, the unused ones zero
    p201_request_card(rs, plots);
  }
  std::vector<std::string> store(static_cast<std::size_t>(NT / 2 + 1), std::string(8, ' '));
  NameView table_names(store, 1);
  for (int k = 0; k < NT; ++k) table_names.set_word4(k + 1, tables[static_cast<std::size_t>(k)]);
  card_names(rs, table_names, NT);
  card_names(rs, names, NJ);
  card_text(rs, "*");
  rs.units.rewind(card_unit);
  t.REIFAC = {STFI, STFJ, NF, NI, NI2, NT + NJ, NJS + static_cast<int>(supplementary_size)};
}
