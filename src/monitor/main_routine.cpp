#include "monitor/main_routine.h"

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <new>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "monitor/comdol.h"
#include "monitor/dispatcher.h"
#include "monitor/includes.h"
#include "opener/monitor_text.h"
#include "monitor/progstart.h"
#include "state/run_state.h"
#include "monitor/ruvoru.h"
#include "runtime/cleanup.h"
#include "runtime/clock.h"
#include "runtime/stop.h"
#include "runtime/units.h"

using monitor_text::fit;
using monitor_text::raised;
using monitor_text::trim_right;

const char* const PACKAGE_BANNER = "ZEVAN+VURED Windows (32bits) 93N3b  30 Juillet 1999    ";

namespace {

constexpr int PROTOCOL_UNIT = 61;
constexpr int LOG_UNIT = 42;
constexpr int CONFIG_UNIT = 91;
constexpr char CTRL_Z = 26;

const char* const kBanner = PACKAGE_BANNER;
const char* const kNoWork = "Execution terminee sans traitement";

const char* const kOptionList[] = {
    "Liste des options pour 9_zvszvn comme zevan:",
    "pour obtenir l'aide sur zevansas, entrez  -+ -?",
    ".....",
    "-A2I: conversion windows --> dos",
    "-K: ne pas detruire fichiers de TRAVnn.AAA",
    "-R: ne pas demander de frapper <return>",
    "-I2A: conversion dos vers windows ",
    "-L  : diriger la log sur fichier .log",
    "-L=xxxx  : vers fichier nomme.",
    "-+ et -++ activent l'interface zevansas",
};

// The end of the run: its exit status, whether the final prompt waits for <RETURN>, and
// whether the run's last lines were written.
struct RunEnd {
  int status = 0;
  bool final_prompt = false;
  bool last_lines_said = false;
};

// Two names of one existing file (the second found as the opener finds it, whatever the
// case of its letters).
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, rt::resolve_existing(b), ec) && !ec;
}

// An option of the command-line table, after its letters are raised.
bool is_option(std::string_view opt) {
  return opt == "-?" || (opt.size() >= 2 && opt[1] == '+') || opt == "-A2I" || opt == "-K" ||
         opt == "-R" || opt == "-I2A" || opt == "-L" ||
         (opt.size() > 3 && (opt.starts_with("-L=") || opt.starts_with("-L:")));
}

// The line that ends a run in which steps failed: each by its program and its number in
// the run, the first twenty, then how many more; a step refused before it ran (by the front
// end) says so. "" when every step ended normally; a failure that no step holds (a data set
// the front end found cut) is said all the same.
std::string failed_steps_line(const ProgramEnd& end) {
  if (end.failed_steps.empty())
    return end.run_failed ? "Des erreurs ont ete signalees: voir les listings." : "";
  constexpr size_t kNamed = 20;
  std::string line = end.failed_steps.size() == 1 ? "Etape terminee sur une erreur:"
                                                  : "Etapes terminees sur une erreur:";
  for (size_t k = 0; k < end.failed_steps.size() && k < kNamed; ++k) {
    const auto& [program, number] = end.failed_steps[k];
    line += (k == 0 ? " " : ", ") + program +
            (number > 0 ? " (etape " + std::to_string(number) + ")" : " (refusee a la preparation)");
  }
  if (end.failed_steps.size() > kNamed)
    line += " et " + std::to_string(end.failed_steps.size() - kNamed) + " autres";
  return line + ".";
}

bool with_run_log(RunState& rs) {
  return rs.entmon.run_log != rt::CONSOLE_UNIT && rs.units.opened(rs.entmon.run_log);
}

// A line of the run's own (its end, a wait for a pipe), on the console and in the run log;
// a console whose reader has gone took none of it: the error output gets it.
void say_everywhere(RunState& rs, std::string_view text) {
  rs.units.write_line(rt::CONSOLE_UNIT, text);
  if (with_run_log(rs)) rs.units.write_line(rs.entmon.run_log, text);
  if (rs.units.flush(rt::CONSOLE_UNIT) != 0) std::fprintf(stderr, "%s\n", std::string(text).c_str());
}

// The run's last lines: why it ends (when given), then the line that names the steps that
// ended on an error; a run log whose console went says why the run ends on an error.
void write_last_lines(RunState& rs, std::string_view line) {
  rt::UnitTable& units = rs.units;
  const int log = rs.entmon.run_log;
  const bool with_log = with_run_log(rs);
  const std::string failed = failed_steps_line(rs.program_end);
  for (std::string_view text : {line, std::string_view(failed)}) {
    if (!text.empty()) say_everywhere(rs, text);
  }
  if (units.flush(rt::CONSOLE_UNIT) != 0) {
    if (with_log) {
      units.write_line(log, "La console (sortie standard) ne prenait plus rien: l'execution se "
                            "termine sur une erreur.");
    }
  }
}

class MainRoutine {
 public:
  MainRoutine(RunState& rs, const std::vector<std::string>& args, const MonitorSetup& setup)
      : rs_(rs), args_(args), setup_(setup) {}

  // Runs the system; every end of the run throws RunEnd or rt::ProcessStop.
  void run();

 private:
  void console(std::string_view text) { rs_.units.write_line(rt::CONSOLE_UNIT, text); }
  void log(std::string_view text) { rs_.units.write_line(rs_.entmon.run_log, text); }
  // The console, and the run log when it is another unit.
  void both(std::string_view text) {
    console(text);
    if (rs_.entmon.run_log != rt::CONSOLE_UNIT) log(text);
  }
  [[noreturn]] void end(int status, bool final_prompt) { throw RunEnd{status, final_prompt}; }
  // The run ends as the protocol asks: its line, then, when steps failed, the line that
  // names them, last on the console and in the run log.
  [[noreturn]] void end_of_protocol(std::string_view line, bool final_prompt) {
    write_last_lines(rs_, line);
    throw RunEnd{0, final_prompt, true};
  }

  void read_config();
  bool option(std::string_view argument, int position, bool from_keyboard);
  void move_log(const std::string& file);
  void prompt();
  bool file_check();
  void protocol_loop();
  void examine();
  bool command(const std::string& line, const std::string& up);
  void include(const std::string& line);
  void step();
  [[noreturn]] void not_a_step(const std::string& line);

  RunState& rs_;
  const std::vector<std::string>& args_;
  const MonitorSetup& setup_;
  std::string protocol_;             // the protocol file name as given
  bool log_after_protocol_ = false;  // -L
  bool interface_ = false;           // -+ or -++ was given
  int steps_ = 0;                    // $RUN steps begun
  // A step that stopped while reading its own lines handed back no line: the lines up to
  // the next $RUN or $END are its own, and are passed over.
  bool past_step_lines_ = false;
};

void MainRoutine::run() {
  read_config();
  console(kBanner);
  console("");

  // -R anywhere among the monitor's own options holds for the whole run, so that an error
  // met on an earlier argument does not wait at the final prompt either.
  for (const std::string& arg : args_) {
    std::string opt = raised(trim_right(arg));
    if (!opt.empty() && opt[0] == '/') opt[0] = '-';
    if (opt.size() >= 2 && opt[0] == '-' && opt[1] == '+') break;  // the interface's own
    if (opt == "-R") rs_.etamon.DIASUP = true;
  }
  for (size_t i = 0; i < args_.size(); ++i) {
    if (option(args_[i], static_cast<int>(i) + 1, false)) break;
  }
  for (;;) {
    if (!rs_.etamon.FICDON) prompt();
    if (rs_.etamon.FICDON && file_check()) break;
  }
  protocol_loop();
}

// CONFIG.ZVN: a line of integers that is not used, the page-eject character and the plot
// scale. Values not read keep their defaults.
void MainRoutine::read_config() {
  rs_.unites.CSAUT = '\f';
  rs_.unites.ECHELL = 0.6;
  const std::string name = "CONFIG.ZVN";
  if (!rt::file_exists(name)) return;
  int st = rs_.units.open(CONFIG_UNIT,
                          {name, rt::Status::Old, rt::Action::Read, rt::Form::Formatted, 0});
  bool ok = st == 0;
  std::string record;
  if (ok) {
    ok = rs_.units.read_line(CONFIG_UNIT, record) == 0;
    std::string ints = fit(record, 24);
    for (int k = 0; ok && k < 8; ++k) {
      int unused = 0;
      ok = monitor_text::read_int_field(std::string_view(ints).substr(3 * k, 3), unused);
    }
  }
  if (ok && (ok = rs_.units.read_line(CONFIG_UNIT, record) == 0)) {
    rs_.unites.CSAUT = record.empty() ? ' ' : record[0];
  }
  if (ok && (ok = rs_.units.read_line(CONFIG_UNIT, record) == 0)) {
    double scale = 0;
    ok = monitor_text::read_real_field(fit(record, 6), 3, scale);
    if (ok) rs_.unites.ECHELL = scale;
  }
  if (!ok) console("erreur de lecture sur nulcon");
  rs_.units.close(CONFIG_UNIT);
}

// One command-line argument (or a keyboard answer that is an option). Returns true when
// option processing stops because the interface gave the protocol to run.
bool MainRoutine::option(std::string_view argument, int position, bool from_keyboard) {
  // The command line has no columns: a name is taken whole, FICNOM only shows it.
  rs_.etamon.FICNOM = fit(argument, 75);
  std::string text(trim_right(argument));
  if (!text.empty() && text[0] == '/') {
    // "/" stands for "-"; on this host a leading "/" also begins absolute file names, so on
    // the command line it is an option only when the rest is one.
    std::string dashed = "-" + text.substr(1);
    if (from_keyboard || is_option(raised(dashed))) text = dashed;
  }
  if (text.empty() || text[0] != '-') {
    if (rs_.etamon.FICDON) {
      console("ERREUR: Plus d'un fichier a executer!");
      end(1, true);
    }
    protocol_ = text;
    rs_.etamon.FICDON = true;
    return false;
  }
  std::string opt = raised(text);
  if (opt == "-?") {
    for (const char* line : kOptionList) log(line);
    console(kNoWork);
    end(0, false);
  } else if (opt.size() >= 2 && opt[1] == '+') {
    interface_ = true;
    bool chain = opt.starts_with("-++");
    std::string name(75, ' ');
    int length = 0;
    if (setup_.W_VURED) setup_.W_VURED(rs_, args_, name, length, chain, position);
    log("");
    if (length < 1) {
      console(kNoWork);
      end(0, false);
    }
    std::string driver = fit(name, 75).substr(0, static_cast<size_t>(std::min(length, 75)));
    log("Zevan continue en executant: " + driver);
    log("");
    // The interface hands back a blank-padded name: the file's name ends at its last
    // non-blank character.
    protocol_ = driver.substr(0, driver.find_last_not_of(' ') + 1);
    rs_.etamon.FICDON = true;
    return true;
  } else if (opt == "-A2I") {
    rs_.accent.MODACC = 2;
  } else if (opt == "-K") {
    rs_.entmon.GARTRA = true;
  } else if (opt == "-R") {
    rs_.etamon.DIASUP = true;
  } else if (opt == "-I2A") {
    rs_.accent.MODACC = 1;
  } else if (opt.size() > 3 && (opt.starts_with("-L=") || opt.starts_with("-L:"))) {
    move_log(text.substr(3));  // the name keeps the case it was typed in
  } else if (opt == "-L") {
    log_after_protocol_ = true;
  } else {
    log("ERREUR: option inconnue/incorrecte: " + opt);
    end(1, true);
  }
  return false;
}

// The run log, and the trace with it, go to a file from now on. A log on the protocol
// would empty it: refused, before the file is touched.
void MainRoutine::move_log(const std::string& file) {
  log("trace transferee a: " + file);
  for (const std::string& arg : args_) {
    std::string name(trim_right(arg));
    if (name.empty() || name[0] == '-' || !same_file(rt::resolve_existing(file), name)) continue;
    console("ERREUR: la log ecraserait le fichier parametre: " + name);
    end(1, true);
  }
  // Opened without emptying it: the first line written does, once the protocol is known
  // to be another file (file_check).
  rt::OpenSpec spec{file, rt::Status::Unknown, rt::Action::Write, rt::Form::Formatted, 0};
  spec.listing = true;
  int st = rs_.units.open(LOG_UNIT, spec);
  if (st != 0) {
    console("ERREUR ouverture fichier log: " + file + " (" + rt::iostat_text(st) + ")");
    end(1, true);
  }
  rs_.entmon.run_log = LOG_UNIT;
  rs_.entmon.ITRACE = LOG_UNIT;
}

// Asks for the protocol file name, or an option, at the keyboard.
void MainRoutine::prompt() {
  console("Pour obtenir de l'aide utilisez l'option -?");
  if (rs_.etamon.DIASUP) {
    console("Option demande -r, dialogue supprime, abandon");
    console(kNoWork);
    end(1, false);
  }
  console("frappez le nom du fichier parametre a traiter? -option ou ^C pour abandonner");
  std::string answer;
  int st = rs_.units.read_line(rt::KEYBOARD_UNIT, answer);
  if (st != 0) {
    // No more keyboard input: nobody can answer, so the run is abandoned.
    console("fin du clavier, abandon");
    console(kNoWork);
    end(1, false);
  }
  std::string text(trim_right(answer));
  rs_.etamon.FICNOM = fit(text, 75);
  // As on the command line, a leading "/" is an option only when the rest is one: on this
  // host it also begins absolute file names.
  bool is_answer_option =
      !text.empty() &&
      (text[0] == '-' || (text[0] == '/' && is_option(raised("-" + text.substr(1)))));
  if (is_answer_option) {
    console("trouve option on essaye de remonter");
    console("on retraite option clavier");
    console("reste=" + text + "=");
    option(text, static_cast<int>(args_.size()), true);
    return;
  }
  protocol_ = text;
  rs_.etamon.FICDON = true;
}

// Checks that the protocol file exists and opens it. False sends back to the prompt.
bool MainRoutine::file_check() {
  size_t first = protocol_.find_first_not_of(' ');
  if (first == std::string::npos) {
    rs_.etamon.FICDON = false;
    return false;
  }
  std::string name = protocol_.substr(first);
  if (log_after_protocol_) {
    // The log is named after the protocol, its extension replaced by ".log".
    size_t sep = name.rfind(rs_.unites.CSEPAR);
    size_t dot = name.rfind('.');
    std::string stem = name;
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
      stem = name.substr(0, dot);
    }
    const std::string log_name = stem + ".log";
    if (same_file(log_name, name)) {
      // A protocol that already ends in ".log" would be emptied by its own log.
      console("ERREUR: la log ecraserait le fichier parametre: " + name);
      end(1, true);
    }
    move_log(log_name);
  }
  if (!rt::file_exists(name)) {
    console("fichier parametre demande: " + name);
    if (interface_) {
      console("W_VURED n' a pas prepare de fichier, ARRET");
      throw rt::ProcessStop{1};
    }
    console("ce fichier n'existe pas");
    rs_.etamon.FICDON = false;
    return false;
  }
  // The protocol is opened once: the check of the log below reads it through its unit.
  int st = rs_.units.open(PROTOCOL_UNIT,
                          {name, rt::Status::Old, rt::Action::Read, rt::Form::Formatted, 0});
  if (st != 0) {
    console("ERREUR ouverture fichier parametre: " + name + " (" + rt::iostat_text(st) + ")");
    end(1, true);
  }
  if (rs_.entmon.run_log == LOG_UNIT) {
    // Nothing is written to the log yet: a file the protocol reads or writes is refused
    // before it is emptied.
    const std::string clash =
        protocol_file_named(rs_, PROTOCOL_UNIT, rs_.units.name(LOG_UNIT));
    if (!clash.empty()) {
      console(clash == rs_.units.name(PROTOCOL_UNIT)
                  ? "ERREUR: la log ecraserait le fichier parametre: " + name
                  : "ERREUR: la log ecraserait un fichier du protocole: " + clash);
      rs_.units.close(LOG_UNIT);
      rs_.entmon.run_log = rs_.entmon.ITRACE = rt::CONSOLE_UNIT;
      end(1, true);
    }
  }
  rs_.etamon.FICNOM = fit(name, 75);
  build_accent_tables(rs_.accent);
  return true;
}

// Reads the protocol line by line: monitor lines are carried out at once, $RUN lines run
// their steps, $END or the end of the protocol ends the run.
void MainRoutine::protocol_loop() {
  rs_.ligmon.unit = PROTOCOL_UNIT;
  rs_.entmon.IUCOUR = PROTOCOL_UNIT;
  for (;;) {
    std::string record;
    int st = rs_.units.read_line(rs_.ligmon.unit, record);
    if (st == rt::IOSTAT_END) {
      if (rs_.entmon.NIVINC > 0) {
        DEPINC(rs_, rs_.ligmon.unit);
        continue;
      }
      end_of_protocol("Execution terminee sans $END.", true);
    }
    if (st != 0) {
      both("ERREUR lecture fichier parametre: " + rt::iostat_text(st));
      end(1, true);
    }
    // LIGMON holds the raised line; the line as typed keeps the case of names.
    const std::string line = fit(record, 80);
    const std::string up = raised(line);
    if (monitor_text::past_column(record, 80) && up[0] == '$' && !up.starts_with("$*")) {
      // The rest of a name or a command would be lost without a word.
      both("ERREUR: ligne de plus de 80 colonnes, refusee:");
      both(trim_right(record));
      end(1, true);
    }
    rs_.ligmon.line = up;
    if (past_step_lines_) {
      if (!up.starts_with("$RUN") && !up.starts_with("$END")) continue;
      past_step_lines_ = false;
    }
    if (trim_right(up).empty()) {
      log(std::string(80, ' '));
      continue;
    }
    if (up.starts_with("$INC")) {
      include(line);
      continue;
    }
    if (command(line, up)) continue;
    examine();
  }
}

// A line where a step may begin, freshly read or handed back by the step monitor after a
// step; returns when the next line is to be read.
void MainRoutine::examine() {
  for (;;) {
    rs_.etamon.NOMPRG = ".     ";
    const std::string line = rs_.ligmon.line;
    const std::string up = raised(line);
    rs_.ligmon.line = up;
    if (up.starts_with("$INC")) {
      include(line);
      return;
    }
    if (up.starts_with("$END")) {
      if (rs_.entmon.NIVINC > 0) {
        log("$END ignore dans fichier inclus");
        DEPINC(rs_, rs_.ligmon.unit);
        return;
      }
      end_of_protocol("Execution terminee a $END.", true);
    }
    if (up[0] == CTRL_Z) {
      end_of_protocol("Execution terminee a fin de fichier.", false);
    }
    if (up.starts_with("$MEM=")) {
      rs_.etamon.MEMTXT = up.substr(5, 8);
      log("Execution a taille memoire definie:" + rs_.etamon.MEMTXT);
      log("");
      return;
    }
    if (!up.starts_with("$RUN")) {
      if (command(line, up)) return;
      if (up.starts_with("$*") || up.starts_with("  ")) return;
      not_a_step(up);
    }
    size_t at = up.find_first_not_of(' ', 4);
    if (at == std::string::npos || at > 73) {
      log("$RUN ");
      return;
    }
    rs_.etamon.NOMPRG = fit(std::string_view(up).substr(at, 6), 6);
    step();
    // A program that never asked for a file left its step's lines unread: read on.
    if (rs_.entmon.PREAPP) return;
    // A step stopped (a table the memory could not give) before the line that ends its
    // lines was handed back: the $RUN line examined again would start it once more.
    if (rs_.ligmon.line.empty()) {
      past_step_lines_ = true;
      return;
    }
  }
}

// A monitor command or comment, carried out by COMDOL. The line is raised, but file names
// and command lines keep the case they were given, since names on this host keep it.
bool MainRoutine::command(const std::string& line, const std::string& up) {
  static const char* const kTextKept[] = {"$CAT>", "$TRA", "$DEL", "$DOS", "$REN=", "$WRK", "$USR"};
  std::string_view argument = std::string_view(up).substr(5);
  for (const char* c : kTextKept) {
    if (up.starts_with(c)) argument = std::string_view(line).substr(5);
  }
  return COMDOL(rs_, up.substr(0, 5), argument, argument_length(argument)) == 1;
}

void MainRoutine::include(const std::string& line) {
  std::string up = raised(line.substr(0, 5));
  int status = 0;
  EMPINC(rs_, up, std::string_view(line).substr(5), rs_.ligmon.unit, status);
  rs_.entmon.IUCOUR = rs_.ligmon.unit;
  if (status < 0) end(1, true);
}

// One $RUN step: the program runs with its own lines, then its elapsed time is written.
void MainRoutine::step() {
  ++steps_;
  // Whether this step fails, however it ends (a stop thrown through here included): the
  // run's failure is kept, the step is named among the failed ones.
  struct StepOutcome {
    ProgramEnd& end;
    std::string program;
    int number;
    bool before;
    int unwinding = std::uncaught_exceptions();
    // A step that ends the run (a stop, a memory shortfall of the machine) ended on an error.
    ~StepOutcome() {
      if (std::uncaught_exceptions() > unwinding) end.run_failed = true;
      if (end.run_failed) end.failed_steps.emplace_back(program, number);
      end.run_failed = end.run_failed || before;
    }
  } outcome{rs_.program_end, std::string(trim_right(rs_.etamon.NOMPRG)), steps_,
            rs_.program_end.run_failed};
  rs_.program_end.run_failed = false;
  rs_.entmon.PREAPP = true;
  rs_.extuni.dictionary_read.fill(0);
  rs_.extdic.NTODIC = 0;

  std::string time, date;
  DATTXT(time, date);
  log("le " + date + " a " + time + " appel de " + rs_.etamon.NOMPRG);

  // The program's start sets the clock again; a step refused before it starts counts
  // from here.
  DATHEU& start = rs_.datheu;
  HEUDAT(start.day, start.month, start.year, start.hour, start.minute, start.second,
         start.hundredths);
  int status = -2;
  APPPRG(rs_, setup_.programs, rs_.etamon.NOMPRG, status);
  if (status != 0) {
    both("Execution terminee suite a erreur");
    end(1, true);
  }

  DATTXT(time, date);
  rt::DateTime now;
  HEUDAT(now.day, now.month, now.year, now.hour, now.minute, now.second, now.hundredths);
  long elapsed = elapsed_hundredths(rs_.datheu, now);
  log(" le " + date + " a " + time + ": " + rs_.etamon.NOMPRG + " termine; " +
      " temps ecoule: " + monitor_text::real_field(elapsed / 100.0, 8, 2) + " \" ");

  int none = 0;
  rs_.ruvoru.pipes_to_end = true;
  RUVORU(rs_, none, "END");
  rs_.ruvoru.pipes_to_end = false;

  if (rs_.etamon.MEMSUI != MEM_NONE) {
    rs_.etamon.MEMTXT = rs_.etamon.MEMSUI;
    rs_.etamon.MEMSUI = MEM_NONE;
    log("$MEM repris = " + rs_.etamon.MEMTXT);
  }
  // Whatever stops the run later, this step's lines are in their files.
  rs_.units.flush_listings();
}

// Between steps only monitor lines may stand: anything else ends the run.
void MainRoutine::not_a_step(const std::string& line) {
  static const char* const kMessage = "la \"premiere\" ligne (ci dessus) n'est pas $RUN!";
  static const char* const kHex = "0123456789ABCDEF";
  std::string hex;
  for (int k = 0; k < 4; ++k) {
    unsigned char c = static_cast<unsigned char>(line[k]);
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  console(line);
  console(" en hexadecimal: " + hex);
  console(kMessage);
  if (rs_.entmon.run_log != rt::CONSOLE_UNIT) {
    log(line);
    log(kMessage);
  }
  end(1, true);
}

bool valid_date(const DATHEU& d) {
  return d.year > 0 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}

}  // namespace

void build_accent_tables(ACCENT& accent) {
  for (int c = 0; c < 256; ++c) {
    unsigned char v = static_cast<unsigned char>(c);
    if (c >= 'a' && c <= 'z') v = static_cast<unsigned char>(c - 'a' + 'A');
    accent.TABI2A[c] = v;
    accent.TABA2I[c] = v;
  }
  // Accented letters: their Windows code and their DOS code.
  static const unsigned char kPairs[][2] = {
      {0xE0, 0x85}, {0xE9, 0x82}, {0xE8, 0x8A}, {0xEA, 0x88}, {0xEB, 0x89},
      {0xEF, 0x8B}, {0xEE, 0x8C}, {0xF4, 0x93}, {0xF9, 0x97}, {0xE7, 0x87},
  };
  for (const auto& p : kPairs) {
    accent.TABI2A[p[1]] = p[0];
    accent.TABA2I[p[0]] = p[1];
  }
}

long elapsed_hundredths(const DATHEU& start, const rt::DateTime& end) {
  long elapsed = (end.hour - start.hour) * 360000L + (end.minute - start.minute) * 6000L +
                 (end.second - start.second) * 100L + (end.hundredths - start.hundredths);
  if (valid_date(start) &&
      (end.day != start.day || end.month != start.month || end.year != start.year)) {
    // A step that runs past midnight: the whole days between the two dates count too.
    using namespace std::chrono;
    sys_days from = year_month_day(year(start.year), month(static_cast<unsigned>(start.month)),
                                   day(static_cast<unsigned>(start.day)));
    sys_days to = year_month_day(year(end.year), month(static_cast<unsigned>(end.month)),
                                 day(static_cast<unsigned>(end.day)));
    elapsed += (to - from).count() * 8640000L;
  }
  return elapsed;
}

namespace {

// A program that stops the run writes why on its listing. When that listing is a file, the
// console and the run log say that the run ends there, and where to read why, or that the
// listing could not take it (a full disk): no end of a run goes unsaid. "" when the listing
// is the console, the trace or the run log, or no program was running.
std::string program_stop_line(RunState& rs) {
  const int listing = rs.unites.IIMPR;
  if (!rs.entmon.ENCOUR || listing == rt::CONSOLE_UNIT || listing == rs.entmon.ITRACE ||
      listing == rs.entmon.run_log || !rs.units.opened(listing) || !rs.units.listing(listing))
    return "";
  const std::string program(trim_right(rs.etamon.NOMPRG));
  const std::string file = rs.units.name(listing);
  const int lost = rs.units.written(listing);
  return lost == 0 ? "Execution terminee suite a erreur dans " + program + ", voir son listing " +
                         file
                   : "Execution terminee suite a erreur dans " + program + "; son listing " +
                         file + " n'a pas tout recu (" + rt::iostat_text(lost) + ")";
}

}  // namespace

int zevan_main(rt::UnitTable& units, const std::vector<std::string>& args,
               const MonitorSetup& setup) {
  std::unique_ptr<RunState> state;
  try {
    state = std::make_unique<RunState>(units);
  } catch (const std::bad_alloc&) {
    units.write_line(rt::CONSOLE_UNIT, "ERREUR: memoire insuffisante pour demarrer");
    units.flush(rt::CONSOLE_UNIT);
    return 1;
  }
  RunState& rs = *state;
  rs.external = setup.external;
  // What the run reads from a pipe, a terminal or a device is copied into its work folder.
  units.set_work_folder([&rs] { return run_work_folder(rs); });
  // A wait for a pipe's writer, or a writer cut off, is said as the run's own lines are.
  units.set_pipe_notice([&rs](const std::string& text) { say_everywhere(rs, text); });
  RunEnd outcome;
  std::string stop_line;  // what says why a program stopped the run
  std::string log_line;   // the same for the run log alone, where the console said it
  try {
    MainRoutine(rs, args, setup).run();
  } catch (const RunEnd& e) {
    outcome = e;
  } catch (const rt::ProcessStop& stop) {
    outcome = RunEnd{stop.exit_status, false};
    if (stop.exit_status != 0) {
      stop_line = program_stop_line(rs);
      // A program whose listing is the console (or the trace) said why there: the run
      // ends all the same on the line that says where, on the console and in the run log.
      if (stop_line.empty() && rs.entmon.ENCOUR)
        stop_line = "Execution terminee suite a erreur dans " +
                    std::string(trim_right(rs.etamon.NOMPRG));
    }
  } catch (const rt::FieldOverflow& e) {
    log_line = rt::field_overflow_console_line(e);
    units.write_line(rt::CONSOLE_UNIT, log_line);
    outcome = RunEnd{1, false};
  } catch (const std::bad_alloc&) {
    // Memory the monitor itself could not have, outside any program (a program's own
    // shortfall ends that program alone): said as a start without memory is.
    log_line = rs.etamon.NOMPRG == ETAMON{}.NOMPRG  // no step begun
                   ? "ERREUR: memoire insuffisante pour demarrer"
                   : "ERREUR: memoire insuffisante, execution arretee";
    units.write_line(rt::CONSOLE_UNIT, log_line);
    outcome = RunEnd{1, false};
  } catch (const std::exception& e) {
    log_line = std::string("ERREUR interne: ") + e.what();
    units.write_line(rt::CONSOLE_UNIT, log_line);
    outcome = RunEnd{1, false};
  }
  // However the run ended, the step under way leaves no work files behind (unless -K)
  // and no output that its error end left empty.
  try {
    int none = 0;
    rs.ruvoru.pipes_to_end = false;  // a run that stops waits for no writer
    RUVORU(rs, none, "END");
  } catch (const rt::ProcessStop&) {
  }
  if (!log_line.empty() && with_run_log(rs)) units.write_line(rs.entmon.run_log, log_line);
  // Whatever ended the run, its last line names the steps that ended on an error.
  if (!outcome.last_lines_said) write_last_lines(rs, stop_line);
  remove_private_folders(rs);
  units.set_work_folder(nullptr);  // the run's state goes; a later copy goes to $TMPDIR
  units.set_pipe_notice(nullptr);
  if (outcome.final_prompt && !rs.etamon.DIASUP) {
    units.write_line(rt::CONSOLE_UNIT, "frappez <RETURN>");
    units.flush(rt::CONSOLE_UNIT);
    std::string answer;
    units.read_line(rt::KEYBOARD_UNIT, answer);
  }
  // The run log, the trace and any file left open: what was written must have reached
  // them.
  for (int unit = 0; unit < 100; ++unit) {
    if (unit == rt::CONSOLE_UNIT || unit == rt::KEYBOARD_UNIT || !units.opened(unit)) continue;
    const std::string name = units.name(unit);
    if (int st = units.close(unit)) {
      units.write_line(rt::CONSOLE_UNIT,
                       "ERREUR en ecriture du fichier " + name + " (" + rt::iostat_text(st) + ")");
      outcome.status = 1;
    }
  }
  // A console that could not take the run's lines (a pipe closed by its reader) fails the
  // run: the error output said so.
  if (units.flush(rt::CONSOLE_UNIT) != 0) outcome.status = 1;
  // A program that ended on an error fails the run, though later steps ran.
  if (rs.program_end.run_failed) outcome.status = 1;
  return outcome.status;
}

int zevan_main(const std::vector<std::string>& args, const MonitorSetup& setup) {
  rt::reserve_standard_descriptors();
  // A file-size limit then makes a write fail with EFBIG, reported as any lost write,
  // instead of killing the run without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  // A console or a listing on a pipe whose reader has gone makes its write fail, reported
  // as any lost write, instead of ending the run without a word between two steps.
  std::signal(SIGPIPE, SIG_IGN);
  rt::remove_temporaries_on_stop_signals();
  // Made before the units, so that it ends after them: once every unit is closed and every
  // new content settled, what is still remembered of the run's temporaries goes.
  struct OwnTemporaries {
    ~OwnTemporaries() { rt::remove_own_temporaries(); }
  } own_temporaries;
  rt::UnitTable units;
  return zevan_main(units, args, setup);
}
