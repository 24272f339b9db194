// The shared part of the steps that read a stored hierarchy.
#include "interface/steps/tree_steps.h"

#include <algorithm>

#include "interface/interface.h"
#include "interface/steps/converters.h"
#include "interface/steps/diagnostics.h"
#include "state/interface_messages.h"

namespace {

// A count of PARMCARD integers above this is refused with the PARMCARDS note rather than
// allocated: no program takes as many.
constexpr int PARMCARD_MAX = 100000;

}  // namespace

void tree_dataset_checks(RunState& rs, int& note) {
  SETDSN(rs, 2);
  const bool given = LISDON(rs) != 0;
  if (!given) ERRPRC(rs, Note::DATACAH_REQUIRED, note);
  // The parser gives a tree data set without a VARCAH statement the list _NUM _P _A _B _D;
  // an empty list is checked all the same. VERCAH reads the dictionary's first five
  // variables: a data set with fewer fails it.
  if (given && NBVLIS(rs, VARCAH_LIST) == 0 && !(rs.extdic.NVADIC[1] >= 5 && VERCAH(rs, 0) == 5)) {
    ERRPRC(rs, Note::VARCAH_REQUIRED_FOR_DATACAH, note);
  }
  // The tree's node numbers, sizes and levels are numbers.
  if (given) numeric_list(rs, VARCAH_LIST, Note::VARCAH_WRONG, note);
  SETDSN(rs, 1);
}

void tree_input_line(RunState& rs, int k) {
  rs.units.write_line(
      rs.iface.ficsas.step_unit,
      "$F1" + std::to_string(k) + "=" + step_digits_text(rs) + ".L" + std::to_string(k) + " ");
}

int open_step_input(RunState& rs, int k, bool binary) {
  const int unit = rs.iface.pascom.data_units[static_cast<std::size_t>(k - 1)];
  const std::string name = step_input_file(rs, k);
  if (binary) {
    OUVDIR(rs, unit, name);
    return unit;
  }
  rt::OpenSpec spec{name, rt::Status::Unknown, rt::Action::ReadWrite, rt::Form::Formatted, 0};
  const int status = rs.units.open(unit, spec);
  if (status != 0)
    fatal_stop(rs, " ouverture impossible de " + name + ": " + rt::iostat_text(status));
  return unit;
}

int convert_tree(RunState& rs, TreeElements* left, bool ids) {
  const int unit = open_step_input(rs, 1, false);
  tree_input_line(rs, 1);
  SETDSN(rs, 2);
  int records = 0, error = 0;
  CVPCAH(rs, NBVLIS(rs, VARCAH_LIST), VARCAH_LIST, unit, records, error, left, ids);
  if (error != 0) step_stop(rs);
  SETDSN(rs, 1);
  return records;
}

int last_param(const RunState& rs, int option, int def) {
  const TABPRC& t = rs.iface.tabprc;
  int value = def;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] != KIND_PARAM) continue;
    PARINT(value, t.values[i][option - 1], def);
  }
  return value;
}

int last_param_flag(const RunState& rs, int option) {
  const TABPRC& t = rs.iface.tabprc;
  int flag = 0;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    if (t.kinds[static_cast<std::size_t>(i)] == KIND_PARAM) flag = t.options[i][option - 1];
  }
  return flag;
}

void obligatory_parameter(RunState& rs, const std::string& name) {
  ECRMES(rs, " NOTE: LE PARAMETRE " + name + " EST OBLIGATOIRE", 90);
  step_stop(rs);
}

void tree_mismatch(RunState& rs, int R, int n, const TreeElements* left) {
  ECRMES(rs,
         " NOTE: IL Y A INCOMPATIBILITE ENTRE LE FICHIER DES PARAMETRES DE L'ARBRE (" +
             int_field(R, 5) + " CLASSES)",
         90);
  ECRMES(rs, "       ET LE FICHIER DATA (" + int_field(n, 5) + " OBSERVATIONS)", 90);
  tree_need_line(rs, left ? *left : TreeElements{}, R, n);
  step_stop(rs);
}

bool table_unfit_for_tree(const TreeElements& left, int R, int n) {
  if (left.all_named()) return false;
  if (left.count == 0) return R + 1 != n;
  // Rows past the last element's are rows the tree left out or never held: by rank alone,
  // the program could not tell them from the elements it reads.
  return n != left.rows(R);
}

void place_pairing_note(RunState& rs, const TreeElements& left) {
  if (!left.names_given || user_identifiers(rs)) return;
  ECRMES(rs, " NOTE: L'ARBRE NOMME SES ELEMENTS, L'ETAPE N'A PAS D'IDEN:", 90);
  ECRMES(rs, "       SES LIGNES SONT PRISES POUR LES ELEMENTS A LEUR PLACE", 90);
}

int rows_for_tree(RunState& rs, const TreeElements& left, int R, int n, bool no_rows_past) {
  place_pairing_note(rs, left);
  if (table_unfit_for_tree(left, R, n) || (no_rows_past && left.count > 0 && n > left.rows(R)))
    tree_mismatch(rs, R, n, &left);
  return R + 1;
}

void tree_need_line(RunState& rs, const TreeElements& left, int R, int n) {
  if (left.count > 0 && n > left.rows(R)) {
    ECRMES(rs,
           "       L'ARBRE N'A PAS LA LIGNE" + int_field(left.rows(R) + 1, 5) + ": IL LUI FAUT" +
               int_field(left.rows(R), 5) + " LIGNES",
           90);
    return;
  }
  if (!left.left_out()) {
    ECRMES(rs,
           "       L'ARBRE A" + int_field(R + 1, 6) + " ELEMENTS: IL LUI FAUT" +
               int_field(R + 1, 6) + " LIGNES",
           90);
    return;
  }
  ECRMES(rs,
         "       L'ARBRE A LAISSE DES LIGNES DE COTE: IL LUI FAUT" + int_field(left.rows(R), 6) +
             " LIGNES",
         90);
}

std::vector<int> parmcard_values(RunState& rs, int n) {
  std::vector<int> values;
  if (n > PARMCARD_MAX || !parmcard_integers(rs, n, values)) {
    ECRMES(rs, " NOTE: ERREUR DANS LES PARMCARDS", 90);
    step_stop(rs);
  }
  return values;
}

void check_name_room(RunState& rs, const NameView& names, int n) {
  if (n <= names.room4()) return;
  // The step-file generator leaves room for every listed variable; this guards the view.
  ECRMES(rs, " NOTE: TROP DE VARIABLES POUR LA PLACE DE TRAVAIL DE L'ETAPE", 90);
  step_stop(rs);
}
