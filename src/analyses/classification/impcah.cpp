#include "analyses/classification/impcah.h"

#include <algorithm>

#include "analyses/classification/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_classification.h"
#include "cards/reader_state.h"
#include "cards/liste_state.h"
#include "listing/listing_util.h"
#include "workfiles/tables.h"
#include "state/program.h"
#include "state/run_state.h"

using namespace cards;
using namespace workfiles;

namespace classification {

namespace {

using listing::at;

constexpr cards::Programs PROGRAM = "IMPCAH";
constexpr int PROGRAM_CODE = PROGRAM.code();
constexpr int CARD_PARAM = cards::IMPCAH_CARDS.ordinal("PARAM"),
              CARD_OPTIONS = cards::IMPCAH_CARDS.ordinal("OPTIONS"),
              CARD_LISTE = cards::IMPCAH_CARDS.ordinal("LISTE");
using cards::labels::impcah::OPTIONS_LABEL;
using cards::labels::impcah::PARAM_LABEL;
constexpr std::string_view LISTE_LABEL =
    "LISTE (LECTURE DES IDENTIFICATEURS EN CLAIR - A OU A,A) :";

// The stored hierarchy and what is printed beside its elements.
struct Stored {
  Hierarchy t;
  std::vector<std::string> ids;    // 4 characters each
  std::vector<std::string> texts;  // NW words (4 NW characters) each, when NCAR >= 1
  int NW = 3;
  int NCAR = 0;
};

// IMPLEC: the LISTE card, the hierarchy records and the identifier rows. Returns 0 or 1.
int IMPLEC(Frame& f, Stored& s, int tree_unit, int ident_unit) {
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  std::string unused(4, ' ');
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = CARD_LISTE,
                             .nnames = s.NCAR >= 1 ? 1 : 0,
                             .names = std::span<std::string>(&unused, 1),
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return 1;
  // An element's text lies on its own line: a card that gives fewer characters there is
  // refused before any row is read.
  if (const int got = line_characters(fmt, 1, s.NCAR); got < s.NCAR) {
    program::refuse(f, line_characters_refusal("NCAR", s.NCAR, got));
    return 1;
  }
  if (!read_stored_hierarchy(f, tree_unit, s.t, MessageStyle::Impcah, true)) return 1;
  const int NI = s.t.NI;
  s.ids.assign(at(NI), std::string(4, ' '));
  s.texts.assign(at(NI), std::string(at(4 * s.NW), ' '));
  std::vector<std::string> chars(at(std::max(s.NCAR, 1)), std::string(4, ' '));
  const auto read_row = [&](int e, int& iend) {
    if (s.NCAR <= 0) {
      TABLA0(f.rs, s.ids[at(e)], ident_unit, fmt, iend);
      return;
    }
    TABLAA(f.rs, s.ids[at(e)], chars, s.NCAR, ident_unit, fmt, iend);
    // Four characters to a word; characters beyond NW words are dropped.
    const int kept = std::min(s.NCAR, 4 * s.NW);
    for (int k = 0; k < kept; ++k)
      s.texts[at(e)][at(k)] = chars[at(k)].empty() ? ' ' : chars[at(k)][0];
  };
  if (!read_element_identifiers(f, s.t, ident_unit, MessageStyle::Impcah, s.ids, read_row,
                                s.NCAR <= 0))
    return 1;
  for (auto& id : s.ids) id.resize(4, ' ');
  return 0;
}

// IMPARB: the dendrogram with each element's text (12 characters) before its identifier.
void IMPARB(Frame& f, const Stored& s) {
  const int W = f.rs.unites.LARGIM == 80 ? 60 : 100;
  draw_dendrogram(f, s.t, W, [&](int e) {
    std::string l = " ";
    put_a(l, s.texts[at(e - 1)], 12);
    l += "  ";
    put_a(l, s.ids[at(e - 1)], 4);
    l += ' ';
    return l;
  });
}

// IMPIDE: the texts in the order of the dendrogram's rows.
void IMPIDE(Frame& f, const Stored& s) {
  heading(f, "IDENTIFICATEURS DANS L'ORDRE ASSOCIE A LA CLASSIFICATION");
  f.line("");
  std::vector<int> order, stack;
  s.t.members(s.t.N2(), order, stack);
  for (int e : order) {
    f.line("");
    f.line(" " + s.texts[at(e - 1)]);
  }
}

// The sub-tree of the NCL-1 highest nodes, its classes numbered 1 ... NCL.
struct SubTree {
  Hierarchy t;                      // NCL "elements" (the classes) and their nodes
  std::vector<int> class_node;      // per class (0-based): its number in the whole tree
  std::vector<std::string> labels;  // per class: 5 characters
};

// IMPSOU: builds the sub-tree, then draws it (IMPSAR).
SubTree IMPSOU(Frame& f, const Stored& s, int NCL) {
  const int NI = s.t.NI;
  SubTree sub;
  cut_subtree(s.t, NCL, sub.t, sub.class_node);
  for (int node : sub.class_node) {
    std::string l;
    if (node > NI) {
      put_i(l, node, 5);
    } else {
      l = " ";
      put_a(l, s.ids[at(node - 1)], 4);
    }
    sub.labels.push_back(l);
  }
  std::string title(1, f.rs.unites.CSAUT);
  title += "REPRESENTATION DU SOUS-ARBRE A";
  put_i(title, NCL, 4);
  title += " CLASSES";
  f.line(title);
  f.line("");
  // IMPSAR: the classes as the rows of the drawing.
  const int W = f.rs.unites.LARGIM == 80 ? 60 : 100;
  draw_dendrogram(f, sub.t, W, [&](int c) { return std::string(15, ' ') + sub.labels[at(c - 1)]; });
  return sub;
}

// IMPCON: the members of each class.
void IMPCON(Frame& f, const Stored& s, const SubTree& sub) {
  const int NCL = static_cast<int>(sub.class_node.size());
  std::string title(1, f.rs.unites.CSAUT);
  title += "CONTENU DES";
  put_i(title, NCL, 4);
  title += " CLASSES";
  f.line(title);
  f.line("");
  const size_t per_line = f.rs.unites.LARGIM == 80 ? 10 : 20;
  std::vector<int> members, stack;
  for (int c = 0; c < NCL; ++c) {
    f.line("");
    f.line(" CLASSE " + sub.labels[at(c)]);
    members.clear();
    s.t.members(sub.class_node[at(c)], members, stack);
    if (s.NCAR <= 0) {
      std::string l(12, ' ');
      size_t on_line = 0;
      for (int e : members) {
        if (on_line == per_line) {
          f.line(l);
          l.assign(12, ' ');
          on_line = 0;
        }
        l += "  ";
        put_a(l, s.ids[at(e - 1)], 4);
        ++on_line;
      }
      f.line(l);
    } else {
      for (int e : members) f.line("      " + s.ids[at(e - 1)] + "  " + s.texts[at(e - 1)]);
    }
  }
}

Next run(Frame& f, int& MEMOIR, int& status, Words& need) {
  if (program::read_title(f) != Next::Go) return Next::Error;
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_PARAM, v) != 0) return Next::Error;
  Stored s;
  const int NI = v.get<"NI">();
  int NCL = v.get<"NCL">(), LECAH = v.get<"LECAH">(), LECNI = v.get<"LECNI">();
  s.NCAR = v.get<"NCAR">();
  if (NI < 2) {
    invalid_value(f, "NI", NI);
    return Next::Error;
  }
  int tree_unit = 0, ident_unit = 0;
  Next next = open_hierarchy_inputs(f, LECAH, LECNI, tree_unit, ident_unit, status);
  if (next != Next::Go) return next;
  cards::Keywords<OPTIONS_LABEL> o;
  if (program::read_keywords<PROGRAM>(f, "16I5", CARD_OPTIONS, o) != 0) return Next::Error;
  const int HISTO = o.get<"HISTO">(), DESCRI = o.get<"DESCRI">();
  const int NCARW = std::min(s.NCAR, f.rs.unites.LARGIM == 80 ? 64 : 120);
  s.NW = std::max((NCARW - 1) / 4 + 1, 3);
  if (NCL == 0) NCL = NI;
  if (NCL < 2 || NCL > NI) {
    // A sub-tree has between 2 and NI classes.
    invalid_value(f, "NCL", NCL);
    f.free_line({"NCL DOIT ETRE ENTRE 2 ET NI=", NI});
    return Next::Error;
  }
  const Words N2 = Words(2LL * NI - 1), NCL2 = Words(2LL * NCL - 1);
  // A negative NCAR is 0 in the need.
  const Words NCAR = std::max(s.NCAR, 0);
  need = Words(6) * N2 + Words(s.NW) * NI +
         (NCL >= NI ? max(Words(2) * N2, NCAR) : max(NCAR, Words(8) * NCL2 + NCL));
  next = program::check_memory(f, need, MEMOIR);
  if (next != Next::Go) return next;
  s.t.reset(NI);
  if (IMPLEC(f, s, tree_unit, ident_unit) != 0) return Next::Error;
  if (HISTO >= 1) HISIND(f, s.t, HISTO);
  if (DESCRI == 1) DESCLA(f, s.t, NCL, s.ids);
  if (NCL == NI) {
    heading(f, "REPRESENTATION DE L'ARBRE");
    f.line("");
    if (s.NCAR >= 1 && s.NCAR <= 12) {
      IMPARB(f, s);
    } else {
      ARBCAH(f, s.t, s.ids);
      if (s.NCAR >= 13) IMPIDE(f, s);
    }
  } else {
    const SubTree sub = IMPSOU(f, s, NCL);
    IMPCON(f, s, sub);
  }
  return Next::Go;
}

}  // namespace

}  // namespace classification

void IMPCAH(RunState& rs, int& MEMOIR, int& status) {
  using namespace classification;
  program::run_program(rs, PROGRAM_CODE,
                       " REPRESENTATION D'UNE CLASSIFICATION HIERARCHIQUE (IMPCAH)", MEMOIR, status,
                       run);
}
