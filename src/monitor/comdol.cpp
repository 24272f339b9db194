#include "monitor/comdol.h"

#include <string>
#include <vector>

#include "monitor/includes.h"
#include "opener/monitor_text.h"
#include "state/run_state.h"
#include "runtime/shell.h"
#include "runtime/stop.h"
#include "runtime/text.h"

using monitor_text::fit;
using monitor_text::trim_right;

namespace {

constexpr int TRACE_FILE_UNIT = 62;  // $TRA= trace file
constexpr int CAT_UNIT = 63;         // $CAT> output
constexpr int DELETE_UNIT = 94;      // $DEL

// One carried-out command line: the line's parts and the trace it writes on.
class Command {
 public:
  Command(RunState& rs, std::string_view command, std::string_view argument, int n)
      : rs_(rs), cmd_(fit(command, 5)), arg_(fit(argument, 75)), n_(n < 1 || n > 75 ? 75 : n) {
    last_ = monitor_text::last_non_blank(arg_);
    if (last_ < 1) last_ = 1;
  }

  int run();

 private:
  bool is(std::string_view prefix) const { return cmd_.compare(0, prefix.size(), prefix) == 0; }
  void trace(std::string_view text) { rs_.units.write_line(rs_.entmon.ITRACE, text); }
  // The command as typed: a blank, the 5 command columns and the argument's first n columns.
  void echo_line() { trace(" " + cmd_ + arg_.substr(0, n_)); }
  void echo() {
    if (rs_.entmon.ECHCOM) echo_line();
  }
  // The file or directory named by the argument: between its double quotes when it
  // begins with one, else its first n characters.
  std::string name() const;
  // Ends the process after a message on the trace.
  [[noreturn]] void fatal(std::string_view message) {
    trace(message);
    throw rt::ProcessStop{1};
  }
  // A numeric field that cannot be read: the process ends with a clear message.
  [[noreturn]] void bad_number() {
    fatal("ERREUR: valeur numerique illisible: " + cmd_ + std::string(trim_right(arg_)));
  }
  int int_argument(size_t width) {
    int v = 0;
    if (!monitor_text::read_int_field(arg_.substr(0, width), v)) bad_number();
    return v;
  }
  // A character given by its code.
  char code_argument() {
    int code = int_argument(3);
    if (code < 0 || code > 255) bad_number();
    return static_cast<char>(static_cast<unsigned char>(code));
  }

  void memory();
  void cat();
  void trace_file();
  void del();
  void dos();
  void rename();
  void directory(std::string& text, int& length);
  void table_name();
  void line_width();
  void printer_width();

  RunState& rs_;
  std::string cmd_;  // columns 1-5
  std::string arg_;  // columns 6-80
  int n_;            // the argument's length
  int last_;         // the argument's last non-blank column, at least 1
};

std::string Command::name() const {
  if (arg_[0] == '"') {
    size_t close = arg_.find('"', 1);
    if (close != std::string::npos) return arg_.substr(1, close - 1);
    return std::string(trim_right(arg_.substr(1)));
  }
  return std::string(trim_right(arg_.substr(0, n_)));
}

int Command::run() {
  if (cmd_.compare(0, 2, "  ") == 0 || is("$*")) {
    trace(" " + cmd_ + arg_);
  } else if (is("$MEM")) {
    memory();
  } else if (is("$CAT>")) {
    cat();
  } else if (is("$PAG=")) {
    rs_.unites.CSAUT = code_argument();
    trace(" caractere de saut de page ascii:" +
          std::to_string(static_cast<unsigned char>(rs_.unites.CSAUT)));
  } else if (is("$ECH=")) {
    double v = 0;
    if (!monitor_text::read_real_field(arg_.substr(0, 6), 3, v)) bad_number();
    rs_.unites.ECHELL = v;
    trace("   facech mis a" + monitor_text::real_field(v, 7, 3));
  } else if (is("$SEP=")) {
    rs_.unites.CSEPAR = code_argument();
    trace("   separateur de sous-rep (ascii)" +
          std::to_string(static_cast<unsigned char>(rs_.unites.CSEPAR)));
  } else if (is("$TRA")) {
    trace_file();
  } else if (is("$DEL")) {
    del();
  } else if (is("$DOS")) {
    dos();
  } else if (is("$I2A")) {
    echo();
    rs_.accent.MODACC = 1;
  } else if (is("$A2I")) {
    echo();
    rs_.accent.MODACC = 2;
  } else if (is("$REN=")) {
    rename();
  } else if (is("$WRK")) {
    directory(rs_.accent.REPWRK, rs_.accent.LONWRK);
  } else if (is("$USR")) {
    directory(rs_.accent.REPUSR, rs_.accent.LONUSR);
  } else if (is("$T")) {
    table_name();
  } else if (is("$LAR")) {
    line_width();
  } else if (is("$L")) {
    printer_width();
  } else if (is("$VON ") || is("$VOF ")) {
    rs_.extuni.VERBON = is("$VON ");
    echo();
  } else if (is("$PON ") || is("$POF ")) {
    echo();
    rs_.entmon.ECHCOM = is("$PON ");
  } else {
    return 0;
  }
  return 1;
}

// $MEM: the work-array size of the next steps; while a program runs it waits for the next
// step, so that the running program's size does not change under it.
void Command::memory() {
  echo();
  std::string value = arg_.substr(0, 8);
  if (rs_.entmon.ENCOUR) {
    trace("ATTENTION: $MEM jouera sur le prochain $RUN .");
    rs_.etamon.MEMSUI = value;
  } else {
    rs_.etamon.MEMTXT = value;
    trace("Execution a taille memoire definie:" + value);
    trace("");
  }
}

// $CAT>: copies the protocol lines that follow, as typed, into a file, up to a "$;" line.
// The file takes them once they are all written; until then it keeps its old content.
void Command::cat() {
  echo();
  std::string file = name();
  rt::OpenSpec spec{file, rt::Status::Replace, rt::Action::Write, rt::Form::Formatted, 0};
  spec.staged = true;
  int st = rs_.units.open(CAT_UNIT, spec);
  if (st != 0) fatal("ERREUR ouverture fichier $cat: " + file + " (" + rt::iostat_text(st) + ")");
  long copied = 0;
  for (;;) {
    std::string record;
    st = rs_.units.read_line(rs_.entmon.IUCOUR, record);
    if (st != 0) {
      rs_.units.close(CAT_UNIT);
      rs_.units.settle(false);
      fatal("ERREUR fin de fichier en $cat!");
    }
    if (record.compare(0, 2, "$;") == 0) break;
    st = rs_.units.write_line(CAT_UNIT, monitor_text::at_least(record, 80));
    if (st != 0) {
      rs_.units.close(CAT_UNIT);
      rs_.units.settle(false);
      fatal("ERREUR ecriture fichier $cat: " + file + " (" + rt::iostat_text(st) + ")");
    }
    ++copied;
  }
  st = rs_.units.close(CAT_UNIT);
  std::vector<std::string> notes;
  std::string failed;
  const int placed = rs_.units.settle(st == 0, &failed, &notes);
  for (const std::string& note : notes) trace(note);
  if (st == 0) st = placed;
  if (st != 0) fatal("ERREUR ecriture fichier $cat: " + file + " (" + rt::iostat_text(st) + ")");
  trace("nombre de ligne copiees: " + std::to_string(copied));
}

// $TRA: the trace goes on in the named file; a trace file already in use says where.
void Command::trace_file() {
  echo();
  std::string file = name();
  // The protocol, at the bottom of the include stack, is read from its start: a trace on a
  // file that it names (a step's data, an output, an include) would destroy it.
  const ENTMON& e = rs_.entmon;
  const int protocol_unit = e.NIVINC > 0 ? e.PILINC[0] : rs_.ligmon.unit;
  const std::string clash = protocol_file_named(rs_, protocol_unit, file);
  if (!clash.empty()) fatal("ERREUR: la trace ecraserait un fichier du protocole: " + clash);
  if (rs_.units.opened(TRACE_FILE_UNIT)) {
    rs_.units.write_line(TRACE_FILE_UNIT, "La suite dans le fichier " + file);
    rs_.units.close(TRACE_FILE_UNIT);
    rs_.entmon.ITRACE = rt::CONSOLE_UNIT;
  } else {
    trace("trace transferee pour la suite du travail a: " + file);
    trace("");
  }
  rt::OpenSpec spec{file, rt::Status::Replace, rt::Action::Write, rt::Form::Formatted, 0};
  spec.listing = true;
  int st = rs_.units.open(TRACE_FILE_UNIT, spec);
  if (st != 0) {
    rs_.entmon.ITRACE = rt::CONSOLE_UNIT;
    fatal("ERREUR ouverture fichier $tra: " + file + " (" + rt::iostat_text(st) + ")");
  }
  rs_.entmon.ITRACE = TRACE_FILE_UNIT;
}

// $DEL: deletes a file.
void Command::del() {
  echo();
  std::string file = name();
  if (!rt::file_exists(file)) {
    trace("le fichier n'existe pas");
    return;
  }
  int st = rs_.units.open(DELETE_UNIT,
                          {file, rt::Status::Old, rt::Action::ReadWrite, rt::Form::Formatted, 0});
  if (st == 0) st = rs_.units.close(DELETE_UNIT, true);
  if (st != 0) fatal("erreur $del " + std::to_string(st) + " " + rt::iostat_text(st));
  trace("le fichier a ete efface");
}

// $DOS: runs the argument as a command line of the system's interpreter and waits for it.
void Command::dos() {
  if (rs_.entmon.ECHCOM) {
    trace(" " + cmd_ + arg_.substr(0, last_));
    trace("");
  }
  rs_.units.flush_all();
  rt::ShellOutcome outcome = rt::run_shell(trim_right(arg_));
  if (!outcome.started && rs_.entmon.ECHCOM) {
    trace("        Reponse dos=" + std::to_string(outcome.error));
  }
}

// $REN=: not available; says so, or that the file does not exist.
void Command::rename() {
  echo();
  if (rt::file_exists(name())) {
    trace("Commande non disponible actuellement");
    trace(" utiliser $dos ren");
  } else {
    trace("le fichier n'existe pas");
  }
}

// $WRK and $USR: a directory put in front of the step's file names; double quotes let it
// hold blanks and are removed.
void Command::directory(std::string& text, int& length) {
  echo();
  if (arg_[0] == '"') {
    text = arg_.substr(1, 73) + "  ";
    length = n_ - 2;
  } else {
    text = arg_;
    length = n_;
  }
  // An empty value leaves no directory.
  if (length < 0 || arg_.find_first_not_of(' ') == std::string::npos) length = 0;
}

// $Tnn: the transport-file table to read on unit 11 or 12.
void Command::table_name() {
  echo();
  int unit = 0;
  if (!monitor_text::read_int_field(cmd_.substr(2, 2), unit)) {
    fatal("ERREUR: $T doit etre suivi de deux chiffres");
  }
  if (unit == 11 || unit == 12) {
    // Eight bytes, never part of a character.
    rs_.extuni.TABNOM[unit - 11] = monitor_text::raised(rt::cut_text(arg_, 8));
  } else {
    if (!rs_.entmon.ECHCOM) echo_line();
    trace("ERREUR numero fichier table xport");
  }
}

// $LAR=: the line width; widths above 132 use the wide printer.
void Command::line_width() {
  echo();
  rs_.unites.LONLIG = int_argument(3);
  rs_.unites.LARGIM = rs_.unites.LONLIG > 132 ? 132 : 80;
  // Outside a program the listing is not open: the line goes to the trace then.
  int unit = rs_.units.opened(rs_.unites.IIMPR) ? rs_.unites.IIMPR : rs_.entmon.ITRACE;
  rs_.units.write_line(unit, "largeur imprimante " + std::to_string(rs_.unites.LONLIG) + " " +
                                 std::to_string(rs_.unites.LARGIM));
}

// $L080 and $L132: the printer width.
void Command::printer_width() {
  echo();
  int w = 0;
  if (!monitor_text::read_int_field(cmd_.substr(2, 3), w) || (w != 80 && w != 132)) {
    fatal("erreur definition largeur imprimante: " + cmd_);
  }
  rs_.unites.LARGIM = w;
}

}  // namespace

int COMDOL(RunState& rs, std::string_view command, std::string_view argument, int n) {
  return Command(rs, command, argument, n).run();
}

int argument_length(std::string_view argument) {
  std::string arg = fit(argument, 75);
  if (arg[0] == '"') {
    size_t close = arg.find('"', 1);
    return close == std::string::npos ? 75 : static_cast<int>(close) + 1;
  }
  size_t blank = arg.find(' ');
  if (blank == std::string::npos || blank == 0) return 75;
  return static_cast<int>(blank);
}
