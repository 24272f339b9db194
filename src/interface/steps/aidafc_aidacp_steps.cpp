// P301: the step procedure of AIDAFC and AIDACP, the interpretation aids of a factor
// analysis. The DATA= data set holds the factor records of an earlier analysis: NI rows
// then NJ columns, each with its coordinates (VAR), its inertia (INER) and its weight
// (VARPOI). They become one factor file, and the column records a file of their own; the
// AIDES and GRAPHE statements become the program's request cards.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "cards/labels_aids.h"
#include "interface/interface.h"
#include "interface/statement_keywords.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/procedures.h"
#include "interface/steps/step_shared.h"
#include "runtime/format.h"
#include "state/interface_messages.h"

using cards::keyword;
using namespace cards::labels;

namespace {

StepPermissions permissions() {
  StepPermissions p;
  p.params = {1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0};     // MEMBER1 NI NI2 NJ NJ2 PREFIX PRT LARG
  p.statements = {1, 0, 1, 0, 1};                      // TITRE GRAPHE AIDES
  p.numeric[KIND_GRAPHE - 1] = {1, 1, 1, 1};           // X Y NCHAR NPAGE
  p.flags[KIND_GRAPHE - 1] = {1, 1, 1, 1, 1, 1};       // IP IS JP JS MODIF CONTRI
  p.numeric[KIND_AIDES - 1] = {1, 1, 1, 1, 1};         // KF ORDRE NOMBRE POURC NPAGE
  p.flags[KIND_AIDES - 1] = {1, 1, 1, 1, 1, 1, 1, 1};  // IP IS JP JS RESUME RECAPI DUZERI CLAIR
  return p;
}

constexpr int MAX_REQUESTS = 10;

// Requests of one kind, their fields in card order.
struct Requests {
  std::vector<std::vector<int>> list;
  bool full() const { return static_cast<int>(list.size()) >= MAX_REQUESTS; }
};

// A note of the procedure's own on one line, then the stop.
[[noreturn]] void stop_note(RunState& rs, const std::string& text) {
  ECRMES(rs, text, 90);
  step_stop(rs);
}

// The requests of one card in its layout, as many to a line as the format's group says.
void card_requests(RunState& rs, const char* format, const Requests& r) {
  if (r.list.empty()) return;
  const rt::Format fmt = rt::Format::parse(format);
  std::vector<rt::OutItem> items;
  for (const std::vector<int>& q : r.list)
    for (int v : q) items.emplace_back(v);
  rt::write_unit(rs.units, rs.iface.pascom.card_unit, fmt, items);
}

// The row count notes: what was read against what the step says.
[[noreturn]] void count_note(RunState& rs, int C, const std::string& second) {
  two_line_note(rs, " NOTE: ON A LU" + int_field(C, 5) + " ELEMENTS SUR LE FICHIER DATA", second);
}

}  // namespace

template <cards::Programs P>
void P301(RunState& rs, ProcedureCall& c, StepFor<P> step) {
  const StepPermissions allowed = permissions();
  TABPRC& t = rs.iface.tabprc;
  int note = 0;
  step_checks(rs, allowed);

  // The lists.
  SETDSN(rs, 2);
  if (LISDON(rs) != 0) ERRPRC(rs, Note::DATACAH_REFUSED, note);
  SETDSN(rs, 1);
  const int nvar = NBVLIS(rs, VAR_LIST), ntest = NBVLIS(rs, VARTEST_LIST),
            nweight = NBVLIS(rs, VARPOI_LIST);
  const int nident = NBVLIS(rs, IDEN_LIST), niner = NBVLIS(rs, INER_LIST),
            nqual = NBVLIS(rs, VQUALI_LIST);
  int nclear = NBVLIS(rs, VARCLAIR_LIST);
  const int nvarj = NBVLIS(rs, VARJ_LIST);
  if (nvar == 0) ERRPRC(rs, Note::VAR_REQUIRED, note);
  if (ntest > 0) ERRPRC(rs, Note::VARTEST_REFUSED, note);
  if (nweight == 0) ERRPRC(rs, Note::VARPOI_REQUIRED, note);
  if (nweight > 1) ERRPRC(rs, Note::VARPOI_ONE_VARIABLE, note);
  if (nident > 1) ERRPRC(rs, Note::IDEN_ONE_VARIABLE, note);
  if (nclear > 0 && nident == 0 && t.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, note);
  if (niner == 0) ERRPRC(rs, Note::INER_REQUIRED, note);
  if (niner > 1) ERRPRC(rs, Note::INER_ONE_VARIABLE, note);
  if (nqual > 0) ERRPRC(rs, Note::VQUALI_VARCAH_VARPAR_REFUSED, note);
  // Weights and inertias are numbers.
  numeric_list(rs, VARPOI_LIST, Note::VARPOI_NOT_NUMERIC, note);
  numeric_list(rs, INER_LIST, Note::INER_NOT_NUMERIC, note);
  const int NJT = nweight + nvar + niner;
  if (note == 1) step_stop(rs);

  const int ITYPID = identifier_kind(rs);
  int NI = 0, NJ = 0, NI2 = 0, NJ2 = 0;
  PARINT(NI, t.proc[PROC_NI], 100000);
  PARINT(NJ, t.proc[PROC_NJ], 0);
  PARINT(NI2, t.proc[PROC_NI2], 0);
  PARINT(NJ2, t.proc[PROC_NJ2], 0);
  const int NF = nvar;
  int NCARI = 0, NCARJ = 0;
  const int LECFI = 1;
  int LECNI = -1;
  const int LECFJ = NJ > 0 ? 1 : 0;
  int LECNJ = -1;

  // The row clear names: character VARCLAIR variables, 16 characters at most.
  if (nclear > 0) {
    NCARI = clear_name_chars(rs, c.r1, 15, 16);
    nclear = NBVLIS(rs, VARCLAIR_LIST);
    LECNI = 1;
  }

  // The column labels: label 1 and label 2 of each VARJ variable.
  if (nvarj > 0 && NJ != 0) {
    if (NJ != nvarj) {
      two_line_note(rs,
                    " NOTE: INCOMPATIBILITE ENTRE NJ =" + int_field(NJ, 5) +
                        " VARIABLES DANS LE FICHIER DATA",
                    "ET" + int_field(nvarj, 5) + " NOMS DE VARIABLES DANS LA LISTE VARJ");
    }
    ABUF();
    const int unit = rs.iface.pascom.data_units[3];
    open_step_text(rs, unit, 4);
    LECNJ = 1;
    NCARJ = 16;
    const rt::Format fmt = rt::Format::parse("(4X,A16)");
    bool labelled = false;
    for (int j = 1; j <= nvarj; ++j) {
      std::string name;
      std::array<std::string, 5> labels;
      NAMEV(rs, VARJ_LIST, j, name, labels);
      const std::string text = monitor_text::fit(labels[0], 8) + monitor_text::fit(labels[1], 8);
      if (text.find_first_not_of(' ') != std::string::npos) labelled = true;
      rt::write_unit(rs.units, unit, fmt, {text});
    }
    rs.units.rewind(unit);
    FBUF();
    if (!labelled) {
      NCARJ = 0;
      LECNJ = -1;
    }
  }

  // The requests of the GRAPHE and AIDES statements, their values and options by keyword.
  using statement_keywords::AIDES;
  using statement_keywords::GRAPHE;
  using statement_keywords::option;
  using statement_keywords::value;
  Requests resume, recapi, duzeri, graphe;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    const int kind = t.kinds[static_cast<std::size_t>(i)];
    const int* o = t.options[i];
    const auto* v = t.values[i];
    if (kind == KIND_GRAPHE) {
      const int GI = o[option<GRAPHE>("IP")] + 2 * o[option<GRAPHE>("IS")];
      const int GJ = o[option<GRAPHE>("JP")] + 2 * o[option<GRAPHE>("JS")];
      if (graphe.full()) continue;
      int X = 0, Y = 0, NCHAR = 0, NPAGE = 0;
      PARINT(X, v[value<GRAPHE>("X")], 0);
      PARINT(Y, v[value<GRAPHE>("Y")], 0);
      if (X < 1 || X > NF || Y < 1 || Y > NF || GI + GJ <= 0) continue;
      PARINT(NCHAR, v[value<GRAPHE>("NCHAR")], 4);
      if (NCHAR < 1 || NCHAR > 4) NCHAR = 4;
      PARINT(NPAGE, v[value<GRAPHE>("NPAGE")], 1);
      graphe.list.push_back(
          {X, Y, GI, GJ, NCHAR, o[option<GRAPHE>("CONTRI")], NPAGE, o[option<GRAPHE>("MODIF")]});
    } else if (kind == KIND_AIDES) {
      const int GI = o[option<AIDES>("IP")] + 2 * o[option<AIDES>("IS")];
      const int GJ = o[option<AIDES>("JP")] + 2 * o[option<AIDES>("JS")];
      Requests* r = o[option<AIDES>("RESUME")] != 0   ? &resume
                    : o[option<AIDES>("RECAPI")] != 0 ? &recapi
                    : o[option<AIDES>("DUZERI")] != 0 ? &duzeri
                                                      : nullptr;
      if (r == nullptr || r->full()) continue;
      int KF = 0;
      PARINT(KF, v[value<AIDES>("KF")], 0);
      if (r == &duzeri) {
        int NPAGE = 0;
        PARINT(NPAGE, v[value<AIDES>("NPAGE")], 1);
        if (KF >= 1 && KF <= NF && GI + GJ > 0) duzeri.list.push_back({KF, NPAGE, GI, GJ});
        continue;
      }
      int ORDRE = 0, NOMBRE = 0, POURC = 0;
      PARINT(ORDRE, v[value<AIDES>("ORDRE")], 1);
      if (ORDRE < 1 || ORDRE > 3) {
        stop_note(rs, " NOTE: LE PARAMETRE ORDRE (=" + int_field(ORDRE, 2) +
                          ") DOIT ETRE COMPRIS ENTRE 1 ET 3");
      }
      if (ORDRE > 1 && KF == 0) {
        stop_note(rs, " NOTE: QUAND ORDRE=2 OU 3, LE PARAMETRE KF EST OBLIGATOIRE");
      }
      if (GI + GJ < 1) {
        stop_note(rs, " NOTE: IL FAUT AU MOINS L'UNE DES OPTIONS SUIVANTES: IP, IS, JP OU JS");
      }
      const int CLAIR = r == &resume && o[option<AIDES>("CLAIR")] != 0 ? 1 : 0;
      PARINT(NOMBRE, v[value<AIDES>("NOMBRE")], 0);
      PARINT(POURC, v[value<AIDES>("POURC")], 0);
      r->list.push_back({KF, ORDRE, GI, GJ, CLAIR, std::max(NOMBRE, POURC)});
    }
  }

  // The factor records of the rows and the columns, with the row clear names.
  const int fact_unit = rs.iface.pascom.data_units[0];
  const int names_unit = rs.iface.pascom.data_units[1];
  open_step_text(rs, fact_unit, 1);
  if (LECNI == 1) open_step_text(rs, names_unit, 2);
  FicdatRequest r;
  r.NOTOT = niner + NF;
  r.N1 = NF;
  r.N2 = niner;
  r.L1 = VAR_LIST;
  r.L2 = INER_LIST;
  r.n_weight = nweight;
  r.n_ident = nident;
  r.n_clear = nclear;
  r.L_weight = VARPOI_LIST;
  r.L_ident = IDEN_LIST;
  r.L_clear = VARCLAIR_LIST;
  r.NOMISS = t.NOMISS;
  r.clear_chars = NCARI;
  r.unit1 = fact_unit;
  r.ident_unit = LECNI == 1 ? names_unit : 0;
  r.samples = 1;
  r.limits = {NI + NJ, 0, 0};
  r.limit = NI + NJ;
  r.ITYPID = ITYPID;
  r.kind = 1;
  r.IDRANG = t.IDRANG;
  r.ident_format = "(A4,16A1)";
  FICDAT(rs, r);
  if (r.error != 0) step_stop(rs);
  const int C = r.counts[0];
  if (NI == 100000) NI = C - NJ;
  if (NI <= 0) {
    count_note(rs, C,
               "VOUS DITES AVOIR NJ =" + int_field(NJ, 5) +
                   " VARIABLES - NI EST DONC INFERIEUR OU EGAL A 0");
  }
  if (NI + NJ != C) {
    count_note(
        rs, C,
        "VOUS DITES AVOIR  NI+NJ (=" + int_field(NI, 5) + " + " + int_field(NJ, 5) + " ) ELEMENTS");
  }

  // The column records, copied into a file of their own.
  if (NJ != 0) {
    const int columns_unit = rs.iface.pascom.data_units[2];
    open_step_text(rs, columns_unit, 3);
    const rt::Format fmt = rt::Format::parse(monitor_text::trim_right(FMTDEF("FACT")));
    std::string id;
    std::vector<double> values(static_cast<std::size_t>(NJT));
    std::vector<rt::InItem> in;
    in.emplace_back(id, 4);
    for (double& v : values) in.emplace_back(v);
    std::vector<rt::OutItem> out;
    for (int k = 1; k <= NI + NJ; ++k) {
      const int status = rt::read_unit(rs.units, fact_unit, fmt, in);
      if (status != 0) {
        fatal_stop(rs, " lecture impossible de " + rs.units.name(fact_unit) + ": " +
                           rt::iostat_text(status));
      }
      if (k <= NI) continue;
      out.clear();
      out.emplace_back(std::string_view(id));
      for (double v : values) out.emplace_back(v);
      rt::write_unit(rs.units, columns_unit, fmt, out);
    }
    rs.units.rewind(fact_unit);
    rs.units.rewind(columns_unit);
  }

  // The cards.
  const int cards = rs.iface.pascom.card_unit;
  rs.units.rewind(cards);
  card_text80(rs, c.title);
  card_keywords<aid::PARAM_LABEL>(step, rs, keyword<"NI">(NI), keyword<"NJ">(NJ), keyword<"NF">(NF),
                                  keyword<"NI2">(NI2), keyword<"NJ2">(NJ2), keyword<"NCARI">(NCARI),
                                  keyword<"NCARJ">(NCARJ), keyword<"LECFI">(LECFI),
                                  keyword<"LECNI">(LECNI), keyword<"LECFJ">(LECFJ),
                                  keyword<"LECNJ">(LECNJ));
  const int NTR = static_cast<int>(resume.list.size()), NTF = static_cast<int>(recapi.list.size());
  const int NHI = static_cast<int>(duzeri.list.size()), NGR = static_cast<int>(graphe.list.size());
  card_keywords<aid::DEMANDES_LABEL>(step, rs, keyword<"NTR">(NTR), keyword<"NTF">(NTF),
                                     keyword<"NHI">(NHI), keyword<"NGR">(NGR));
  card_requests(rs, "(8(I2,4I1,I3,1X))", resume);
  card_requests(rs, "(8(I2,4I1,I3,1X))", recapi);
  card_requests(rs, "(16(I2,3I1))", duzeri);
  card_requests(rs, "(8(2I2,6I1))", graphe);
  if (NCARI > 0) card_text80(rs, "(4X,16A1)");
  if (NCARJ > 0) card_text80(rs, "(4X,16A1)");
  rs.units.rewind(cards);
}
template void P301(RunState&, ProcedureCall&, StepFor<"AIDAFC">);
template void P301(RunState&, ProcedureCall&, StepFor<"AIDACP">);
