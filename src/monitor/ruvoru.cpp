#include "monitor/ruvoru.h"

#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "monitor/comdol.h"
#include "monitor/includes.h"
#include "opener/monitor_text.h"
#include "state/run_state.h"
#include "runtime/cleanup.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace {

// Texts of the step's opening line on the trace.
constexpr const char* kMonitorTitle = " M O N I T E U R   Z E V A N -           ";
constexpr const char* kMonitorFrom = " programme du: ";
constexpr const char* kMonitorDate = "01/Avr/1994";

constexpr const char* kBatchFatal = "En execution batch toute erreur est fatale!";
constexpr const char* kNoStarTable = "*       ";

constexpr int kLineLength = 80;
constexpr int kCommandLength = 5;
constexpr int kFieldLength = 75;

// One protocol line split as the step monitor reads it.
struct StepLine {
  std::string typed;      // the line as typed, blank-padded to 80 columns, never cut
  std::string command;    // columns 1-5, letters raised
  std::string field;      // columns 6-80 as typed
  bool too_long = false;  // text stands past column 80
};

std::string blank_padded(std::string_view text, std::size_t length) {
  std::string out(text);
  if (out.size() < length) out.append(length - out.size(), ' ');
  return out;
}

// $PRT=CON: (or con:): the step's listing goes to the trace, the console unless $TRA=.
bool is_console_name(std::string_view name) {
  const std::string head = blank_padded(name, 4).substr(0, 4);
  return head == "CON " || head == "con ";
}

using monitor_text::trim_right;

// The field up to its last non-blank column (its first column when it is blank).
std::string_view up_to_last_nonblank(std::string_view field) {
  std::string_view t = trim_right(field);
  return t.empty() ? field.substr(0, 1) : t;
}

std::string two_digits(int value) { return monitor_text::right_aligned(value, 2); }

std::string three_digits(int value) { return monitor_text::right_aligned(value, 3); }

// Units 45 and 46 are known to users as 5 and 6.
int shown_unit(int unit) {
  if (unit == 45) return 5;
  if (unit == 46) return 6;
  return unit;
}

std::string shown_name(const std::string& name) {
  return blank_padded(name, StepTable::NAME_LENGTH);
}

void trace(RunState& rs, std::string_view line) { rs.units.write_line(rs.entmon.ITRACE, line); }

void trace_free(RunState& rs, std::initializer_list<rt::OutItem> items) {
  rt::write_free(rs.units, rs.entmon.ITRACE, items);
}

void console_free(RunState& rs, std::initializer_list<rt::OutItem> items) {
  rt::write_free(rs.units, rt::CONSOLE_UNIT, items);
}

// The message asked for <return>; with -R nobody is there to press it, so nothing waits.
[[noreturn]] void stop_after_keyboard_line(RunState& rs) {
  rs.program_end.run_failed = true;  // a program that holds the stop back still fails the run
  if (!rs.etamon.DIASUP) {
    rs.units.flush(rt::CONSOLE_UNIT);
    std::string answer;
    rs.units.read_line(rt::KEYBOARD_UNIT, answer);
  }
  throw rt::ProcessStop{1};
}

std::string raised(RunState& rs, std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c + rs.unites.MAJMIN);
  }
  return out;
}

StepLine split_line(RunState& rs, std::string record) {
  StepLine line;
  line.too_long = monitor_text::past_column(record, kLineLength);
  if (record.size() < kLineLength) record.resize(kLineLength, ' ');
  line.command = raised(rs, std::string_view(record).substr(0, kCommandLength));
  line.field = record.substr(kCommandLength, kFieldLength);
  line.typed = std::move(record);
  return line;
}

// A `$` line whose text runs past column 80 would lose it (a name, a command): refused.
bool refuse_long_line(RunState& rs, const StepLine& line) {
  if (!line.too_long) return false;
  trace(rs, " ERREUR: ligne de plus de 80 colonnes, refusee:");
  trace(rs, " " + std::string(trim_right(line.typed)));
  trace_free(rs, {kBatchFatal});
  return true;
}

// Reads the next line of the current command input. False at its end. A line that cannot
// be read for another reason ends the process with the platform's report.
bool next_line(RunState& rs, StepLine& line) {
  std::string record;
  int status = rs.units.read_line(rs.entmon.IUCOUR, record);
  if (status == rt::IOSTAT_END) return false;
  if (status != 0) {
    const int unit = rs.entmon.IUCOUR;
    trace_free(rs, {"ERREUR en lecture du fichier de commandes, unite ", unit, ":",
                    status == rt::IOSTAT_LONG_RECORD
                        ? rt::long_line_text(rs.units.name(unit), rs.units.records_done(unit) + 1)
                        : rt::iostat_text(status)});
    throw rt::ProcessStop{1};
  }
  line = split_line(rs, std::move(record));
  return true;
}

// The line that ended the step's lines goes back to the main routine with its unit.
void hand_back(RunState& rs, const StepLine& line) {
  rs.ligmon.line = line.command + line.field;
  rs.ligmon.unit = rs.entmon.IUCOUR;
}

// The name "." alone says that the file's lines follow in the protocol; "./x" and "../x"
// are file names.
bool marks_in_line(std::string_view field) {
  return !field.empty() && field[0] == '.' && (field.size() == 1 || field[1] == ' ');
}

// The length of a $ line's argument; nullopt for a quote that is never closed.
std::optional<int> step_argument_length(std::string_view field) {
  if (!field.empty() && field[0] == '"') {
    std::size_t close = field.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    return static_cast<int>(close) + 1;
  }
  std::size_t blank = field.find(' ');
  return blank == std::string_view::npos ? kFieldLength : static_cast<int>(blank);
}

}  // namespace

namespace {

// A program that goes on past a failed open of one of its files still ends on an error:
// what it was to write there is lost.
void open_failure(RunState& rs, const std::string& name, int unit, int status) {
  rs.program_end.write_lost(name);
  trace_free(rs, {"ERREUR en ouverture de fichier"});
  trace_free(rs, {"fichier: ", shown_name(name)});
  trace_free(rs, {"en accedant au fichier numero logique: ", unit});
  trace_free(rs, {"code d'erreur systeme: ", status, rt::iostat_text(status)});
  trace_free(rs, {kBatchFatal});
}

// Reports a refused close.
void close_entry_failed(RunState& rs, const std::string& name, int unit, int status) {
  rs.program_end.write_lost(name);
  trace_free(rs, {"ERREUR en fermeture de fichier"});
  trace_free(rs, {"fichier: ", name});
  trace_free(rs, {"en accedant au fichier numero logique: ", unit});
  trace_free(rs, {"code d'erreur systeme: ", status, rt::iostat_text(status)});
  trace_free(rs, {kBatchFatal});
}

void reset_external_tables(RunState& rs) {
  rs.extuni.TABNOM.fill(kNoStarTable);
  rs.extdic.NVADIC.fill(0);
}

// A work file that the monitor names itself (an in-line block, TRAVnn.AAA) lives in the
// run's own folder beside the work-file prefix, so that two runs in one folder never meet
// in it; the listing shows the name it always had. Without such a folder (none can be made
// there) the name is used as is.
// The run's own folder beside the work-file prefix, made at its first need ("" when none can
// be made there).
const std::string& private_folder(RunState& rs, const std::string& prefix) {
  auto& dirs = rs.ruvoru.private_dirs;
  auto it = dirs.find(prefix);
  if (it == dirs.end()) {
    // What a killed run left beside it goes first; this run's folder is locked for its life.
    rt::clear_dead_leftovers(rt::folder_of(prefix));
    std::string pattern = prefix + "zevan-XXXXXX";
    std::string made;
    if (rt::make_held_folder(pattern)) made = pattern;
    it = dirs.emplace(prefix, made).first;
  }
  return it->second;
}

std::string private_file(RunState& rs, const std::string& prefix, const std::string& base) {
  const std::string& folder = private_folder(rs, prefix);
  if (folder.empty()) return prefix + base;
  const std::string host = folder + "/" + base;
  rt::remember_temporary(host);  // a stop signal takes it with the folder
  return host;
}

// At a program's end a work file of the monitor's own naming goes, or with -K takes the
// name the listing shows, beside the others that -K keeps.
void end_private_file(RunState& rs, const StepEntry& entry) {
  if (entry.host.empty()) return;
  std::error_code ec;
  if (rs.entmon.GARTRA && entry.name != ";") {
    std::filesystem::rename(entry.host, entry.name, ec);
  } else {
    std::filesystem::remove(entry.host, ec);
  }
  rt::forget_temporary(entry.host);
}

}  // namespace

bool is_work_file(const StepEntry& entry, int unit) {
  return (unit >= 16 && unit <= 20) || entry.in_line;
}

namespace {

// An input of the step: its data (11-15) and its cards (45), which a step that starts again
// reads again from the same open file.
bool step_input(int unit) { return (unit >= 11 && unit <= 15) || unit == 45; }

// The outputs of a program that ended: those of one that ended on an error are kept in the
// run's list of outputs that hold no results of theirs; those of one that wrote them in full
// leave it.
void note_failed_outputs(RunState& rs, bool complete) {
  std::vector<std::string>& failed = rs.program_end.failed_outputs;
  for (const std::string& name : rs.ruvoru.opened_outputs) {
    const auto at = std::find(failed.begin(), failed.end(), name);
    if (complete && at != failed.end()) failed.erase(at);
    if (!complete && at == failed.end()) failed.push_back(name);
  }
}

// RST and FIN: every served entry becomes unserved and the step's open files are closed.
// At a program's end (FIN) the work files the run made go unless -K; the outputs are closed,
// never removed: they take their new content when the program ended normally with every
// write complete, and otherwise keep the old one (an empty file where there was none), so
// that the steps after an error end still open them. Before a re-run (RST) the inputs stay
// open, each opened once in the step, and the outputs' new contents go: the re-run makes
// them anew, and a name that held nothing stays free until the step's end.
void close_step_files(RunState& rs, bool program_end) {
  // A listing on the console alone (no $PRT=, or $PRT=CON: or $PRT=. with neither $TRA=
  // nor a run log taking the trace's lines too) is lost as a listing on a pipe is, once the
  // console's reader has gone (`| head -1`): the step ends on an error the same way, its
  // outputs keeping their old content.
  const bool listing_on_console = rs.ruvoru.listing_on_console;
  for (StepEntry& entry : rs.ruvoru.entries) {
    const bool served = entry.unit < 0;
    if (entry.unit < 0) entry.unit = -entry.unit;
    int unit = entry.unit;
    const bool open = unit != 0 && unit != rs.entmon.ITRACE && rs.units.opened(unit);
    if (open && !program_end && (served || entry.kept) && step_input(unit) &&
        unit != rt::CONSOLE_UNIT) {
      entry.kept = true;
      continue;
    }
    entry.kept = false;
    if (open) {
      const bool work_file = is_work_file(entry, unit);
      const bool drop = program_end && work_file && !rs.entmon.GARTRA;
      const std::string name = rs.units.name(unit);
      // A close that fails is reported and the others are still closed: none of the
      // step's files is left open, nor any temporary one behind.
      int status = drop ? rs.units.discard(unit) : rs.units.close(unit);
      if (status != 0) close_entry_failed(rs, name, unit, status);
    }
    if (program_end) end_private_file(rs, entry);
  }
  if (program_end && listing_on_console && rs.units.flush(rt::CONSOLE_UNIT) != 0) {
    rs.program_end.write_lost("CON:");
  }
  // The program's end is decided here, with its outputs: a console that goes away later
  // (the step monitor closes the step again at its end) loses none of this step's listing.
  if (program_end) rs.ruvoru.listing_on_console = false;
  // A re-run makes its outputs again.
  const bool complete = program_end && rs.program_end.normal && !rs.program_end.lost_write;
  if (program_end) note_failed_outputs(rs, complete);
  rs.ruvoru.opened_outputs.clear();
  std::string failed;
  std::vector<std::string> notes;
  const int settled = rs.units.settle(complete, &failed, &notes, program_end);
  for (const std::string& note : notes) trace_free(rs, {note});
  if (int status = settled) {
    // The output keeps its old content: the step's results did not all reach their files.
    trace_free(rs, {"ERREUR en ecriture de fichier"});
    trace_free(rs, {"fichier: ", failed});
    trace_free(rs, {"code d'erreur systeme: ", status, rt::iostat_text(status)});
    rs.program_end.write_lost(failed);
  }
}

void warn_unserved(RunState& rs) {
  for (const StepEntry& entry : rs.ruvoru.entries) {
    if (entry.unit <= 0) continue;
    trace(rs,
          " **ATTENTION** $F" + two_digits(entry.unit) + " non servi:" + shown_name(entry.name));
  }
}

enum class Outcome {
  Serve,    // serve the open request with the table built
  Fail,     // the request ends with unit -1
  NoServe,  // $END before any line: the request is not served
  Refuse,   // the step is refused as a whole: its program does not run
};

}  // namespace

std::string file_identity(const std::string& name) {
  if (name.empty()) return "";
  const std::string existing = rt::resolve_existing(name);
  struct stat st;
  if (::stat(existing.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }
  // A name not taken yet: the folder that holds it, its links followed, and its last part,
  // so that two ways to one new file (a linked folder, "./", a link to a missing file) meet.
  std::error_code ec;
  std::filesystem::path full = std::filesystem::weakly_canonical(
      std::filesystem::absolute(rt::reached_file(existing), ec), ec);
  return ec ? name : full.lexically_normal().string();
}

namespace {

// A unit of the step that writes its file (work files, outputs, the listing).
bool writes(int unit) { return (unit >= 16 && unit <= 25) || unit == 46; }

// No step writes over a file it reads, over the protocol, an include or the trace, and no
// two of its units write one file: such a step is refused before any file is opened for
// writing, naming the unit and the file. True when refused.
bool refuse_overlaps(RunState& rs) {
  struct Use {
    std::string who;  // "$F21", or the monitor's own file
    std::string name;
    std::string id;
    bool write;
  };
  std::vector<Use> uses;
  for (int unit = 0; unit < 100; ++unit) {
    if (unit == rt::CONSOLE_UNIT || unit == rt::KEYBOARD_UNIT || !rs.units.opened(unit)) continue;
    const std::string name = rs.units.name(unit);
    const bool log = unit == rs.entmon.ITRACE || unit == rs.entmon.run_log;
    uses.push_back({log ? "la trace" : "le fichier de commandes", name, file_identity(name), log});
  }
  for (const std::string& name : rs.ruvoru.read_includes) {
    uses.push_back({"le fichier de commandes", name, file_identity(name), false});
  }
  for (const StepEntry& entry : rs.ruvoru.entries) {
    int unit = entry.unit < 0 ? -entry.unit : entry.unit;
    if (!entry.host.empty() || entry.name == ";" || (unit != 45 && unit != 46 && unit > 25)) {
      continue;
    }
    if (unit == 46 && is_console_name(entry.name)) continue;
    const std::string who = unit == 45 ? "$PAR" : unit == 46 ? "$PRT" : "$F" + two_digits(unit);
    uses.push_back({who, entry.name, file_identity(entry.name), writes(unit)});
  }
  for (std::size_t i = 0; i < uses.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const Use& a = uses[j];
      const Use& b = uses[i];
      if (a.id.empty() || a.id != b.id || !(a.write || b.write)) continue;
      trace(rs, " ERREUR: " + b.who + "=" + b.name + " est aussi " +
                    (a.who.starts_with("$F") ? "le fichier de " : "") + a.who);
      trace(rs, " une etape n'ecrit pas sur un fichier qu'elle lit ou ecrit deja: etape refusee");
      return true;
    }
  }
  return false;
}

// Reads the step's own lines into the unit table.
class StepReader {
 public:
  explicit StepReader(RunState& rs) : rs_(rs) {}

  Outcome read();

 private:
  std::optional<Outcome> line_rules(StepLine line);
  std::optional<Outcome> define_unit(const StepLine& line, const std::string& command);
  std::optional<Outcome> in_line_block(StepEntry& entry, const std::string& command,
                                       StepLine& ending, bool& ended_by_eof);
  void finish_block(StepEntry& entry, int unit);
  bool push_include(const StepLine& line);
  bool next_step_line(StepLine& line);
  void echo_block_line(const StepLine& line);

  RunState& rs_;
};

bool StepReader::push_include(const StepLine& line) {
  int unit = rs_.entmon.IUCOUR;
  int status = 0;
  EMPINC(rs_, line.command, line.field, unit, status);
  return status >= 0;
}

// The step's next line; an included file that ends gives way to the file that included it.
// False at the end of the protocol itself.
bool StepReader::next_step_line(StepLine& line) {
  while (!next_line(rs_, line)) {
    if (rs_.entmon.NIVINC <= 0) return false;
    int unit = rs_.entmon.IUCOUR;
    rs_.ruvoru.read_includes.push_back(rs_.units.name(unit));
    DEPINC(rs_, unit);
  }
  return true;
}

Outcome StepReader::read() {
  bool opening = true;
  StepLine line;
  for (;;) {
    if (!next_step_line(line)) {
      if (opening) return Outcome::Serve;  // a step without lines
      trace(rs_, " ERREUR : FIN INATTENDUE DU FICHIER SYSIN pas $END ou ");
      trace(rs_, " pas de fin de ligne , ABANDON. frappez return");
      stop_after_keyboard_line(rs_);
    }
    if (trim_right(line.command).empty()) {
      trace(rs_, std::string(opening ? " ignoree: " : " ignoree      ") +
                     std::string(up_to_last_nonblank(line.field)));
      continue;
    }
    if (refuse_long_line(rs_, line)) return Outcome::Fail;
    if (line.command.starts_with("$INC")) {
      if (!push_include(line)) return Outcome::Fail;
      continue;
    }
    if (opening && line.command == "$END ") {
      if (rs_.entmon.ECHCOM) {
        trace(rs_, " " + line.command + std::string(up_to_last_nonblank(line.field)));
      }
      trace(rs_, " FIN DE TRAITEMENT ");
      // The main routine meets this $END next and ends the run there; left as it was, the
      // $RUN line would start the same step once more on the lines that follow.
      hand_back(rs_, line);
      return Outcome::NoServe;
    }
    opening = false;
    if (std::optional<Outcome> end = line_rules(std::move(line))) return *end;
  }
}

// Applies the rules to one line with a command word; a value ends the step's lines.
std::optional<Outcome> StepReader::line_rules(StepLine line) {
  for (;;) {
    if (refuse_long_line(rs_, line)) return Outcome::Fail;
    std::optional<int> n = step_argument_length(line.field);
    if (!n) {
      trace(rs_, "ZAVOVO89: erreur sur un nom long");
      throw rt::ProcessStop{1};
    }
    if (COMDOL(rs_, line.command, line.field, *n) == 1) return std::nullopt;

    std::string command = line.command;
    if (command == "$PAR=") command = "$F05=";
    if (command == "$F05=") command = "$F45=";
    if (command == "$PRT=" || command == "$F06=") command = "$F46=";

    if (!command.starts_with("$F")) {
      if (command.starts_with("$RUN") || command.starts_with("$END")) {
        hand_back(rs_, line);
        return Outcome::Serve;
      }
      trace(rs_, "COMMANDE $ INVALIDE:" + line.command + line.field);
      trace_free(rs_, {"en batch toute erreur est fatale"});
      return Outcome::Fail;
    }

    std::vector<StepEntry>& entries = rs_.ruvoru.entries;
    if (rs_.entmon.ECHCOM && entries.empty()) trace(rs_, " ALLOCATIONS: ");
    if (static_cast<int>(entries.size()) >= StepTable::MAX_ENTRIES) {
      trace_free(rs_, {"**ERREUR** nb max de $F=", StepTable::MAX_ENTRIES});
      return Outcome::Fail;
    }
    if (std::optional<Outcome> end = define_unit(line, command)) return end;
    if (!marks_in_line(line.field)) return std::nullopt;

    StepLine ending;
    bool ended_by_eof = false;
    if (std::optional<Outcome> end = in_line_block(entries.back(), command, ending, ended_by_eof)) {
      return end;
    }
    if (ended_by_eof) {
      hand_back(rs_, ending);
      return Outcome::Serve;
    }
    line = std::move(ending);  // the $ line that ended the block is a line of the step
  }
}

// Rules 7 to 10 and the naming rules: appends the entry of a $F line.
std::optional<Outcome> StepReader::define_unit(const StepLine& line, const std::string& command) {
  // Columns 3-4 as a 2-column integer field in which blanks count for nothing.
  std::string digits;
  for (char c : command.substr(2, 2)) {
    if (c != ' ') digits += c;
  }
  bool readable = true;
  for (char c : digits) readable = readable && c >= '0' && c <= '9';
  if (!readable) {
    trace_free(rs_, {"ERREUR: $F  doit etre suivi de deux chiffres ", line.command});
    throw rt::ProcessStop{1};
  }
  int unit = digits.empty() ? 0 : std::stoi(digits);

  std::vector<StepEntry>& entries = rs_.ruvoru.entries;
  for (const StepEntry& entry : entries) {
    if (entry.unit == unit || entry.unit == -unit) {
      trace(rs_, " RUVORU: ERREUR: $F" + two_digits(unit) + " dupplique.");
      int number = 0;
      for (const StepEntry& listed : entries) {
        trace_free(rs_, {++number, listed.unit, " ", shown_name(listed.name)});
      }
      throw rt::ProcessStop{1};
    }
  }

  StepEntry entry;
  entry.unit = unit;
  if (unit >= 11 && unit <= 14) rs_.extuni.VERBEU[unit - 11] = rs_.extuni.VERBON;

  const std::string& field = line.field;
  std::string name;
  if (field[0] == '"') {
    name = field.substr(1, field.find('"', 1) - 1);
  } else {
    name = field.substr(0, field.find(' '));
  }
  bool relative =
      (name.empty() || name[0] != rs_.unites.CSEPAR) && (name.size() < 2 || name[1] != ':');
  std::string prefix;
  if (unit >= 16 && unit <= 20) {
    if (rs_.accent.LONWRK > 0 && relative) {
      prefix = rs_.accent.REPWRK.substr(0, rs_.accent.LONWRK);
    }
    entry.name = prefix + name;
    console_free(rs_, {prefix.empty() ? "on enregistre sans pref" : "on enregistre avec pref",
                       shown_name(entry.name)});
  } else if ((unit >= 11 && unit <= 15) || (unit >= 21 && unit <= 25) ||
             ((unit == 45 || unit == 46) && !marks_in_line(field))) {
    if (!name.empty() && name.back() == ':') {
      entry.name = name.substr(0, name.size() - 1);  // a device
    } else {
      if (rs_.accent.LONUSR > 0 && relative) {
        prefix = rs_.accent.REPUSR.substr(0, rs_.accent.LONUSR);
      }
      entry.name = prefix + name;
    }
  } else {
    entry.name = name;
  }
  if (rs_.entmon.ECHCOM) {
    trace(rs_, " " + line.command + prefix + std::string(up_to_last_nonblank(field)));
  }
  entries.push_back(std::move(entry));
  return std::nullopt;
}

void StepReader::echo_block_line(const StepLine& line) {
  std::string head = line.typed.substr(0, kCommandLength);
  std::string rest(up_to_last_nonblank(std::string_view(line.typed).substr(kCommandLength)));
  if (rs_.accent.MODACC != 0) {
    const auto& table = rs_.accent.MODACC == 1 ? rs_.accent.TABI2A : rs_.accent.TABA2I;
    for (char& c : head) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    for (char& c : rest) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  }
  trace(rs_, " " + head + rest);
}

// Copies the lines that follow a "." file name into the entry's work file, up to the next
// $ line (returned in `ending`) or the end of the input.
std::optional<Outcome> StepReader::in_line_block(StepEntry& entry, const std::string& command,
                                                 StepLine& ending, bool& ended_by_eof) {
  int unit = entry.unit;
  entry.in_line = true;
  std::string suffix = command.substr(1, 3);
  const std::string prefix = rs_.accent.REPWRK.substr(0, std::max(rs_.accent.LONWRK, 0));
  const std::string base = prefix.empty() ? "$$$$$$$$." + suffix : "$$." + suffix;
  entry.name = prefix + base;
  entry.host = private_file(rs_, prefix, base);

  // A unit the monitor itself reads or writes (the console, the protocol, an include, the
  // trace) is not taken over for a work file.
  int status = rs_.units.opened(unit) ? rt::IOSTAT_ALREADY_OPEN : 0;
  if (status == 0) {
    rt::OpenSpec spec;
    spec.file = entry.host;
    spec.status = rt::Status::Unknown;
    spec.action = rt::Action::ReadWrite;
    spec.form = rt::Form::Formatted;
    status = rs_.units.open(unit, spec);
  }
  if (status != 0) {
    open_failure(rs_, entry.host, unit, status);
    return Outcome::Fail;
  }
  // A mark record that the block's first line overwrites: still there, the block is empty.
  rs_.units.write_line(unit, ";;");
  rs_.units.rewind(unit);

  bool first = true;
  bool echo_after_pof = false;
  StepLine line;
  for (;;) {
    if (!next_step_line(line)) {
      trace(rs_, " FIN ANORMALE SANS $ END, il est genere.");
      // Closed as at the block's end, so that the program reads the block as written.
      finish_block(entry, unit);
      ending = split_line(rs_, "$END");
      ended_by_eof = true;
      return std::nullopt;
    }
    if (line.command.starts_with("$INC")) {
      if (refuse_long_line(rs_, line) || !push_include(line)) {
        finish_block(entry, unit);
        return Outcome::Fail;
      }
      continue;
    }
    if (line.command.starts_with("$*")) continue;
    if (line.command == "$PON ") {
      rs_.entmon.ECHCOM = true;
      continue;
    }
    if (line.command == "$POF ") {
      if (rs_.entmon.ECHCOM) echo_after_pof = true;
      rs_.entmon.ECHCOM = false;
      continue;
    }
    if (line.command[0] == '$') {
      // The line that starts the next step or ends the run goes back first: closing the
      // block may still fail.
      if (line.command.starts_with("$RUN") || line.command.starts_with("$END")) {
        hand_back(rs_, line);
      }
      finish_block(entry, unit);
      ending = std::move(line);
      return std::nullopt;
    }
    // Data lines keep every column: a table in line reads as the same table in a file,
    // and cards past column 80 meet the card reader's own refusal.
    int written = rs_.units.write_line(unit, line.typed);
    if (written != 0) {
      write_failure(rs_, entry.host, unit, written);
      finish_block(entry, unit);
      return Outcome::Fail;
    }
    if (rs_.entmon.ECHCOM && first) trace(rs_, "");
    if (rs_.entmon.ECHCOM || echo_after_pof) echo_block_line(line);
    echo_after_pof = false;
    first = false;
  }
}

void StepReader::finish_block(StepEntry& entry, int unit) {
  rs_.units.rewind(unit);
  std::string first;
  if (rs_.units.read_line(unit, first) == 0 && first.starts_with(";;")) entry.name = ";";
  rs_.units.rewind(unit);
  const std::string name = rs_.units.name(unit);
  if (int status = rs_.units.close(unit, false)) write_failure(rs_, name, unit, status);
}

// The first call of a step: resets the step's state and reads its lines.
Outcome start_step(RunState& rs) {
  // Nothing is handed back until the line that ends the step's lines is read, whatever
  // stops the reading before (a memory shortfall): the step's own $RUN line is never
  // examined again.
  const std::string own = std::move(rs.ligmon.line);
  rs.ligmon.line.clear();
  rs.entmon.PREAPP = false;
  reset_external_tables(rs);
  rs.accent.REPUSR = blank_padded(".", kFieldLength);
  rs.accent.LONUSR = 0;
  rs.accent.REPWRK = blank_padded(".", kFieldLength);
  rs.accent.LONWRK = 0;
  rs.ruvoru.entries.clear();
  rs.ruvoru.read_includes.clear();
  rs.ruvoru.listing_on_console = false;
  rs.entmon.IUCOUR = rs.ligmon.unit;

  trace_free(rs, {kMonitorTitle, kMonitorFrom, blank_padded(kMonitorDate, 20)});
  trace(rs, " " + blank_padded(own, kLineLength));
  Outcome outcome = StepReader(rs).read();
  if (outcome == Outcome::Serve && refuse_overlaps(rs)) return Outcome::Refuse;
  return outcome;
}

void trace_open(RunState& rs, int unit, std::string_view code, const std::string& name) {
  bool input = code == "OLD" || code == "OBI";
  std::string line =
      " " + two_digits(shown_unit(unit)) + (input ? " < " : " > ") + std::string(trim_right(name));
  if (input && (unit == 11 || unit == 12)) {
    const std::string& table = rs.extuni.TABNOM[unit - 11];
    if (trim_right(table) != "*")
      line += "(table sas xport:" + blank_padded(table, 8).substr(0, 8) + ")";
  }
  trace(rs, line);
}

rt::Action action_for(int unit) {
  return unit >= 11 && unit <= 15 ? rt::Action::Read : rt::Action::ReadWrite;
}

// Opens an entry's file; false after the open-failure report. The outputs 21-25 are written
// under a temporary name and take theirs at the program's end (close_step_files).
bool open_entry_file(RunState& rs, int unit, const std::string& name, rt::Status status,
                     rt::Action action, rt::Form form) {
  rt::OpenSpec spec;
  spec.file = name;
  spec.status = status;
  spec.action = action;
  spec.form = form;
  spec.recl = form == rt::Form::Direct ? 4 : 0;
  spec.staged = unit >= 21 && unit <= 25;
  spec.listing = unit == 46;  // the step's listing ($PRT=)
  int error = rs.units.open(unit, spec);
  if (error == 0) return true;
  open_failure(rs, name, unit, error);
  return false;
}

// A work file that would be removed at the step's end names only a regular file or a free
// name: a device, a link, a folder or a pipe named there by mistake is refused.
bool refuse_odd_work_file(RunState& rs, int unit, const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
  trace_free(rs, {"ERREUR: fichier de travail qui n'est pas un fichier ordinaire"});
  open_failure(rs, name, unit, EPERM);
  return true;
}

// An output (21-25) on a file that this user may not write is refused at its opening, so
// that the program does not compute what it could not keep; the trace (the console unless
// $TRA= sends it to a file) says why.
bool refuse_protected_output(RunState& rs, int unit, const std::string& name) {
  if (unit < 21 || unit > 25) return false;
  const std::string host = rt::reached_file(rt::resolve_existing(name));
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (::faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) == 0) return false;
  const int error = errno;
  trace_free(rs, {"ERREUR: fichier de resultats protege en ecriture: ", shown_name(name)});
  open_failure(rs, name, unit, error);
  return true;
}

// An output opened for the running program, named as an export of it will name it.
void note_output_opened(RunState& rs, int unit, const std::string& name) {
  if (unit >= 21 && unit <= 25)
    rs.ruvoru.opened_outputs.push_back(rt::reached_file(rt::resolve_existing(name)));
}

void serve_found(RunState& rs, int& unit, std::string_view code, StepEntry& entry) {
  const std::string name = entry.name;
  const std::string file = entry.file();
  if (!name.empty() && name[0] == ';') {
    if (unit == 46) {
      unit = rs.entmon.ITRACE;
      entry.unit = -rt::CONSOLE_UNIT;
      rs.ruvoru.listing_on_console = rs.entmon.ITRACE == rt::CONSOLE_UNIT;
      trace(rs, "  6 > .");
      return;
    }
    console_free(rs, {"erreur demande =. pour autre que 46 frappez return"});
    stop_after_keyboard_line(rs);
  }
  if (code == "OLD" || code == "OBI") {
    trace_open(rs, unit, code, name);
    rt::Form form = code == "OLD" ? rt::Form::Formatted : rt::Form::Direct;
    if (entry.kept && rs.units.opened(unit)) {
      // A step that starts again reads what it read, from its start, through the file it
      // opened: a pipe is not waited on again, a file replaced meanwhile is not mixed in.
      entry.kept = false;
      if (int error = rs.units.reform(unit, form, form == rt::Form::Direct ? 4 : 0)) {
        open_failure(rs, name, unit, error);
        unit = -1;
        return;
      }
      entry.unit = -entry.unit;
      return;
    }
    if (!rt::file_exists(file)) {
      trace_free(rs, {"zavovo89: 1)"});
      trace_free(rs, {"fichier pas trouve: ", shown_name(name)});
      trace_free(rs, {"execution abandonnee"});
      unit = -1;
      return;
    }
    int holder = rs.units.unit_of(file);
    if (holder >= 0) {
      console_free(rs, {shown_name(name), " est deja ouvert a ", holder});
      rs.units.close(holder, false);
    }
    if (!open_entry_file(rs, unit, file, rt::Status::Old, action_for(unit), form)) {
      unit = -1;
      return;
    }
    entry.unit = -entry.unit;
    return;
  }
  if (code == "UNK" && unit == 46) {
    if (is_console_name(name)) {
      console_free(rs, {"ON CON?SULTE DORIZE POUR CON:"});
      console_free(rs, {"on a intecepte ft6 = con:  "});
      unit = rs.entmon.ITRACE;
      entry.unit = -entry.unit;
      rs.ruvoru.listing_on_console = rs.entmon.ITRACE == rt::CONSOLE_UNIT;
      return;
    }
  }
  if (code == "SCR") {
    if (refuse_odd_work_file(rs, unit, rt::resolve_existing(file)) ||
        !open_entry_file(rs, unit, file, rt::Status::Unknown, rt::Action::ReadWrite,
                         rt::Form::Unformatted)) {
      unit = -1;
      return;
    }
    trace_open(rs, unit, code, name);
    return;
  }
  if (code == "UNK") {
    trace_open(rs, unit, code, name);
    // Printer and serial devices count as existing; here they are plain files. A name
    // free now may be taken before the open (another run making the same output): the
    // open takes the file whether or not it is there by then.
    if (refuse_protected_output(rs, unit, name) ||
        !open_entry_file(rs, unit, name, rt::Status::Unknown, action_for(unit),
                         rt::Form::Formatted)) {
      unit = -1;
      return;
    }
    note_output_opened(rs, unit, name);
    entry.unit = -entry.unit;
    return;
  }
  if (code == "NBI") {
    trace_open(rs, unit, code, name);
    console_free(rs, {"************open fixe NBI BINARY ", unit});
    if (refuse_protected_output(rs, unit, name) ||
        !open_entry_file(rs, unit, name, rt::Status::Unknown, rt::Action::ReadWrite,
                         rt::Form::Direct)) {
      unit = -1;
      return;
    }
    note_output_opened(rs, unit, name);
    entry.unit = -entry.unit;
    return;
  }
  // Any other code opens nothing.
}

// The line that says a data or output unit has no $F line: on the trace, and on the
// program's listing when it is open, so that the listing that stops there says why.
void say_undefined(RunState& rs, const std::string& line) {
  trace(rs, line);
  const int listing = rs.unites.IIMPR;
  if (listing != rs.entmon.ITRACE && rs.units.opened(listing)) {
    rs.units.write_line(listing, "");
    rs.units.write_line(listing, line);
  }
}

void serve_undefined(RunState& rs, int& unit) {
  std::vector<StepEntry>& entries = rs.ruvoru.entries;
  if (unit >= 11 && unit <= 15) {
    say_undefined(rs, " LE FICHIER $F1" + std::to_string(unit - 10) + " NON DEFINI");
    trace_free(rs, {kBatchFatal});
    unit = -1;
    return;
  }
  if (unit >= 21 && unit <= 25) {
    say_undefined(rs, " LE FICHIER $F2" + std::to_string(unit - 20) + " NON DEFINI");
    trace_free(rs, {kBatchFatal});
    unit = -1;
    return;
  }
  if (unit >= 16 && unit <= 20) {
    const std::string base = "TRAV" + two_digits(unit) + ".AAA";
    const std::string prefix = rs.accent.REPWRK.substr(0, std::max(rs.accent.LONWRK, 0));
    const std::string name = prefix + base;
    if (static_cast<int>(entries.size()) >= StepTable::MAX_ENTRIES) {
      trace_free(rs, {"TROP DE FICHIERS, maximum=", StepTable::MAX_ENTRIES});
      unit = -1;
      return;
    }
    entries.push_back(StepEntry{-unit, name, false, private_file(rs, prefix, base)});
    trace_open(rs, unit, "SCR", name);
    if (!open_entry_file(rs, unit, entries.back().host, rt::Status::Unknown, rt::Action::ReadWrite,
                         rt::Form::Unformatted)) {
      unit = -1;
      return;
    }
    std::int32_t mark = unit;
    std::byte bytes[4];
    std::memcpy(bytes, &mark, 4);
    rs.units.write_record(unit, bytes);
    rs.units.rewind(unit);
    return;
  }
  int shown = shown_unit(unit);
  trace(rs, " PROBLEME DANS LA DEFINITION DES FICHIERS");
  trace_free(rs, {"le fichier de numero logique ", shown, unit});
  trace(rs, " n'a pas ete defini par $F" + two_digits(shown) + "=.......");
  if (unit == 45) trace_free(rs, {"ni par son alias $PAR=..."});
  if (unit == 46) trace_free(rs, {"ni par son alias $PRT=..."});
  trace_free(rs,
             {"liste des ", static_cast<int>(entries.size()), " fichiers definis pour de $run:"});
  trace(rs, "");
  for (const StepEntry& entry : entries) {
    trace(rs, " " + three_digits(entry.unit) + "=" + shown_name(entry.name));
  }
  if (unit == 46) {
    trace_free(rs, {"on continue 6 non alloue"});
    unit = rt::CONSOLE_UNIT;
    rs.ruvoru.listing_on_console = true;
    return;
  }
  trace_free(rs, {kBatchFatal});
  unit = -1;
}

// Serves an open request against the step's table.
void serve(RunState& rs, int& unit, std::string_view code) {
  for (StepEntry& entry : rs.ruvoru.entries) {
    if (entry.unit == unit && unit != 0) {
      serve_found(rs, unit, code, entry);
      return;
    }
  }
  serve_undefined(rs, unit);
}

}  // namespace

bool check_step_writes(RunState& rs) {
  bool all = true;
  auto check = [&](int unit, const std::string& name, bool work_file) {
    if (unit <= 0 || unit == rt::CONSOLE_UNIT || unit == rs.entmon.ITRACE) return;
    if (!rs.units.opened(unit)) return;
    if (int status = rs.units.written(unit)) {
      write_failure(rs, name, unit, status);
      // Reported once: the unit is closed here, so that the program's end does not
      // report it again; a work file the run made still goes unless -K.
      if (work_file && !rs.entmon.GARTRA) {
        rs.units.discard(unit);
      } else {
        rs.units.close(unit);
      }
      all = false;
    }
  };
  for (const StepEntry& entry : rs.ruvoru.entries) {
    int unit = entry.unit < 0 ? -entry.unit : entry.unit;
    check(unit, rs.units.name(unit), is_work_file(entry, unit));
  }
  return all;
}

std::string run_work_folder(RunState& rs) {
  return private_folder(rs, rs.accent.REPWRK.substr(0, std::max(rs.accent.LONWRK, 0)));
}

void remove_private_folders(RunState& rs) {
  for (const auto& [prefix, dir] : rs.ruvoru.private_dirs) {
    if (dir.empty()) continue;
    // What -K keeps was moved out at its step's end: whatever is still here is the run's
    // own leftover (a step that never reached its end).
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    rt::release_held_folder(dir);
    rt::forget_folder(dir);
  }
  rs.ruvoru.private_dirs.clear();
}

int RUVORU(RunState& rs, int& unit, std::string_view command) {
  std::string_view code = command.substr(0, 3);
  if (code == "RST") {
    reset_external_tables(rs);
    close_step_files(rs, false);
    return 0;
  }
  if (code == "FIN") {
    close_step_files(rs, true);
    return 0;
  }
  if (code == "END") {
    reset_external_tables(rs);
    close_step_files(rs, true);
    // The step's copies of its pipes and terminals go with it: a later step reads anew. A
    // step that ended normally first reads its pipes on to their ends, within a bound; one
    // that ended on an error lets them go at once (the rest of its input is not read).
    rs.units.release_copies(rs.ruvoru.pipes_to_end && !rs.program_end.run_failed);
    return 0;
  }
  if (code == "LIN") {
    if (rs.entmon.PREAPP) start_step(rs);
    return 0;
  }
  if (code == "CHK") {
    warn_unserved(rs);
    return 0;
  }
  if (rs.entmon.PREAPP) {
    switch (start_step(rs)) {
      case Outcome::Fail:
        unit = -1;
        return 0;
      case Outcome::NoServe:
        return 0;
      case Outcome::Refuse:
        throw StepRefused{};
      case Outcome::Serve:
        break;
    }
  }
  serve(rs, unit, code);
  return 0;
}
