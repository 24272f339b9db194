/*
 * Fills a PartitionInput with one class number per element and partition, either read as rows of a
 * table (PARTAB) or cut from a stored binary hierarchy (PARARB). Both routes settle the selection
 * list first, then read the data table's LISTE card, and end with in.table laid out partition
 * after partition, so cls(i, p) serves either origin. The flag in.named keeps track of the route,
 * and pair_record later picks its way of pairing by it. The cut itself keeps the highest nodes
 * aside and walks down from the roots left below them.
 */
#include "analyses/contributions/partition_input.h"

#include <string>
#include <utility>

#include "analyses/classification/frame.h"
#include "cards/program_cards.h"
#include "workfiles/short_file.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace contributions {

using program::Frame;
using program::put_i;

namespace {

constexpr std::string_view CHOIX_LABEL =
    "CHOIX (DES VARIABLES A CONSERVER, 1=RETENUE, 0=IGNOREE - NJ NOMBRES) :";
constexpr std::string_view PARTITIONS_LABEL = "LISTE (LECTURE DES PARTITIONS - A,I) :";
constexpr int CARD_CHOIX = cards::CNPA_CARDS.ordinal("CHOIX"),
              CARD_PARTITIONS = cards::CNPA_CARDS.ordinal("LISTE_PARTITIONS"),
              CARD_DATA = cards::CNPA_CARDS.ordinal("LISTE_DONNEES");
// The length of the programs' own format texts.
constexpr size_t FORMAT_TEXT = 800;

using listing::at;

// The selection list: every variable, or those the CHOIX card keeps. false after a card
// error or the message of a count other than NVAR (whose first line is the routine's own).
bool select_variables(Frame& f, PartitionInput& in, std::string_view first_line) {
  in.sel.assign(at(in.NJ), 0);
  // The list 1 ... NJ is already the answer when NVAR equals NJ; otherwise the card reader
  // receives the 0/1 flags in its place.
  for (int j = 1; j <= in.NJ; ++j) in.sel[at(j - 1)] = j;
  if (in.NVAR == in.NJ) return true;
  if (program::read_list_card(f, "80I1", CHOIX_LABEL, CARD_CHOIX, in.NJ, in.sel) != 0) return false;
  // The flags are turned into variable numbers in place. k stays below j, so a flag is overwritten
  // only once it has been read: flags 0 1 1 0 become 2 3 1 0 with k = 2. Entries from k on are
  // left-over flags, so loops over sel must stop at NVAR, and a k other than NVAR is refused.
  int k = 0;
  for (int j = 1; j <= in.NJ; ++j)
    if (in.sel[at(j - 1)] != 0) in.sel[at(k++)] = j;
  if (k == in.NVAR) return true;
  f.line("");
  f.line(first_line);
  f.line(" INCOMPATIBILITE ENTRE LE NOMBRE DE 1 ");
  f.line(" ET LE PARAMETRE NVAR - STOP");
  return false;
}

// The data table's LISTE card: the NJ names and the row format into FMTLEC(1).
bool read_data_liste(Frame& f, PartitionInput& in, program::CardLabel label) {
  in.names.assign(at(in.NJ), std::string(4, ' '));
  if (program::read_card(f, {.code = "LIST",
                             .label = label,
                             .card = CARD_DATA,
                             .nnames = in.NJ,
                             .names = in.names,
                             .text = data_row_format(f)}) != 0)
    return false;
  // Four characters exactly, padded or cut, keep the columns of the listing headings aligned.
  for (auto& n : in.names) n.resize(4, ' ');
  return true;
}

}  // namespace

std::span<char> data_row_format(Frame& f) {
  // A view of the run state's own buffer, not a copy: it is valid only as long as f.rs, and a
  // later card read into it replaces the format.
  return {reader_state(f.rs).liste.FMTLEC[0].data(), FORMAT_TEXT};
}

bool read_partition_rows(Frame& f, int unit, std::span<char> fmt, PartitionInput& in,
                         const BadClassLines& lines) {
  in.ids.assign(at(in.NI), std::string(4, ' '));
  in.table.assign(at(in.NI) * at(in.NP), 0);
  std::vector<int> row(at(in.NP));
  int bad = 0;
  for (int i = 1; i <= in.NI; ++i) {
    std::string& id = in.ids[at(i - 1)];
    int iend = 0;
    TABLAI(f.rs, id, row, in.NP, unit, fmt, iend);
    if (iend != 0) {
      // Row i failed, so i - 1 rows were complete.
      short_file(f.rs, i - 1, "PARTITIONS", unit, ShortForm::TwoLines);
      return false;
    }
    id.resize(4, ' ');
    for (int p = 1; p <= in.NP; ++p) {
      const int v = row[at(p - 1)];
      const int nq = in.CLASSES[at(p - 1)];
      // A number out of bounds is stored too, but the false returned after the last row keeps it
      // from reaching class_centres, which uses it as an index.
      in.table[at(p - 1) * at(in.NI) + at(i - 1)] = v;
      if (v >= 1 && v <= nq) continue;
      ++bad;
      std::string l(lines.prefix);
      put_i(l, p, 4);
      l += "  ELEMENT";
      put_i(l, i, 4);
      l += " (" + id + ")   VALEUR";
      put_class(l, v);
      l += "  >";
      put_i(l, nq, 4);
      f.line(l);
    }
  }
  rows_beyond_announced(f.rs, in.NI, unit);
  in.named = true;
  if (bad == 0) return true;
  for (auto l : lines.stop) f.line(l);
  return false;
}

void put_class(std::string& l, int c) {
  // The width is the length of the text plus one, with a floor of 4: 12 takes 4 columns, 1234
  // takes 5, and so does -100, whose sign counts.
  program::put_i(l, c, std::max(4, static_cast<int>(std::to_string(c).size()) + 1));
}

classification::ElementPairing::Verdict pair_record(const Frame& f, const PartitionInput& in, int i,
                                                    int record, std::string_view id,
                                                    const double* weight, std::string_view file,
                                                    std::function<bool(int)> records_after) {
  // The element goes over counted from 0 while record stays counted from 1. records_after matters
  // only for partitions read from a file; the tree route drops it.
  if (!in.named)
    return classification::ElementPairing(in.tree).take(f, i - 1, record, id, weight, file);
  return classification::ElementPairing(in.ids)
      .counting(std::move(records_after))
      .take(f, i - 1, record, id, weight, file);
}

bool PARTAB(Frame& f, PartitionInput& in) {
  if (!select_variables(f, in, " E RREUR DANS L'INSTRUCTION CHOIX :")) return false;
  // This format needs a text of its own: the data table's LISTE card is read before the first
  // partition row and fills the shared run-time format.
  std::string fmt(FORMAT_TEXT, ' ');
  if (program::read_card(f, {.code = "LIST",
                             .label = PARTITIONS_LABEL,
                             .card = CARD_PARTITIONS,
                             .nnames = 0,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return false;
  if (!read_data_liste(f, in, "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :")) return false;
  // Must stay last: when the partitions are on the card unit, their rows follow both LISTE cards.
  return read_partition_rows(f, in.unit, std::span<char>(fmt.data(), fmt.size()), in);
}

bool read_partition_hierarchy(Frame& f, int unit, int NI, Hierarchy& t) {
  t.reset(NI);
  return classification::read_stored_hierarchy(f, unit, t, classification::MessageStyle::Clacah);
}

bool PARARB(Frame& f, PartitionInput& in) {
  if (!select_variables(f, in, " ERREUR DANS L'INSTRUCTION CHOIX :")) return false;
  if (!read_data_liste(f, in, "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F):")) return false;
  if (!read_partition_hierarchy(f, in.unit, in.NI, in.tree)) return false;
  // Blank identifiers give ids its full length for code that indexes it; in.named stays false.
  in.ids.assign(at(in.NI), std::string(4, ' '));
  cut_hierarchy(in.tree, in.CLASSES, in.table);
  return true;
}

bool check_cut_classes(const Frame& f, int NI, std::span<const int> CLASSES, CutRefusal form) {
  for (size_t p = 0; p < CLASSES.size(); ++p) {
    const int nq = CLASSES[p];
    if (nq >= 2 && nq <= NI) continue;
    f.line("");
    std::string l = " CLASSES(";
    put_i(l, static_cast<long long>(p + 1), 3);
    l += ") =";
    put_i(l, nq, 6);
    l += " CETTE VALEUR N'EST PAS COMPRISE ENTRE 2 ET NI =";
    put_i(l, NI, 6);
    if (form == CutRefusal::OneLine) {
      f.line(l + " - ARRET DU PROGRAMME");
    } else {
      f.line(l);
      f.line(" ARRET DU PROGRAMME -");
    }
    return false;
  }
  return true;
}

int cut_classes(const Hierarchy& t, int NQ, std::span<int> cls, std::vector<int>& roots,
                std::vector<int>& stack) {
  const int NI = t.NI;
  roots.clear();
  // Returns with cls untouched. In cut_hierarchy that leaves zeros, which are no class numbers,
  // hence the earlier call of check_cut_classes.
  if (NQ < 2 || NQ > NI) return 0;
  // Every number up to H hangs below the NQ-1 highest nodes H+1 ... 2NI-1.
  const int H = 2 * NI - NQ;
  // With NI = 4, NQ = 3 and nodes 5 = (1,2), 6 = (3,4), 7 = (5,6), H is 5. Node 6 gives roots 3
  // and 4, node 7 gives root 5 and skips 6, which lies above H. The classes are {3}, {4} and
  // {1,2}, so cls is 3 3 1 2.
  for (int J = H + 1; J <= 2 * NI - 1; ++J) {
    if (t.A[at(J)] <= H) roots.push_back(t.A[at(J)]);
    if (t.B[at(J)] <= H) roots.push_back(t.B[at(J)]);
  }
  for (size_t c = 0; c < roots.size(); ++c) {
    // The top is replaced by its younger with its elder pushed above it, down to elements.
    stack.clear();
    stack.push_back(roots[c]);
    // The walk relies on t being a tree: a node reached again from below itself would keep the
    // stack from emptying.
    while (!stack.empty()) {
      const int x = stack.back();
      if (x <= NI) {
        cls[at(x - 1)] = static_cast<int>(c) + 1;
        stack.pop_back();
      } else {
        stack.back() = t.B[at(x)];
        stack.push_back(t.A[at(x)]);
      }
    }
  }
  return static_cast<int>(roots.size());
}

void cut_hierarchy(const Hierarchy& t, std::span<const int> CLASSES, std::vector<int>& table) {
  const size_t NI = at(t.NI);
  table.assign(NI * CLASSES.size(), 0);
  // Work space shared by the cuts; cut_classes clears it itself.
  std::vector<int> roots, stack;
  for (size_t p = 0; p < CLASSES.size(); ++p)
    cut_classes(t, CLASSES[p], std::span<int>(table.data() + p * NI, NI), roots, stack);
}

}  // namespace contributions
