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
#include "interface/steps/p201.h"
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
  const int NJ1 = NBVLIS(rs, 1);  // VAR
  const int NJS = NBVLIS(rs, 5);  // VARSUP
  if (NJ1 == 0) ERRPRC(rs, 1, note);
  if (NBVLIS(rs, 2) > 1) ERRPRC(rs, 22, note);
  if (NBVLIS(rs, 3) > 0) ERRPRC(rs, 15, note);
  if (NBVLIS(rs, 4) > 1) ERRPRC(rs, 24, note);
  if (NBVLIS(rs, 6) > 0) ERRPRC(rs, 18, note);
  if (NBVLIS(rs, 7) > 0) ERRPRC(rs, 19, note);
  if (NBVLIS(rs, 8) > 0) ERRPRC(rs, 20, note);
  if (NBVLIS(rs, 4) == 0 && t.IDRANG == 0) ERRPRC(rs, 4, note);
  SETDSN(rs, 2);
  if (LISDON(rs) != 0) ERRPRC(rs, 33, note);
  if (note == 1) step_stop(rs);

  int NI = 0, NI2 = 0, NF = 7, NT = 0, NT2 = 0, IGCOS = 0, IMPFI = 0;
  PARINT(NI, t.proc[1], 100000);
  PARINT(NI2, t.proc[2], 0);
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
  if (RECNOM(rs, 1, NJ1, 1, names, 1) != 0) ERRPRC(rs, 28, note);
  if (NJS > 0 && RECNOM(rs, 5, NJS, 1, names, NJ1 + 1) != 0) ERRPRC(rs, 29, note);
  int ITYPID = 0;
  if (NBVLIS(rs, 4) > 0) {
    std::string name;
    int length = 0;
    NAMES(rs, 4, 1, name, ITYPID, length);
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
  r.L1 = 1;
  r.L2 = 5;
  r.n_sample = NBVLIS(rs, 2);
  r.n_ident = NBVLIS(rs, 4);
  r.L_sample = 2;
  r.L_weight = 3;
  r.L_ident = 4;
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
