// The frame of the step procedures: checks, list and dictionary accessors, step-file lines
// and cards.
#include "interface/steps/frame.h"

#include <algorithm>
#include <cmath>

#include "interface/interface.h"
#include "interface/steps/diagnostics.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "state/interface_messages.h"

using monitor_text::fit;

namespace {

// Indexed by the parameter's position in PROC minus 1, the order VERFZV reads its values in; the
// twelfth position has no name and is listed as blanks.
const char* const kProcNames[12] = {"MEMBER1", "NI",  "NI2",    "NIB", "NIT",  "NIA",
                                    "NJ",      "NJ2", "PREFIX", "PRT", "LARG", ""};
// Indexed by statement kind minus 1. The rows of the two option tables below and of the permission
// tables follow the same order, so a kind added or moved here must be added or moved in all of
// them.
const char* const kKindNames[5] = {"TITRE", "PARAM", "GRAPHE", "REGRES", "AIDES"};

// Option names by kind and position; positions not named are blank.
const std::array<std::array<const char*, 20>, 5> kNumericNames = {{
    {},
    {"NPLACE", "NCL", "NMAX", "NTIR",  "NETAL", "NITER", "RAYON", "NT", "NT2",    "NG",
     "NPAS",   "KF",  "NP",   "NCLAS", "NOEUD", "IOPT",  "NNS",   "NF", "OPTION", "EFFMIN"},
    {"X", "Y", "NCHAR", "NPAGE", "IK", "JK", "NPART"},
    {"TYPREG", "NGR1", "NGR2", "NGR3", "NGR4", "FENTR", "FSORT", "KBMAX", "KB1", "KB2"},
    {"KF", "ORDRE", "NOMBRE", "POURC", "NPAGE"},
}};
// Same layout as the numeric names, but for the on/off options: position j here names
// options[i][j] of a statement, as VERFIN pairs them.
const std::array<std::array<const char*, 20>, 5> kFlagNames = {{
    {},
    {"IMPVP", "IMPFI", "IMPFJ", "HISTO", "DESCRI", "ARBRE", "IPOND", "ISORT", "DIPOLE", "KIJ", "KI",
     "KJ", "IGCOS", "IMPFIP", "IMPFIS", "IMPFJP", "IMPFJS", "MODSUP"},
    {"IP", "IS", "JP", "JS", "MODIF", "CONTRI", "ELLIPS"},
    {"NMOY", "IMPYY", "IMPVOI", "IMPAFF"},
    {"IP", "IS", "JP", "JS", "RESUME", "RECAPI", "DUZERI", "CLAIR"},
}};

// The tables fill only the first places of each row; the rest are null pointers, which must become
// blanks before a string is built from them.
std::string name_of(const char* n) { return fit(n ? n : "", 6); }

void message(RunState& rs, const std::string& text, int n) { ECRMES(rs, text, n); }

bool blanks(const Value8& v) {
  return std::all_of(v.begin(), v.end(), [](unsigned char c) { return c == ' '; });
}

// Stops the run with a one-line message of the accessors.
[[noreturn]] void accessor_stop(RunState& rs, const std::string& text) {
  // ARRMES writes the message; the throw after it guarantees that control never comes back to the
  // accessor, whose next lines index arrays with the values just refused.
  ARRMES(rs, fit(" " + text, 100), 100, 1);
  throw rt::ProcessStop{1};
}

// The dictionary entry of a variable of the current data set: -1 after a stop.
struct Variable {
  int entry;
};

// With list >= 1, j counts within that list and the list's index gives the dictionary position;
// with list 0 or below, j is itself the position in the current slot's dictionary. Either way the
// entry is BASDIC + position - 1. For a list starting at 4, j = 3 reads index[6]; if that holds 7
// and the base is 100, the entry is 106. labels_form only changes the wording of the messages.
Variable find_variable(RunState& rs, int list, int j, bool labels_form) {
  const char* who = labels_form ? "NAMEV" : "NAMES";
  const int slot = rs.iface.debsas.DSNCOU;
  int position = 0;
  if (list >= 1) {
    if (slot != 1 && slot != 2) {
      accessor_stop(rs, std::string("erreur prog: ") + who + " utilisable seulement pour DATA=");
    }
    // A list number above 8 counts as empty, so it stops here before starts is indexed with it.
    const int count = list <= 8 ? NBVLIS(rs, list) : 0;
    if (count < 1) {
      accessor_stop(rs, std::string(who) + ": erreur: liste n° " + int_field(list, 3) +
                            " pas donnée dans PROC ...");
    }
    if (j < 1 || j > count) {
      accessor_stop(rs, labels_form ? "erreur interne: demande de var. au delà de la liste"
                                    : "erreur interne: demande de var. au dela de la liste");
    }
    const DEBSAS& d = rs.iface.debsas;
    const std::size_t at =
        static_cast<std::size_t>(d.starts[static_cast<std::size_t>(list - 1)] + j - 1);
    // An index shorter than the list's count gives position 0, which the range check on the entry
    // below turns into a stop.
    position = at < d.index.size() ? d.index[at] : 0;
  } else {
    const int count =
        slot >= 1 && slot <= 4 ? rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)] : 0;
    if (j < 1 || j > count) {
      accessor_stop(rs, labels_form ? "erreur interne: demande de var. au delà de la liste"
                                    : "erreur interne: demande de var. au dela du dict    ");
    }
    position = j;
  }
  const int base =
      slot >= 1 && slot <= 4 ? rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)] : 0;
  const int entry = base + position - 1;
  if (position < 1 || entry < 0 || entry >= DICEXT::MAXDIC) {
    accessor_stop(rs, labels_form ? "erreur interne: demande de var. au delà de la liste"
                                  : "erreur interne: demande de var. au dela du dict    ");
  }
  return {entry};
}

}  // namespace

// Zero, negative numbers and anything under 1e-30 count as not given, so an option explicitly set
// to 0 looks the same as one left out. A value that is not finite counts as given.
bool value_given(const Value8& v) {
  if (v == MISSING_VALUE || blanks(v)) return false;
  const double x = value_real(v);
  return std::isfinite(x) ? x >= 1.0e-30 : true;
}

// Right-aligned in w columns, the minus sign included: 42 in 5 columns gives three blanks and 42,
// while 123456 gives five asterisks. Callers that must not write asterisks go through card_field.
std::string int_field(long long v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

namespace {
// Throws StepRefused rather than ProcessStop: the step is given up, not the process ended here. It
// never returns, which is why the two field functions can end on the call.
[[noreturn]] void card_value_too_wide(RunState& rs, const std::string& value, int w) {
  ECRMES(rs,
         " NOTE: VALEUR " + value + " NE TIENT PAS DANS SON CHAMP DE " + std::to_string(w) +
             " COLONNE" + (w > 1 ? "S" : ""),
         90);
  throw StepRefused{};
}
}  // namespace

// A number's own text never holds an asterisk, so finding one is proof that the value overflowed
// its columns.
std::string card_field(RunState& rs, long long v, int w) {
  std::string s = int_field(v, w);
  if (s.find('*') == std::string::npos) return s;
  card_value_too_wide(rs, std::to_string(v), w);
}

std::string card_fixed_field(RunState& rs, double v, int w, int d) {
  std::string s = rt::fixed_field(v, w, d);
  if (s.find('*') == std::string::npos) return s;
  card_value_too_wide(rs, rt::value_text(v), w);
}

void step_trace(RunState& rs, const std::string& text) {
  if (rs.iface.debsas.debug & 1) rs.units.write_line(rs.iface.parsas.listing, text);
}

void step_stop(RunState& rs) {
  int level = 2;
  ERRPRC(rs, Note::ABNORMAL_END, level);
  throw rt::ProcessStop{1};  // ERRPRC does not return from code 0
}

// Lists the refused parameters but returns 0 in every case: the notes are its only effect, and it
// does not stop the step.
int VERFZV(RunState& rs, const std::array<Value8, 12>& values, int count,
           const std::array<int, 12>& permitted) {
  if (rs.iface.debsas.debug & 1) {
    rt::write_free(rs.units, rs.iface.parsas.listing, {" verfzv pour nb param=", count});
  }
  std::vector<std::string> refused;
  for (int d = 1; d <= std::min(count, 12); ++d) {
    const Value8& v = values[static_cast<std::size_t>(d - 1)];
    if (permitted[static_cast<std::size_t>(d - 1)] == 1 || blanks(v)) continue;
    const double x = value_real(v);
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // skipped as well.
    if (!(x >= 1.0e-30)) continue;  // below 1e-30, the marker included
    refused.push_back(fit(kProcNames[d - 1], 8));
    rt::write_free(rs.units, rs.iface.parsas.listing,
                   {"le parametre ", d, " ", refused.back(), " est interdit",
                    static_cast<int>(refused.size())});
  }
  if (!refused.empty()) {
    message(rs, " NOTE: LES PARAMETRES SUIVANTS SONT INTERDITS DANS LA PROC ZEVAN :", 90);
    // Eight names to a line, each right-aligned in 10 columns after 7 blanks: 87 columns at most,
    // within the 90 of the message.
    for (std::size_t from = 0; from < refused.size(); from += 8) {
      std::string line(7, ' ');
      for (std::size_t k = from; k < std::min(refused.size(), from + 8); ++k) {
        std::string n(monitor_text::trim_right(refused[k]));
        line += std::string(10 - n.size(), ' ') + n;
      }
      message(rs, line, 90);
    }
  }
  return 0;
}

// One statement of a refused or unknown kind is enough to fail. The note then lists the kinds that
// are permitted, not the one at fault. Returns 1 on failure, 0 otherwise, and 0 when there are no
// statements.
int VERINS(RunState& rs, const std::array<int, 20>& kinds, int count,
           const std::array<int, 5>& permitted, int nkinds) {
  if (count <= 0) return 0;
  bool failed = false;
  for (int s = 0; s < std::min(count, 20); ++s) {
    const int k = kinds[static_cast<std::size_t>(s)];
    if (k < 1 || k > nkinds || k > 5 || permitted[static_cast<std::size_t>(k - 1)] != 1) {
      failed = true;
      break;
    }
  }
  if (!failed) return 0;
  std::string line(7, ' ');
  for (int k = 1; k <= std::min(nkinds, 5); ++k) {
    if (permitted[static_cast<std::size_t>(k - 1)] == 1) {
      const std::string n = kKindNames[k - 1];
      line += std::string(8 - n.size(), ' ') + n;
    }
  }
  message(rs, " NOTE: LES SEULES INSTRUCTIONS PERMISES SONT LES SUIVANTES :", 90);
  message(rs, line, 90);
  return 1;
}

// Goes through every statement before returning, so one pass reports all the refused parameters
// and options; the caller decides to stop on the result 1.
int VERFIN(RunState& rs, const StepPermissions& permitted) {
  const TABPRC& t = rs.iface.tabprc;
  const bool debug = (rs.iface.debsas.debug & 1) != 0;
  int error = 0;
  for (int i = 0; i < std::min(t.count, TABPRC::STATEMENTS); ++i) {
    const int k = t.kinds[static_cast<std::size_t>(i)];
    // Such a kind has no row in the tables; step_checks has already refused it through VERINS.
    if (k < 1 || k > 5) continue;
    const std::size_t kk = static_cast<std::size_t>(k - 1);
    const std::string kind = name_of(kKindNames[kk]);
    std::vector<std::string> names;
    for (std::size_t j = 0; j < 20; ++j) {
      if (debug) {
        rt::write_free(rs.units, rt::CONSOLE_UNIT,
                       {"opt=", i + 1, k, static_cast<int>(j + 1), permitted.numeric[kk][j]});
      }
      if (permitted.numeric[kk][j] == 1) continue;
      // By the rule of value_given, a forbidden parameter set to 0 passes without a note.
      if (value_given(t.values[i][j])) {
        error = 1;
        names.push_back(name_of(kNumericNames[kk][j]));
      }
    }
    if (!names.empty()) {
      message(
          rs,
          " NOTE: DANS L'INSTRUCTION " + kind + " , LES PARAMETRES SUIVANTS SONT INTERDITS :", 90);
      for (const std::string& n : names) message(rs, std::string(7, ' ') + n, 14);
    }
    names.clear();
    for (std::size_t j = 0; j < 20; ++j) {
      if (permitted.flags[kk][j] == 1) continue;
      // Flags have no missing marker: 0 is off, and any other value, negative included, counts as
      // requested.
      if (t.options[i][j] != 0) {
        error = 1;
        names.push_back(name_of(kFlagNames[kk][j]));
      }
    }
    if (!names.empty()) {
      message(
          rs,
          " NOTE: DANS L'INSTRUCTION " + kind + " , LES OPTIONS SUIVANTES SONT INTERDITES :", 90);
      for (const std::string& n : names) message(rs, std::string(7, ' ') + n, 14);
    }
  }
  if (debug) {
    rt::write_free(rs.units, rt::CONSOLE_UNIT, {"130 franchi is=", t.count});
    rs.units.write_line(rt::CONSOLE_UNIT, "verfin en 100 return");
  }
  return error;
}

// 1 when the current slot has a member name that is not blank in its first 8 characters; 0 for a
// blank name or a slot out of range.
int LISDON(const RunState& rs) {
  const int slot = rs.iface.debsas.DSNCOU;
  if (slot < 1 || slot > static_cast<int>(rs.iface.debsas.members.size())) return 0;
  const std::string& m = rs.iface.debsas.members[static_cast<std::size_t>(slot - 1)];
  return fit(m, 8) == std::string(8, ' ') ? 0 : 1;
}

// type comes back 2 for text and 1 for numeric. In list 4 a blank type code is taken as text too;
// in the other lists it counts as numeric. A bad list or position does not return: find_variable
// ends the run.
void NAMES(RunState& rs, int list, int j, std::string& name, int& type, int& length) {
  const Variable v = find_variable(rs, list, j, false);
  const std::size_t e = static_cast<std::size_t>(v.entry);
  name = fit(rs.dicext.NOMDIC[e], 8);
  const char t = rs.dicext.TYPDIC[e];
  type = t == 'A' || (list == 4 && t == ' ') ? 2 : 1;
  length = rs.dicext.LONDIC[e];
}

// Only the name comes from the dictionary; the five labels are returned as 8 blanks each.
void NAMEV(RunState& rs, int list, int j, std::string& name, std::array<std::string, 5>& labels) {
  const Variable v = find_variable(rs, list, j, true);
  name = fit(rs.dicext.NOMDIC[static_cast<std::size_t>(v.entry)], 8);
  labels.fill(std::string(8, ' '));
}

namespace {

// The trace of a list variable of the wrong type, ahead of the procedure's note.
void wrong_type_line(RunState& rs, int list, int j, const std::string& name, int type,
                     int expected) {
  rt::write_free(rs.units, rs.iface.parsas.listing,
                 {"Liste ", list, j, " eme var:", name, ":", type, " <> ", expected});
}

}  // namespace

// Stores the names from place first on: with first = 5, the third variable goes to place 7. Each
// is cut to 4 characters, so longer names that share their first 4 become identical. At the first
// variable of the wrong type it returns 1, leaving the names already stored; it only writes the
// trace line, and the note is left to the caller.
int RECNOM(RunState& rs, int list, int n, int expected, NameView& names, int first) {
  const bool debug = (rs.iface.debsas.debug & 1) != 0;
  for (int j = 1; j <= n; ++j) {
    if (debug) rt::write_free(rs.units, rs.iface.parsas.listing, {"call names j=", j});
    std::string name;
    int type = 0, length = 0;
    NAMES(rs, list, j, name, type, length);
    if (debug) rs.units.write_line(rs.iface.parsas.listing, "retouyr");
    if (type != expected) {
      wrong_type_line(rs, list, j, name, type, expected);
      return 1;
    }
    names.set_word4(first + j - 1, rt::cut_text(name, 4));
  }
  return 0;
}

// Stops at the first variable that is not numeric, so a list gives its note once however many are
// wrong. An empty list gives none.
void numeric_list(RunState& rs, int list, Note note, int& level) {
  const int n = NBVLIS(rs, list);
  for (int j = 1; j <= n; ++j) {
    std::string name;
    int type = 0, length = 0;
    NAMES(rs, list, j, name, type, length);
    if (type != 1) {
      wrong_type_line(rs, list, j, name, type, 1);
      ERRPRC(rs, note, level);
      return;
    }
  }
}

// Returns 5 only when the first five variables are numeric and carry these names in this order,
// otherwise 0. The list must hold at least five unless an earlier one already fails: asking NAMES
// for one beyond the end stops the run. Variables after the fifth are not looked at.
int VERCAH(RunState& rs, int list) {
  static const char* const kNames[5] = {"_NUM", "_P", "_A", "_B", "_D"};
  for (int j = 1; j <= 5; ++j) {
    std::string name;
    int type = 0, length = 0;
    NAMES(rs, list, j, name, type, length);
    if (type != 1 || fit(name, 8) != fit(kNames[j - 1], 8)) return 0;
  }
  return 5;
}

std::string step_digits_text(const RunState& rs) {
  const auto& d = rs.iface.ficsas.digits;
  return std::to_string(d[0]) + std::to_string(d[1]) + std::to_string(d[2]);
}

std::string step_prefix(const RunState& rs) {
  const PASCOM& p = rs.iface.pascom;
  const std::size_t n = static_cast<std::size_t>(std::clamp(p.prefix_length, 0, 80));
  // Padded before the cut, so a stored prefix shorter than its declared length keeps its trailing
  // blanks and substr yields exactly n characters.
  return monitor_text::at_least(p.prefix, 80).substr(0, n);
}

// For k = 3 and digits 0, 1, 2 the line is $F13=012.L3. The name carries no prefix here;
// step_input_file builds the same name with it.
void step_input_line(RunState& rs, int k) {
  rs.units.write_line(
      rs.iface.ficsas.step_unit,
      "$F1" + std::to_string(k) + "=" + step_digits_text(rs) + ".L" + std::to_string(k));
}

void step_output_line(RunState& rs, int k) {
  rs.units.write_line(
      rs.iface.ficsas.step_unit,
      "$F2" + std::to_string(k) + "=" + step_digits_text(rs) + ".E" + std::to_string(k));
}

std::string step_input_file(const RunState& rs, int k) {
  return step_prefix(rs) + step_digits_text(rs) + ".L" + std::to_string(k);
}

void card_text(RunState& rs, const std::string& line) {
  rs.units.write_line(rs.iface.pascom.card_unit, line);
}

// Sixteen fields of 5 columns fill an 80-column card: 20 values make a card of 16 and one of 4. An
// empty list still writes one empty card. A value above 99999 or below -9999 throws StepRefused,
// by which time the full cards before it are already written.
void card_integers(RunState& rs, const std::vector<int>& values) {
  std::string line;
  for (std::size_t k = 0; k < values.size(); ++k) {
    line += card_field(rs, values[k], 5);
    if ((k + 1) % 16 == 0 || k + 1 == values.size()) {
      card_text(rs, line);
      line.clear();
    }
  }
  if (values.empty()) card_text(rs, "");
}

// One column per value, 80 to a card, so only 0 to 9 fit; 10 or -1 is refused.
void card_digits(RunState& rs, const std::vector<int>& digits) {
  std::string line;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    line += card_field(rs, digits[k], 1);
    if ((k + 1) % 80 == 0 || k + 1 == digits.size()) {
      card_text(rs, line);
      line.clear();
    }
  }
  if (digits.empty()) card_text(rs, "");
}

// Twenty names of 4 columns fill a card. Unlike the number cards, n = 0 writes nothing at all.
void card_names(RunState& rs, const NameView& names, int n) {
  std::string line;
  for (int k = 1; k <= n; ++k) {
    line += names.word4(k);
    if (k % 20 == 0 || k == n) {
      card_text(rs, line);
      line.clear();
    }
  }
}

bool parmcard_of_step(RunState& rs) {
  if (!rs.units.opened(PARMCARD_UNIT)) return false;
  const std::string own = step_prefix(rs) + step_digits_text(rs) + ".35";
  const std::string name = rs.units.name(PARMCARD_UNIT);
  if (name == own) return true;
  // The unit's name may carry a directory in front. The slash is required so that a longer file
  // name with the same ending does not match: for A012.35, /w/A012.35 is accepted and /w/BA012.35
  // is not. The size test keeps the index of that slash in range.
  return name.size() > own.size() && name.compare(name.size() - own.size(), own.size(), own) == 0 &&
         name[name.size() - own.size() - 1] == '/';
}

// values always comes back with n elements, zeros to begin with, so after a false result it must
// not be taken as read. n <= 0 succeeds without touching the unit.
bool parmcard_integers(RunState& rs, int n, std::vector<int>& values) {
  values.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
  if (n <= 0) return true;
  if (!parmcard_of_step(rs)) return false;
  std::vector<rt::InItem> items;
  items.reserve(values.size());
  // Each item refers to an element of values, which must therefore not be resized until the read
  // is done.
  for (int& v : values) items.emplace_back(v);
  return rt::read_free(items,
                       [&](std::string& r) { return rs.units.read_line(PARMCARD_UNIT, r); }) == 0;
}

// The result of VERFZV is not used, so refused PROC parameters alone do not stop the step. VERINS
// comes before VERFIN: a refused statement kind ends the run before the options are examined.
void step_checks(RunState& rs, const StepPermissions& permitted) {
  const TABPRC& t = rs.iface.tabprc;
  VERFZV(rs, t.proc, 12, permitted.params);
  if (VERINS(rs, t.kinds, t.count, permitted.statements, 5) != 0) step_stop(rs);
  if (VERFIN(rs, permitted) != 0) step_stop(rs);
}
