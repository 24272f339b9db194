// The statements of a procedure step other than PROC, ZEVAN, RUN and ENDSAS.
#include <algorithm>
#include <string>
#include <vector>

#include "interface/interface.h"
#include "interface/parser.h"
#include "interface/statement_keywords.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"

using monitor_text::fit;

namespace {

// PARMCARD leaves its file open on this unit, rewound, so the unit must stay free for the rest of
// the step.
constexpr int CARD_UNIT = 35;
// Bounds the text gathered by list_statement and is also handed to CREVAR as the capacity, so both
// keep the same limit.
constexpr std::size_t LIST_CHARS = 800;

// Relies on fatal_stop not returning: coming back from a [[noreturn]] function is undefined
// behaviour.
[[noreturn]] void fatal_here(RunState& rs, const std::string& text) {
  ECHERR(rs);
  fatal_stop(rs, text);
}

// End of input stops the run here, which is why the loops below that wait for a ';' or a closing
// quote have no end test of their own.
char next(RunState& rs, bool upcase) {
  char c = ' ';
  CARSYS(rs, c, upcase);
  if (rs.iface.lexsas.end_of_input) parser::unexpected_end(rs);
  return c;
}

using statement_keywords::Keyword;
constexpr const auto& kParam = statement_keywords::PARAM;
constexpr const auto& kGraphe = statement_keywords::GRAPHE;
constexpr const auto& kRegres = statement_keywords::REGRES;
constexpr const auto& kAides = statement_keywords::AIDES;

// The list number serves twice in statement(): as the list to fill and as the last argument of
// MOTEGA. Several words may share a list, as VARSUP, VARDEP, VQUANTI, VGROUP and INER share 5.
struct ListStatement {
  const char* word;
  int list;
};
const ListStatement kLists[] = {
    {"VAR", 1},    {"VARTEST", 2}, {"VARPOI", 3},   {"IDEN", 4}, {"VARSUP", 5},
    {"VARDEP", 5}, {"VQUANTI", 5}, {"VGROUP", 5},   {"INER", 5}, {"VQUALI", 6},
    {"VARPAR", 6}, {"VARCAH", 6},  {"VARCLAIR", 7}, {"VARJ", 8},
};

// Takes a slot for the statement, then reads its words one by one and offers each to COMP against
// the keywords of the table, until a ';' or a blank word. A word no keyword takes is fatal, and
// refusal ends that message.
template <std::size_t N>
void parameter_statement(RunState& rs, const std::string& name, const Keyword (&table)[N],
                         const std::string& refusal) {
  InterfaceState& st = rs.iface;
  PARSAS& p = st.parsas;
  // Tested before the increment, so that slot - 1 stays a valid index of names.
  if (p.slot >= PARSAS::SLOTS) {
    // The tables hold the PROC statement and nine parameter statements.
    fatal_here(rs, " plus de 9 instructions PARAM/GRAPHE/REGRES/AIDES dans une etape");
  }
  ++p.slot;
  const int slot = p.slot;
  p.names[static_cast<std::size_t>(slot - 1)] = fit(name, 8);
  if (!st.paser.proc_done) {
    const std::string pad = name == "PARAM" || name == "GRAPHE" ? " " : "";
    fatal_here(rs, name + pad + " non autorisé ici ...");
  }
  // A bare "PARAM;" ends here but has still used up a slot.
  if (p.delim == ';') return;
  // The keywords given a value in this statement: a second value would replace the first
  // unseen (NF=3 NF=1), and is refused with the keyword named.
  std::vector<std::string_view> valued;
  for (;;) {
    std::string word;
    char delim = ' ';
    MOTSYS(rs, word, delim);
    if (st.lexsas.end_of_input) parser::unexpected_end(rs);
    // COMP is not passed the word just read, only the keyword to try, so the word and its
    // delimiter must be in the shared state before the loop over the table.
    p.word = word;
    p.delim = delim;
    // MOTSYS gives words padded to eight characters; eight blanks mean that no word was left in
    // the statement.
    if (word == std::string(8, ' ')) return;
    bool taken = false;
    for (const Keyword& k : table) {
      // Tested before COMP, while the first value is still in place. Options are not tracked, so
      // repeating one is accepted.
      if (k.type != 'O' && fit(k.key, 8) == word &&
          std::find(valued.begin(), valued.end(), k.key) != valued.end()) {
        fatal_here(rs, " parametre " + std::string(k.key) + "= en double sur instruction " + name);
      }
      if (COMP(rs, k.key, k.type, k.number, slot) != 0) {
        if (k.type != 'O') valued.push_back(k.key);
        taken = true;
        break;
      }
    }
    if (!taken) fatal_stop(rs, word + std::string(1, delim) + refusal);
    // Tests the shared delimiter rather than the local one, so that a change COMP makes to it
    // while taking the keyword counts.
    if (p.delim == ';') return;
  }
}

// Gathers the list up to the ';' with its blanks reduced, then passes it to CREVAR in both forms.
// The two strings grow and shrink together, so a position in one is the same position in the
// other. A bare ';' gives an empty list, and CREVAR is still called.
void list_statement(RunState& rs, int list, bool varcah) {
  InterfaceState& st = rs.iface;
  std::string text, typed;  // the list as read (raised) and as typed
  char c = st.parsas.delim;
  if (c != ';') {
    for (c = next(rs, true); c != ';'; c = next(rs, true)) {
      // A blank already stored is dropped before another blank or a '-', and the next test skips
      // blanks after a '-'. So "a  b - c" becomes "A B-C": runs of blanks shrink to one, and a
      // range is held without blanks around its dash.
      if ((c == ' ' || c == '-') && !text.empty() && text.back() == ' ')
        text.pop_back(), typed.pop_back();
      if (c == ' ' && !text.empty() && text.back() == '-') continue;
      if (text.size() >= LIST_CHARS) {
        fatal_here(rs, "liste de plus de " + std::to_string(LIST_CHARS) + " car.  ");
      }
      text += c;
      typed += st.lexsas.typed;
    }
  }
  // VARCAH shares list 6 with VQUALI and VARPAR; this flag and the 2 given to CREVAR are what tell
  // it apart.
  if (varcah) st.paser.varcah = true;
  st.parsas.text_lengths[static_cast<std::size_t>(list - 1)] = static_cast<int>(text.size());
  st.paser.list_text = text;
  CREVAR(rs, list, varcah ? 2 : 1, text, static_cast<int>(text.size()), LIST_CHARS, typed);
}

// Reads "LIBNAME ref [engine] 'path';" and records the engine and the path under the ref. A ref
// already known reuses its entry, so names stay unique and a later statement replaces the path.
void libname(RunState& rs) {
  InterfaceState& st = rs.iface;
  DEBSAS& d = st.debsas;
  if (st.parsas.delim == ';') fatal_here(rs, "libname doit être suivi de fileref.");
  std::string ref;
  char delim = ' ';
  MOTSYS(rs, ref, delim);
  if (st.lexsas.end_of_input) parser::unexpected_end(rs);
  int entry = -1;
  for (int e = 0; e < d.librefs; ++e) {
    if (d.libref_names[static_cast<std::size_t>(e)] == ref) entry = e;
  }
  if (entry < 0) {
    if (d.librefs >= 10) fatal_here(rs, "plus de 10 fileref");
    entry = d.librefs++;
    d.libref_names[static_cast<std::size_t>(entry)] = ref;
    // Only a new entry starts with a blank engine: a known ref repeated without an engine keeps
    // the one it had, while its path is always cleared.
    d.engines[static_cast<std::size_t>(entry)] = std::string(8, ' ');
  }
  const std::size_t e = static_cast<std::size_t>(entry);
  d.paths[e] = std::string(64, ' ');
  if (delim == ';') fatal_here(rs, "fileref doit être suivi de chemin");
  // Read in upper case because an engine name may start here; from the end of that name on,
  // characters are read as typed, to keep the case of the path.
  char c = next(rs, true);
  while (c == ' ') c = next(rs, true);
  if (c != '\'' && c != '"') {
    std::string engine;
    for (; c != ' ' && c != ';'; c = next(rs, true)) {
      if (engine.size() == 8) {
        fatal_here(rs, "LIBNAME suivi d'un nom de moteur de plus de 8 caractères");
      }
      engine += c;
    }
    if (c == ';') fatal_here(rs, "fileref moteur doit être suivi de chemin");
    static const char* const kEngines[] = {"ZVSPSS", "ZEVANXCL", "XPORT",   "PCV603",
                                           "SPADV3", "V603",     "SASV5XPT"};
    bool known = false;
    for (const char* k : kEngines) known = known || engine == k;
    if (!known) fatal_here(rs, "Nom de moteur invalide: " + engine);
    // V603 takes the platform as a prefix: a platform of "PC" would give PCV603. XPORT is another
    // spelling of SASV5XPT. Both are resolved before storing, so that engine_reader finds the
    // stored name in its table.
    if (engine == "V603")
      engine = std::string(monitor_text::trim_right(st.ficsas.platform)) + "V603";
    if (engine == "XPORT") engine = "SASV5XPT";
    d.engines[e] = fit(engine, 8);
    c = next(rs, false);
    while (c == ' ') c = next(rs, false);
  }
  if (c != '\'' && c != '"') {
    // The decimal code identifies a character that may not print. The cast keeps bytes above 127
    // positive: 233 is shown, not -23.
    const std::string code = monitor_text::right_aligned(static_cast<unsigned char>(c), 3);
    fatal_here(rs, "libname libref [moteur] suivi de caractère invalide: " + std::string(1, c) +
                       " (decimal:" + code + ")");
  }
  const char quote = c;
  std::string path;
  // The first matching quote ends the path; a doubled quote does not stand for one here, unlike in
  // text_statement. The other kind of quote may appear inside.
  for (c = next(rs, false); c != quote; c = next(rs, false)) {
    if (path.size() == 64) fatal_here(rs, "chemin doit avoir moins de 63 caractères.");
    path += c;
  }
  if (path.empty()) fatal_here(rs, "pas de chemin ...");
  for (c = next(rs, true); c != ';'; c = next(rs, true)) {
    if (c != ' ') fatal_here(rs, "chemin suivi de caractère illegal: " + std::string(1, c));
  }
  d.paths[e] = fit(path, 64);
}

// Copies the input lines after the statement to the step's card file, up to the first line holding
// a ';' anywhere. That line ends the cards and is not copied.
void parmcard(RunState& rs) {
  InterfaceState& st = rs.iface;
  const PASCOM& pc = st.pascom;
  const auto& dg = st.ficsas.digits;
  // The prefix is padded to 80 characters, hence the cut to its length. Digits 0, 1, 2 give
  // "012.35", beside the "012.zvn" that member1 creates for the same step.
  const std::string name = pc.prefix.substr(0, static_cast<std::size_t>(pc.prefix_length)) +
                           std::to_string(dg[0]) + std::to_string(dg[1]) + std::to_string(dg[2]) +
                           ".35";
  rt::OpenSpec spec{name, rt::Status::Replace, rt::Action::ReadWrite, rt::Form::Formatted, 0};
  if (const int e = rs.units.open(CARD_UNIT, spec)) {
    fatal_stop(rs, " ouverture impossible du fichier " + name + " (" + rt::iostat_text(e) + ")");
  }
  const int unit = st.ficsas.sysin_unit == 0 ? rt::KEYBOARD_UNIT : st.ficsas.sysin_unit;
  for (;;) {
    std::string line;
    if (rs.units.read_line(unit, line) != 0) parser::unexpected_end(rs);
    // The cards are read straight from the unit, not through CARSYS, so the line count must be
    // kept up here. The closing line counts too.
    ++st.lexsas.lines;
    if (line.find(';') != std::string::npos) break;
    rs.units.write_line(CARD_UNIT, line);
  }
  rs.units.rewind(CARD_UNIT);
  // CARSYS took no part in reading the cards, so its column would otherwise still stand where the
  // PARMCARD statement left it.
  st.lexsas.column = 81;
}

// Takes no slot of its own: values go to slot 1. SOURCE and NOSOURCE are accepted without effect
// here.
void options(RunState& rs) {
  InterfaceState& st = rs.iface;
  PARSAS& p = st.parsas;
  if (p.delim == ';') return;
  for (;;) {
    std::string word;
    char delim = ' ';
    MOTSYS(rs, word, delim);
    if (st.lexsas.end_of_input) parser::unexpected_end(rs);
    p.word = word;
    p.delim = delim;
    if (word == std::string(8, ' ')) return;
    const bool taken = COMP(rs, "PRT", 'A', 10, 1) || COMP(rs, "LARG", 'N', 11, 1) ||
                       word == fit("SOURCE", 8) || word == fit("NOSOURCE", 8);
    if (!taken) fatal_here(rs, word + " pas connu dans OPTIONS       ");
    if (p.delim == ';') return;
  }
}

void x_command(RunState& rs) {
  InterfaceState& st = rs.iface;
  std::string command;
  if (st.parsas.delim != ';') {
    for (;;) {
      char c = ' ';
      CARSYS(rs, c, true);
      // Calls CARSYS directly rather than next() so that end of input gets a message naming the X
      // command.
      if (st.lexsas.end_of_input) fatal_stop(rs, "FIN DE FICHIER EN LISANT COMMANDE X");
      if (c == ';') break;
      if (command.size() == 128) fatal_stop(rs, "COMMANDE X TROP LONGUE");
      command += c;
    }
  }
  // Read, never run.
  if (command.find_first_not_of(' ') == std::string::npos) {
    rs.units.write_line(rt::CONSOLE_UNIT, "frappez    EXIT    pour revenir a zevansas!");
  }
}

}  // namespace

namespace parser {

// Copies the comment into the step's lines, cut at 80 characters. The "$* " mark takes 3, leaving
// 77 of text: a comment of 200 characters gives lines of 77, 77 and 46. The last line is written
// even when it holds only the mark.
void comment(RunState& rs) {
  std::string line = "$* ";
  for (;;) {
    char c = ' ';
    CARSYS(rs, c, true);
    if (rs.iface.lexsas.end_of_input) {
      rs.units.write_line(rs.iface.parsas.listing,
                          "En lisant une instruction \"commentaire\" (* ....)");
      unexpected_end(rs);
    }
    if (c == ';') break;
    line += c;
    if (line.size() == 80) {
      write_step_line(rs, line);
      line = "$* ";
    }
  }
  write_step_line(rs, line);
}

// Reads one text, quoted or not, of at most 80 characters, then stores it according to the
// keyword. A keyword other than TITRE, WZVWORK and WZVUSER, such as %INC, has its text opened as
// an input file.
void text_statement(RunState& rs, const std::string& keyword) {
  InterfaceState& st = rs.iface;
  const bool directory = keyword == "WZVUSER" || keyword == "WZVWORK";
  const std::string empty_directory = " ERREUR: WZVUSER/WZVWORK vide interdit.  ";
  std::string text;
  bool quoted = false;
  if (st.parsas.delim == ';') {
    if (directory) fatal_stop(rs, empty_directory);
  } else {
    char c = next(rs, false);
    while (c == ' ') c = next(rs, false);
    if (c == '\'' || c == '"') {
      quoted = true;
      const char quote = c;
      for (;;) {
        c = next(rs, false);
        if (c == quote) {
          c = next(rs, false);
          if (c != quote) break;  // a doubled quote stands for one
        }
        if (text.size() == 80) fatal_here(rs, "titre/cible trop long ...");
        text += c;
      }
      // c already holds the character after the closing quote, read to check for a doubled one, so
      // the loop must test it before reading on.
      for (; c != ';'; c = next(rs, false)) {
        if (c != ' ') {
          ECHERR(rs);
          rt::write_free(rs.units, st.parsas.listing,
                         {"titre/cible suivi de caractere supplementaire:", std::string(1, c)});
          fatal_stop(rs, " ");
        }
      }
    } else {
      for (; c != ';'; c = next(rs, false)) {
        // An unquoted directory ends at its first blank and only blanks may follow; an unquoted
        // title keeps its inner blanks.
        if (directory && c == ' ') {
          for (; c != ';'; c = next(rs, false)) {
            if (c != ' ') fatal_stop(rs, "erreur nom de fichier court incorrect");
          }
          break;
        }
        if (c == '\'') fatal_here(rs, "apostrophe en cours de titre/wzvwork/wzvuser/%inc ...");
        if (c == '"') fatal_here(rs, "guillemet en cours de titre/cible ...");
        if (text.size() == 80) fatal_here(rs, "titre/cible trop long ...");
        text += c;
      }
    }
  }
  // Blanks inside quotes count and trailing blanks without quotes do not: 'AB ' has length 3,
  // while AB followed by a blank and ';' has length 2.
  const int length = quoted ? static_cast<int>(text.size()) : monitor_text::last_non_blank(text);
  if (keyword == "%INC" && length == 0) fatal_stop(rs, "instruction %inc vide.");
  if (directory && length == 0) fatal_stop(rs, empty_directory);
  PASCOM& pc = st.pascom;
  if (keyword == "TITRE") {
    pc.title = fit(text, 80);
  } else if (keyword == "WZVWORK") {
    pc.work = fit(text, 80);
    pc.work_length = length;
    pc.work_quoted = quoted;
  } else if (keyword == "WZVUSER") {
    // WZVUSER also sets the prefix under which the card, step and driver files are created from
    // then on.
    pc.user = pc.prefix = fit(text, 80);
    pc.user_length = pc.prefix_length = length;
    pc.user_quoted = quoted;
  } else {
    std::string name = fit(text, 80);
    OPENFI(rs, name, 'I');
  }
}

// Tries the word against each statement handled here and runs the first that matches. False means
// that none did and nothing was read, leaving the word to the caller.
bool statement(RunState& rs, const std::string& word) {
  static const char* const kText[] = {"TITRE", "WZVUSER", "WZVWORK"};
  for (const char* k : kText) {
    if (MOTEGA(rs, word, k, 0)) {
      text_statement(rs, k);
      return true;
    }
  }
  if (MOTEGA(rs, word, "PARAM", 2)) {
    parameter_statement(rs, "PARAM", kParam, " pas permis sur instruction PARAM.");
  } else if (MOTEGA(rs, word, "GRAPHE", 3)) {
    parameter_statement(rs, "GRAPHE", kGraphe, " pas permis sur instruction GRAPHE");
  } else if (MOTEGA(rs, word, "REGRES", 4)) {
    parameter_statement(rs, "REGRES", kRegres, " pas permis sur instruction REGRES");
  } else if (MOTEGA(rs, word, "AIDES", 5)) {
    parameter_statement(rs, "AIDES", kAides, " pas permis sur instruction AIDES");
  } else {
    for (const ListStatement& l : kLists) {
      if (MOTEGA(rs, word, l.word, l.list)) {
        // The string_view compares the characters; a bare == between the two literals would
        // compare addresses.
        list_statement(rs, l.list, std::string_view(l.word) == "VARCAH");
        return true;
      }
    }
    if (MOTEGA(rs, word, "LIBNAME", 0)) {
      libname(rs);
    } else if (MOTEGA(rs, word, "PARMCARD", 0)) {
      parmcard(rs);
    } else if (MOTEGA(rs, word, "OPTIONS", 0) || MOTEGA(rs, word, "OPTION", 0)) {
      // ENDSAS and RUN are kept away from the X test so that they come back as false, for the
      // caller to handle.
      options(rs);
    } else if (word != fit("ENDSAS", 8) && word != fit("RUN", 8) && MOTEGA(rs, word, "X", 0)) {
      x_command(rs);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace parser
