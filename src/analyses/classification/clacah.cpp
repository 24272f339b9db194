/*
 * Cuts a stored hierarchy into one or more partitions and lists them. Control runs from CLACAH
 * through run, which reads the cards, opens the units and settles the memory need before anything
 * is sized. LECARB then loads the tree and the identifiers, COUPAR turns the tree into class
 * numbers and class heads, and ECRPAR writes them out. The cards are consumed in a fixed order:
 * title, PARAM, CLASSES, LISTE.
 */
#include "analyses/classification/clacah.h"

#include <algorithm>

#include "analyses/classification/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_classification.h"
#include "cards/reader_state.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "workfiles/partition_file.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "state/program.h"
#include "state/run_state.h"

using numeric::Fit;

using namespace cards;
using namespace workfiles;

namespace classification {

namespace {

using listing::at;

constexpr cards::Programs PROGRAM = "CLACAH";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr int CARD_PARAM = cards::CLACAH_CARDS.ordinal("PARAM"),
              CARD_CLASSES = cards::CLACAH_CARDS.ordinal("CLASSES"),
              CARD_LISTE = cards::CLACAH_CARDS.ordinal("LISTE");
using cards::labels::clacah::PARAM_LABEL;
constexpr std::string_view CLASSES_LABEL = "CLASSES (NOMBRE DE CLASSES DANS LES NP PARTITIONS) :";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DES IDENTIFICATEURS - A) :";
constexpr int MAX_PARTITIONS = 10;

// LECARB: the LISTE card, the hierarchy and the identifiers. Returns 0 or 1.
int LECARB(Frame& f, Hierarchy& t, std::vector<std::string>& ids, int tree_unit, int ident_unit) {
  // A reference, not a copy: the LISTE card fills this shared buffer, and TABLA0 later reads the
  // identifiers with it, so the card must come before the identifiers.
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  std::string unused(4, ' ');
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = CARD_LISTE,
                             .nnames = 0,
                             .names = std::span<std::string>(&unused, 1),
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return 1;
  if (!read_stored_hierarchy(f, tree_unit, t, MessageStyle::Clacah, true)) return 1;
  ids.assign(at(t.NI), std::string(4, ' '));
  if (!read_element_identifiers(
          f, t, ident_unit, MessageStyle::Clacah, ids,
          [&](int e, int& iend) { TABLA0(f.rs, ids[at(e)], ident_unit, fmt, iend); }, true))
    return 1;
  // Brings each identifier to exactly four characters, padding short ones with blanks and cutting
  // long ones.
  for (auto& id : ids) id.resize(4, ' ');
  return 0;
}

// ECRPAR: the partition file when unit is not 0, then the class table. Returns false after
// the message of a partition file that could not be closed.
bool ECRPAR(Frame& f, const std::vector<int>& NC, const std::vector<int>& part,
            const std::vector<std::vector<int>>& top, const std::vector<std::string>& ids,
            int unit) {
  const int NI = static_cast<int>(ids.size()), NP = static_cast<int>(NC.size());
  // The file is written before the table is printed, so a failure here leaves no table in the
  // listing. Unit 0 skips the write.
  if (unit != 0 && write_partition_file(f.rs, ids, part, NP, unit) != 0) {
    close_failure(f, "PARTITIONS", unit);
    return false;
  }
  f.line("");
  f.line("");
  f.line("");
  f.line(" NUMEROS DES CLASSES DES PARTITIONS");
  f.line("");
  // An entry takes 4+2+5+2 = 13 columns after a 14-column heading, so five entries end at column
  // 79 and eight at column 118.
  const int per_line = f.rs.unites.LARGIM == 80 ? 5 : 8;
  for (int k = 0; k < NP; ++k) {
    f.line("");
    std::string l = " PARTITION";
    put_i(l, k + 1, 3);
    l += ':';
    for (int c = 1; c <= NC[at(k)]; ++c) {
      // Tested before an entry is added, so a full last line is not followed by an empty one.
      if (c > 1 && (c - 1) % per_line == 0) {
        f.line(l);
        l.assign(14, ' ');
      }
      put_i(l, c, 4);
      l += " (";
      // In parentheses, the number of the tree node that heads the class.
      put_i(l, top[at(k)][at(c - 1)], 5);
      l += ")-";
    }
    f.line(l);
  }
  if (unit == 0) return true;
  f.line("");
  f.line("");
  f.line("");
  std::string l = " ON A ECRIT, SUR LE FICHIER ";
  put_i(l, unit, 3);
  l += ", ";
  put_i(l, NI, 5);
  l += " OBSERVATIONS,";
  f.line(l);
  l = " ET POUR CHAQUE OBSERVATION,";
  put_i(l, NP, 5);
  l += " PARTITIONS";
  f.line(l);
  return true;
}

Next run(Frame& f, int& MEMOIR, int& status, Words& need) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  const int NI = v.get<"NI">();
  int NP = v.get<"NP">(), LECAH = v.get<"LECAH">(), LECNI = v.get<"LECNI">(),
      STAF1 = v.get<"STAF1">();
  if (NI < 2) {
    invalid_value(f, "NI", NI);
    return Next::Error;
  }
  int tree_unit = 0, ident_unit = 0;
  Next next = open_hierarchy_inputs(f, LECAH, LECNI, tree_unit, ident_unit, status);
  if (next != Next::Go) return next;
  // Stays 0 when STAF1 asks for no file, which ECRPAR takes as listing only.
  int out_unit = 0;
  if (STAF1 > 0) {
    DEFUNI(f.rs, "ECRI", "OUVE", out_unit, 1, status);
    if (status != 0) return Next::Return;
  }
  // NP is brought into range, not refused: 0 becomes 1 and 25 becomes 10. NC is therefore never
  // empty, which max_element below relies on.
  NP = std::clamp(NP, 1, MAX_PARTITIONS);
  std::vector<int> NC(at(NP), 0);
  if (program::read_list_card(f, "16I5", CLASSES_LABEL, CARD_CLASSES, NP, NC, [&](int) {
        f.free_line({"LA CARTE CLASSES DONNE PLUS DE NP VALEURS, NP=", NP});
      }) != 0)
    return Next::Error;
  for (int nc : NC)
    if (nc < 1 || nc > NI) {
      // A partition has between 1 and NI classes: more would overrun the class tables.
      f.free_line({"NOMBRE DE CLASSES INVALIDE (ENTRE 1 ET NI):", nc});
      return Next::Error;
    }
  const int MAXCL = *std::max_element(NC.begin(), NC.end());
  // With NI=100, NP=3 and at most 10 classes: 598 + 300 + 30 = 928 words. The long long factor
  // keeps the first product from overflowing an int.
  need = Words(6LL * NI - 2) + Words(NP) * NI + Words(NP) * MAXCL;
  if (fit(need, MEMOIR) == Fit::Beyond) return program::check_memory(f, need, MEMOIR);
  if (fit(need, MEMOIR) == Fit::Rerun) {
    memory_lines(f, need, MEMOIR);
    return Next::Return;
  }
  Hierarchy t;
  t.reset(NI);
  std::vector<std::string> ids;
  if (LECARB(f, t, ids, tree_unit, ident_unit) != 0) return Next::Error;
  std::vector<int> part;
  std::vector<std::vector<int>> top;
  COUPAR(t, NC, part, top);
  return ECRPAR(f, NC, part, top, ids, out_unit) ? Next::Go : Next::Error;
}

}  // namespace

// Opens the NC-1 highest merges of the tree; the children left unopened head the classes. This
// relies on nodes being numbered by increasing level, with children below their parent. part holds
// one run of NI class numbers per partition, numbered from 1.
void COUPAR(const Hierarchy& t, const std::vector<int>& NC, std::vector<int>& part,
            std::vector<std::vector<int>>& top) {
  const int NI = t.NI, NN = t.N2();
  part.assign(at(NI) * NC.size(), 0);
  top.assign(NC.size(), {});
  std::vector<int> stack;
  for (size_t k = 0; k < NC.size(); ++k) {
    auto& heads = top[k];
    // Lowest merge to open. With NI=5 and NC=3, T is 8: nodes 9 and 8 are opened, and of their
    // four children node 8 is itself opened, leaving three heads.
    const int T = 2 * NI - NC[k] + 1;
    for (int J = NN; J >= T; --J)
      for (int child : {t.A[at(J)], t.B[at(J)]})
        if (child < T) heads.push_back(child);
    // One class: the root heads it.
    if (heads.empty()) heads.push_back(NN);
    // Class numbers follow the order in which heads were found, from the top merge down, A before
    // B.
    for (size_t c = 0; c < heads.size(); ++c) {
      stack.assign(1, heads[c]);
      // An explicit stack replaces recursion, whose depth could approach NI on a tree that adds
      // one element at a time.
      while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        if (x <= NI) {
          part[k * at(NI) + at(x - 1)] = static_cast<int>(c) + 1;
        } else {
          stack.push_back(t.B[at(x)]);
          stack.push_back(t.A[at(x)]);
        }
      }
    }
  }
}

}  // namespace classification

void CLACAH(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  program::run_program(rs, PROGRAM_CODE,
                       " STOCKAGE DE PARTITIONS A PARTIR DES PARAMETRES D'UNE CAH (CLACAH)", MEMOIR,
                       status, run);
}
