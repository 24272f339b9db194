/*
 * Runs a contribution program over a stored hierarchy, from its parameter card to its end report.
 * One HierarchyRun carries the counts, the row table and the selection list through each stage,
 * while a HierarchyProgram supplies the texts and the table reader. The order is fixed: the counts
 * set the memory need and the table sizes, the inputs fill the tables, the climb builds the
 * classes, and the listings follow. The class tables are printed before dipoles rewrites the rows
 * of the highest nodes, which the last two listings then use. A stage that fails stops the run,
 * and the end routine still gets the outcome and the memory need.
 */
#include "analyses/contributions/frame.h"

#include <algorithm>
#include <string>

#include "analyses/classification/frame.h"
#include "cards/program_cards.h"
#include "cards/labels_contributions.h"
#include "workfiles/short_file.h"
#include "cards/reader_state.h"
#include "listing/listing_util.h"
#include "numeric/sorts.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "monitor/progstart.h"
#include "state/run_state.h"

using namespace cards;
using namespace numeric;
using namespace workfiles;

namespace contributions {

using program::put_i;

namespace {

using cards::labels::cnca::PARAM_LABEL;
// The programs that run on this frame.
constexpr cards::Programs PROGRAMS = "CNCACR CNCACP";
constexpr std::string_view CHOIX_LABEL =
    "CHOIX (DES VARIABLES A CONSERVER, 1=RETENUE, 0=IGNOREE - NJ NOMBRES) :";
constexpr std::string_view LISTE_LABEL = "LISTE (LECTURE DU TABLEAU DES DONNEES - A,F) :";
constexpr int CARD_PARAM = cards::CNCA_CARDS.ordinal("PARAM"),
              CARD_CHOIX = cards::CNCA_CARDS.ordinal("CHOIX"),
              CARD_LISTE = cards::CNCA_CARDS.ordinal("LISTE");

using listing::at;

void refuse(const Frame& f, const std::string& text) { program::refuse(f, {"", text}); }

// Checks of the PARAM values that would leave the tables without meaning, and the opens.
Next take_params(HierarchyRun& h, const cards::Keywords<PARAM_LABEL>& p, int& status) {
  Frame& f = h.f;
  h.NI = p.get<"NI">();
  h.NJ = p.get<"NJ">();
  h.NVAR = p.get<"NVAR">();
  h.NNS = p.get<"NNS">();
  h.INER = p.get<"INER">();
  h.LECAH = p.get_or<"LECAH">(1);
  h.LECIJ = p.get_or<"LECIJ">(1);
  // NNS may come back lowered, so this check runs before anything is derived from NNS, such as the
  // memory need and the row count.
  if (!check_counts(f, h.NI, "NJ", h.NJ, "VARIABLE", h.NNS)) return Next::Error;
  const Next opened = classification::open_hierarchy_and_table(
      f, h.LECAH, h.LECIJ, h.hierarchy_unit, h.data_unit, status);
  if (opened != Next::Go) return opened;
  // Zero stands for all the variables. NVAR then equals NJ, so no CHOIX card is read.
  if (h.NVAR == 0) h.NVAR = h.NJ;
  return Next::Go;
}

// CCPLEC / CCRLEC: the CHOIX and LISTE cards, the hierarchy, the table and the selection
// list. mismatch is set when CHOIX keeps another count of variables than NVAR.
bool read_inputs(HierarchyRun& h, const HierarchyProgram& prog, bool& mismatch) {
  Frame& f = h.f;
  std::vector<int> flags(at(h.NJ), 0);
  // The CHOIX card is expected only for a manual choice of a proper subset. With INER nonzero, or
  // NVAR equal to NJ, the next card read is LISTE.
  const bool choix = h.INER == 0 && h.NVAR != h.NJ;
  if (choix && program::read_list_card(f, "80I1", CHOIX_LABEL, CARD_CHOIX, h.NJ, flags) != 0)
    return false;
  if (!read_names_and_hierarchy(f, CARD_LISTE, h.NJ, h.names, h.NI, h.hierarchy_unit, h.t,
                                classification::MessageStyle::Zozeva))
    return false;
  // The sizes come from L, N2, NS1 and NNS, which run sets before calling this. The table reader
  // writes into these arrays, so they must exist first.
  h.allocate();
  if (!prog.read_table(h)) return false;
  // Sized for NJ rather than NVAR, so a card with more ones than NVAR still fits; the excess is
  // reported through mismatch.
  h.sel.resize(at(h.NJ));
  for (int v = 1; v <= h.NJ; ++v) h.sel[at(v - 1)] = v;
  if (choix) {
    int k = 0;
    // With NJ = 5 and flags 1 0 1 1 0, sel begins 1 3 4 and k ends at 3, which must equal NVAR.
    for (int v = 1; v <= h.NJ; ++v)
      if (flags[at(v - 1)] != 0) h.sel[at(k++)] = v;
    mismatch = k != h.NVAR;
  } else if (h.INER != 0) {
    // The card's NVAR becomes the bound of the automatic choice, and the list covers all NJ
    // variables until choose_variables runs.
    h.bound = h.NVAR;
    h.NVAR = h.NJ;
  }
  return true;
}

// Prints the message before closing the units, the listing last. The caller ends with
// Next::Return, and status keeps the result of the last close tried.
void choix_mismatch(HierarchyRun& h, int& status) {
  Frame& f = h.f;
  f.line("");
  f.line(" ERREUR - LE PROGRAMME EST ARRETE");
  f.line(" INCOMPATIBILITE ENTRE LE NOMBRE DE 1 DE L'INSTRUCTION CHOIX");
  f.line(" ET LE PARAMETRE NVAR DE L'INSTRUCTION PARAM");
  int unit = f.rs.unites.IENTR;
  DEFUNI(f.rs, "ENTR", "FERM", unit, 1, status);
  if (status != 0) return;
  unit = f.rs.unites.IIMPR;
  DEFUNI(f.rs, "IMPR", "FERM", unit, 1, status);
}

void class_titles(const HierarchyRun& h, const HierarchyProgram& prog) {
  const Frame& f = h.f;
  std::string l = "VARIABLES POUR LES CENTRES DE GRAVITE DES ";
  put_i(l, h.NNS, 4);
  classification::heading(f, l + " CLASSES");
  f.line(" LES PLUS HAUTES DE LA HIERARCHIE");
  for (auto n : prog.class_notes) f.line(n);
  f.line("    COR = COSINUS CARRE SIGNE DE L'ANGLE FORME AVEC L'AXE DE LA VARIABLE V");
  f.line("          PAR LE RAYON JOIGNANT LE CENTRE DU NUAGE AU CENTRE DE LA CLASSE ");
  f.line("          (OU CONTRIBUTION RELATIVE DE LA VARIABLE V A L'ECART DE LA CLASSE)");
  f.line(prog.ctr_line);
  f.line("          DU NUAGE SUR L'AXE V ");
}

// Undoing the NNS highest nodes leaves NNS + 1 classes, hence NS1 in the title: 3 nodes give 4
// classes.
void partition_title(const HierarchyRun& h) {
  const Frame& f = h.f;
  std::string l = "VARIABLES POUR LES CENTRES DE GRAVITE DES ";
  put_i(l, h.NS1, 4);
  classification::heading(f, l + " CLASSES DE LA PARTITION");
  l = " (DEFINIE A PARTIR DES";
  put_i(l, h.NNS, 4);
  f.line(l + " NOEUDS LES PLUS HAUTS)");
}

Next run(HierarchyRun& h, const HierarchyProgram& prog, int& MEMOIR, int& status, Words& need) {
  Frame& f = h.f;
  cards::Keywords<PARAM_LABEL> p;
  if (!start_program<PROGRAMS>(f, {" CONTRIBUTIONS AUX CLASSES D'UNE HIERARCHIE", prog.banner}, p))
    return Next::Error;
  Next next = take_params(h, p, status);
  if (next != Next::Go) return next;
  need = hierarchy_need(h.NI, h.NJ, h.NNS);
  next = program::check_memory(f, need, MEMOIR);
  // A program with its own memory lines prints them here and returns, so that end_program does not
  // receive Next::Memory.
  if (next == Next::Memory && prog.own_memory_lines) {
    classification::memory_lines(f, need, MEMOIR);
    return Next::Return;
  }
  if (next != Next::Go) return next;
  // Within MEMOIR, 10 NI and more fit an int: the counts below cannot overflow.
  h.NS1 = h.NNS + 1;
  // A binary hierarchy on NI elements has NI - 1 nodes, numbered NI + 1 to 2 NI - 1. For NI = 10
  // and NNS = 3, the root is 19, the highest nodes are 17 to 19 (T = 17), and L = 14 rows.
  h.N2 = 2 * h.NI - 1;
  h.L = h.NI + h.NNS + 1;
  h.T = 2 * h.NI - h.NNS;
  h.profiles = prog.profiles;
  bool mismatch = false;
  if (!read_inputs(h, prog, mismatch)) return Next::Error;
  if (mismatch) {
    choix_mismatch(h, status);
    return Next::Return;
  }
  if (!climb(h)) {
    refuse(f, " LA HIERARCHIE NE PERMET PAS DE CONSTRUIRE LES CLASSES DES NOEUDS LES PLUS HAUTS");
    return Next::Error;
  }
  // Needs the climb's results, and must precede the titles and tables, which show the chosen
  // variables.
  if (h.INER >= 1) choose_variables(h);
  class_titles(h, prog);
  class_table(h, ClassMode::Hierarchy);
  partition_title(h);
  class_table(h, ClassMode::Partition);
  const double dmax = dipoles(h);
  node_table(h, prog, dmax);
  mutual_table(h);
  return Next::Go;
}

}  // namespace

bool check_counts(const Frame& f, int NI, std::string_view name, int n, std::string_view what,
                  int& NNS) {
  if (NI < 2 || n < 1) {
    std::string l = " PARAMETRES INCOMPATIBLES : NI=";
    put_i(l, NI, 11);
    l += " " + std::string(name) + "=";
    put_i(l, n, 11);
    refuse(f, l);
    f.line(" (IL FAUT AU MOINS 2 ELEMENTS ET 1 " + std::string(what) + ")");
    return false;
  }
  // There are only NI - 1 nodes to describe: with NI = 5, a request for 9 becomes 4. Zero or a
  // negative request passes through unchanged and is refused below.
  NNS = std::min(NNS, NI - 1);
  if (NNS < 1) {
    std::string l = " LE NOMBRE DE NOEUDS A DECRIRE NNS DOIT ETRE AU MOINS 1 :";
    put_i(l, NNS, 6);
    refuse(f, l);
    return false;
  }
  return true;
}

bool start_program(Frame& f, const std::vector<std::string_view>& banner,
                   program::CardLabel param_label, std::span<int> values) {
  DEBPRG(f.rs, f.MODBAT, f.rs.unites.IENTR, f.rs.unites.IIMPR);
  classification::program_banner(f, banner);
  if (program::read_title(f) != Next::Go) return false;
  return program::read_card(
             f, {.code = "16I5", .label = param_label, .card = CARD_PARAM, .ival = values}) == 0;
}

bool read_names_and_hierarchy(Frame& f, int liste_card, int NJ, std::vector<std::string>& names,
                              int NI, int hierarchy_unit, Hierarchy& t,
                              classification::MessageStyle style) {
  names.assign(at(NJ), std::string(4, ' '));
  // The row format goes into the shared reader state, where read_table_rows picks it up. The
  // card's text is written in place over the string's current length.
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  if (program::read_card(f, {.code = "LIST",
                             .label = LISTE_LABEL,
                             .card = liste_card,
                             .nnames = NJ,
                             .names = names,
                             .text = std::span<char>(fmt.data(), fmt.size())}) != 0)
    return false;
  // Names are padded or cut to exactly four characters, the width of the listings' identifiers.
  for (auto& n : names) n.resize(4, ' ');
  t.reset(NI);
  return classification::read_stored_hierarchy(f, hierarchy_unit, t, style);
}

Words hierarchy_need(int NI, int NJ, int NNS) {
  // Tables 1 to 15 end the word before table 16; tables 16 and 17 take 2 NNS words, or NJ
  // when the automatic choice lists its variables over them.
  const Words L = Words(NI) + NNS + 1;
  // Each product starts from a Words value, so it is not computed in int before the memory check.
  // For NI = 10, NJ = 5, NNS = 3: L = 14, before16 = 100 + 20 + 12 + 70 + 14 = 216, and the total
  // is 216 + 6 = 222.
  const Words before16 =
      Words(10) * NI + Words(4) * NJ + Words(4) * NNS + Words(NJ) * L + max(Words(NJ), L);
  return before16 + max(Words(2) * NNS, Words(NJ));
}

// Rows must come in the order of the hierarchy's elements: each identifier is checked against
// element i before its values are stored. Needs the LISTE format, the hierarchy and the allocated
// tables.
bool read_table_rows(HierarchyRun& h) {
  Frame& f = h.f;
  std::string& fmt = reader_state(f.rs).liste.FMTLEC[0];
  std::vector<double> row(at(h.NJ));
  std::string id;
  for (int i = 1; i <= h.NI; ++i) {
    int iend = 0;
    TABLAF(f.rs, id, row, h.NJ, h.data_unit, fmt, iend);
    if (iend != 0) {
      // The count passed is that of the complete rows: an end met while reading row 4 reports 3.
      short_file(f.rs, i - 1, "DONNEES", h.data_unit, ShortForm::OneLine);
      return false;
    }
    id.resize(4, ' ');
    if (!classification::row_is_element(f, h.t, i - 1, id, "DONNEES")) return false;
    h.ids[at(i)] = id;
    for (int v = 1; v <= h.NJ; ++v) h.x(i, v) = row[at(v - 1)];
  }
  // Surplus rows do not make the reading fail.
  rows_beyond_announced(f.rs, h.NI, h.data_unit);
  return true;
}

// Only prints; the caller has to stop the run itself.
void variable_refusals(const Frame& f, const std::vector<std::string>& names,
                       const std::vector<int>& refused, std::string_view what) {
  if (refused.empty()) return;
  for (int v : refused) {
    std::string l = " VARIABLE";
    put_i(l, v, 4);
    f.line(l + "  (" + names[at(v - 1)] + ") " + std::string(what));
  }
  stop_lines(f);
  std::string l = " LE PROGRAMME EST ARRETE. IL Y A";
  put_i(l, static_cast<long long>(refused.size()), 3);
  f.line(l + " VARIABLES " + std::string(what));
}

void stop_lines(const Frame& f) {
  f.line("");
  f.line("");
  f.line("");
}

void run_hierarchy_program(RunState& rs, int& MEMOIR, int& status, const HierarchyProgram& prog) {
  HierarchyRun h(rs, prog.code);
  // Declared outside the guarded call so that end_program can report it; it stays 0 when the run
  // stops before the need is computed.
  Words need = 0;
  const Next next = program::guarded(h.f, [&] { return run(h, prog, MEMOIR, status, need); });
  program::end_program(h.f, next, need, MEMOIR);
}

// ---------------------------------------------------------------------------------------
// The row table.

double HierarchyRun::profile(int r, int v) const { return profiles ? x(r, v) / W[at(r)] : x(r, v); }

// Measurements need the explicit 0: with C = 1 and G = 1, the quotient would give 1.
double HierarchyRun::mean(int v) const { return profiles ? C[at(v)] / G : 0.0; }

// For counts, W(r) and C(v) must be nonzero. With W = 20, x = 10, C = 50 and G = 200, the profile
// is 0.5, the mean 0.25, and the term 20 * 0.0625 / 50 = 0.025.
double HierarchyRun::term(int r, int v) const {
  const double d = profile(r, v) - mean(v);
  return W[at(r)] * d * d / C[at(v)];
}

void HierarchyRun::allocate() {
  const size_t rows = at(L) + 1;
  W.assign(rows, 0.0);
  M.assign(rows, 0.0);
  Q.assign(rows, 0.0);
  D.assign(rows, 0.0);
  // No spare slot here, unlike the other arrays, which are indexed directly from 1: x() subtracts
  // 1 from both the row and the variable.
  X.assign(at(L) * at(NJ), 0.0);
  // Masses start at 1, the value that measurements use in term.
  C.assign(at(NJ) + 1, 1.0);
  V.assign(at(NJ) + 1, 0.0);
  R.assign(at(N2) + 1, 0);
  H.assign(at(NS1) + 1, 0);
  CA.assign(at(NNS) + 1, 0);
  CB.assign(at(NNS) + 1, 0);
  ids.assign(at(NI) + 1, std::string(4, ' '));
}

}  // namespace contributions
