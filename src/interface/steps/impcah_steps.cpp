// P304: the step procedure of IMPCAH, the print of a stored hierarchy. The tree comes from
// the DATACAH= data set; the names of its leaves from the labels of the VARJ variables, from
// the DATA= observations, or as plain ranks.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "cards/labels_classification.h"
#include "interface/interface.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "interface/steps/procedures.h"
#include "interface/steps/step_shared.h"
#include "interface/steps/tree_steps.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "state/interface_messages.h"

using cards::keyword;
using namespace cards::labels;

namespace {

StepPermissions permissions() {
  StepPermissions p;
  p.params = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};  // MEMBER1 NI PREFIX PRT LARG
  p.statements = {1, 1, 0, 0, 0};                   // TITRE PARAM
  p.numeric[KIND_PARAM - 1][1] = 1;                 // NCL
  p.flags[KIND_PARAM - 1][3] = 1;                   // HISTO
  p.flags[KIND_PARAM - 1][4] = 1;                   // DESCRI
  return p;
}

[[noreturn]] void tree_mismatch(RunState& rs, int R, const std::string& second) {
  two_line_note(rs,
                " NOTE: IL Y A INCOMPATIBILITE ENTRE LE FICHIER DES PARAMETRES DE L'ARBRE (" +
                    int_field(R, 5) + " CLASSES)",
                second);
}

}  // namespace

void P304(RunState& rs, ProcedureCall& c, StepFor<"IMPCAH"> step) {
  const StepPermissions allowed = permissions();
  TABPRC& t = rs.iface.tabprc;
  int note = 0;
  step_checks(rs, allowed);

  // The hierarchy data set and the lists.
  SETDSN(rs, 2);
  if (LISDON(rs) == 0) ERRPRC(rs, Note::DATACAH_REQUIRED, note);
  int ncah = NBVLIS(rs, VARCAH_LIST);
  // The parser gives a hierarchy data set without VARCAH its five standard variables; a
  // list still empty has no variable that could be checked.
  if (ncah <= 0) ERRPRC(rs, Note::VARCAH_REQUIRED_FOR_DATACAH, note);
  SETDSN(rs, 1);
  const int nvar = NBVLIS(rs, VAR_LIST), ntest = NBVLIS(rs, VARTEST_LIST),
            nweight = NBVLIS(rs, VARPOI_LIST);
  const int nident = NBVLIS(rs, IDEN_LIST), nsup = NBVLIS(rs, VARSUP_LIST),
            nclear = NBVLIS(rs, VARCLAIR_LIST);
  const int nvarj = NBVLIS(rs, VARJ_LIST);
  if (nvar > 0) ERRPRC(rs, Note::VAR_REFUSED, note);
  if (ntest > 1) ERRPRC(rs, Note::VARTEST_ONE_VARIABLE, note);
  if (nweight > 0) ERRPRC(rs, Note::VARPOI_REFUSED, note);
  if (nsup > 0) ERRPRC(rs, Note::VARSUP_VARDEP_VQUANTI_VGROUP_INER_REFUSED, note);
  if (nclear > 0 && nvarj > 0) ERRPRC(rs, Note::VARCLAIR_WITH_VARJ, note);
  if (nclear > 0 && nident == 0 && t.IDRANG == 0)
    ERRPRC(rs, Note::IDEN_REQUIRED_WITHOUT_IDRANG, note);
  if (note == 1) step_stop(rs);

  // Parameters: the last PARAM statement decides.
  int NI = 0, NCL = 0, HISTO = 0, DESCRI = 0;
  PARINT(NI, t.proc[PROC_NI], 100000);
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_PARAM) continue;
    PARINT(NCL, t.values[i][1], 0);
    HISTO = t.options[i][3] != 0 ? 80 : 0;
    DESCRI = t.options[i][4] != 0 ? 1 : 0;
  }
  const int LECAH = 1, LECNI = 1;
  int NCAR = 0;

  // The clear names: character VARCLAIR variables, 120 characters at most.
  if (nclear > 0) {
    NCAR = clear_name_chars(rs, c.r1, 120, 120);
  } else if (nvarj > 0) {
    NCAR = 40;
  }
  const int ITYPID = identifier_kind(rs);

  // The tree.
  const int tree_unit = rs.iface.pascom.data_units[0];
  const int ident_unit = rs.iface.pascom.data_units[1];
  open_step_text(rs, tree_unit, 1);
  // A tree that left rows out: the program takes its elements (R + 1) and passes over the
  // rows of the table left out, as in a protocol.
  int R = 0, error = 0;
  TreeElements left;
  CVPCAH(rs, ncah, VARCAH_LIST, tree_unit, R, error, &left, nvarj == 0 && user_identifiers(rs));
  if (error != 0) step_stop(rs);

  // The identifier file, one record per leaf.
  SETDSN(rs, 1);
  ABUF();
  std::string names_format;
  if (nvarj > 0) {
    if (R + 1 != nvarj) {
      tree_mismatch(rs, R, "ET LA LISTE VARJ (" + int_field(nvarj, 5) + " OBSERVATIONS)");
    }
    NI = nvarj;
    open_step_text(rs, ident_unit, 2);
    const rt::Format fmt = rt::Format::parse("(A4,A40)");
    bool labelled = false;
    for (int j = 1; j <= nvarj; ++j) {
      std::string name;
      std::array<std::string, 5> labels;
      NAMEV(rs, VARJ_LIST, j, name, labels);
      std::string text;
      for (const std::string& l : labels) text += monitor_text::fit(l, 8);
      if (text.find_first_not_of(' ') != std::string::npos) labelled = true;
      rt::write_unit(rs.units, ident_unit, fmt, {rt::cut_text(name, 4), text});
    }
    rs.units.rewind(ident_unit);
    FBUF();
    if (!labelled) NCAR = 0;
    names_format = NCAR == 0 ? "(A4)" : "(A4,40A1)";
  } else {
    // Under IDRANG with a DATA= data set, its observations are counted as those of an IDEN
    // list are: a tree that left some out is refused on a data set of another count.
    SETDSN(rs, 1);
    if (nclear > 0 || nident > 0 || ntest > 0 || LISDON(rs) != 0) {
      names_format = nclear > 0 ? "(A4,76A1/(80A1))" : "(A4)";
      open_step_text(rs, ident_unit, 2);
      FicdatRequest r;
      r.NOTOT = 0;
      r.n_sample = ntest;
      r.n_ident = nident;
      r.n_clear = NBVLIS(rs, VARCLAIR_LIST);
      r.NOMISS = t.NOMISS;
      r.L_sample = VARTEST_LIST;
      r.L_ident = IDEN_LIST;
      r.L_clear = VARCLAIR_LIST;
      r.clear_chars = NCAR;
      r.unit1 = 0;
      r.ident_unit = ident_unit;
      r.samples = 1;
      r.limits = {NI, 0, 0};
      r.limit = NI;
      r.ITYPID = ITYPID;
      r.kind = 0;
      r.IDRANG = t.IDRANG;
      r.ident_format = names_format;
      FICDAT(rs, r);
      if (r.error != 0) step_stop(rs);
      NI = r.counts[0];
      if (NI <= 0) {
        int level = 2;
        ERRPRC(rs, Note::DATA_EMPTY, level);
      }
      NI = rows_for_tree(rs, left, R, NI);
    } else {
      names_format = "(A4)";
      open_step_text(rs, ident_unit, 2);
      NI = R + 1;
      // The ranks are identifiers: four characters, "****" beyond 9999.
      const rt::Format fmt = rt::Format::parse("(A4)");
      for (int k = 1; k <= left.rows(R); ++k)
        rt::write_unit(rs.units, ident_unit, fmt, {rt::int_field(k, 4)});
    }
    if (NCL == 0) NCL = NI;
    if (NCL > NI) {
      two_line_note(rs, " NOTE: ON DEMANDE NCL =" + int_field(NCL, 5) + " CLASSES",
                    "MAIS ON N'A LU QUE" + int_field(NI, 5) + " OBSERVATIONS");
    }
    rs.units.rewind(ident_unit);
  }

  // The cards.
  const int cards = rs.iface.pascom.card_unit;
  rs.units.rewind(cards);
  card_text80(rs, c.title);
  card_keywords<impcah::PARAM_LABEL>(step, rs, keyword<"NI">(NI), keyword<"NCL">(NCL),
                                     keyword<"NCAR">(NCAR), keyword<"LECAH">(LECAH),
                                     keyword<"LECNI">(LECNI));
  card_keywords<impcah::OPTIONS_LABEL>(step, rs, keyword<"HISTO">(HISTO),
                                       keyword<"DESCRI">(DESCRI));
  card_text80(rs, names_format);
  rs.units.rewind(cards);
}
