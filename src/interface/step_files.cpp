// The step file of a procedure step and its lines in the driver, written as soon as the
// step's program is known.
#include <string>

#include "interface/interface.h"
#include "interface/parser.h"
#include "opener/monitor_text.h"

using monitor_text::fit;
using monitor_text::trim_right;

namespace {

// Holds the lines the step writes before its program is known; member1 moves them to the step file
// and closes this unit.
constexpr int TEMP_UNIT = 15;
constexpr int STEP_UNIT = 9;
// Opened at the first step only, and each later step adds its lines to it, so it must stay open
// between steps.
constexpr int DRIVER_UNIT = 7;

std::string prefix(const InterfaceState& st) {
  return st.pascom.prefix.substr(0, static_cast<std::size_t>(st.pascom.prefix_length));
}

// The name without its padding, cut at the stem length: "job.sas" with a stem of 3 gives "job".
// The listing and log names are built on it.
std::string stem(const InterfaceState& st) {
  const std::string name(trim_right(st.ficsas.sysin));
  return name.substr(0,
                     std::min<std::size_t>(static_cast<std::size_t>(st.ficsas.stem), name.size()));
}

// Opens name on unit, created or emptied; fatal when it cannot be.
void create(RunState& rs, int unit, const std::string& name) {
  rt::OpenSpec spec{name, rt::Status::Replace, rt::Action::ReadWrite, rt::Form::Formatted, 0};
  if (const int e = rs.units.open(unit, spec)) {
    rs.units.write_line(rs.iface.parsas.listing, "en ouvrant " + name);
    fatal_stop(rs, " erreur " + std::to_string(e) + " (" + rt::iostat_text(e) + ")");
  }
}

void collect(RunState& rs, const std::string& line) { rs.units.write_line(DRIVER_UNIT, line); }

// The statistics-system data step that copies a listing back (-L: the log, -C: the output).
void copy_back(RunState& rs, bool log) {
  // The generated data step reads each line as single bytes. The first is the carriage control,
  // where 12, the form feed, starts a new page; the other 80 or 132 are the text put back.
  const InterfaceState& st = rs.iface;
  const std::string width = st.ficsas.wide ? "133" : "81";
  if (log) {
    collect(rs, " * copie en retour de la log zevansas --> log;");
    collect(rs, " data _null_;file log;");
  } else {
    collect(rs, " * ****copie en retour de la sortie zevan->out;");
    collect(rs, " data _null_;file print;");
  }
  collect(rs, " length a1-a" + width + " 3;");
  collect(rs, " infile '" + stem(st) + (log ? ".LOG" : ".LST") + "' missover ;");
  collect(rs, " input (a1-a" + width + ") (ib1.) ;");
  collect(rs, " if a1=12 then put _page_ ;");
  collect(rs, " put (a2-a" + width + ") (ib1.) ;");
  // The closing run is left out of the log copy when integrated, and out of the output copy when
  // chained.
  if (log ? !st.ficsas.integrated : !st.ficsas.chained) collect(rs, " run;");
}

}  // namespace

namespace parser {

// Creates the step file, moves the waiting lines into it and adds the launch lines to the driver.
// It may run once per step: a second call is fatal, with a message that depends on whether PROC
// already named a program.
void member1(RunState& rs) {
  InterfaceState& st = rs.iface;
  FICSAS& f = st.ficsas;
  PaserState& ps = st.paser;
  if (ps.member1 > 0) {
    fatal_stop(rs, ps.program == std::string(8, ' ') ? "parametre   MEMBER1=   en double    )"
                                                     : "parametre MEMBER1 sur PROC ZVxxxxxxx");
  }
  ++ps.member1;
  if (f.step == 1) {
    rs.units.write_line(st.parsas.listing, "");
    const std::string driver = prefix(st) + (f.opt_I ? "$.SAS" : f.chained ? "$.ZVN" : "$.BAT");
    create(rs, DRIVER_UNIT, driver);
    rs.units.write_line(st.parsas.listing,
                        "appel de (w_)zevan prepare dans " + monitor_text::at_least(driver, 80));
    // The driver was created only to prove that its name can be written, and is removed at once.
    // The lines are collected in "$.NXT" instead, on the same unit, so this close must come before
    // that create. The final name is kept in f.driver.
    if (rs.units.close(DRIVER_UNIT, true) != 0 || rt::file_exists(driver)) {
      fatal_stop(rs, "impossible detruire: " + driver);
    }
    f.driver = monitor_text::at_least(driver, 80);
    create(rs, DRIVER_UNIT, prefix(st) + "$.NXT");
  }
  // In the driver, the log copy goes before the step's launch line and the output copy after it.
  if (f.opt_L) copy_back(rs, true);

  // The step file begins with the lines the step wrote before its program was known.
  const auto& d = f.digits;
  const std::string step_file =
      prefix(st) + std::to_string(d[0]) + std::to_string(d[1]) + std::to_string(d[2]) + ".zvn";
  // The unit stands after the last line written, so without the rewind nothing would be copied.
  rs.units.rewind(TEMP_UNIT);
  create(rs, STEP_UNIT, step_file);
  ps.step_unit = STEP_UNIT;
  for (std::string line; rs.units.read_line(TEMP_UNIT, line) == 0;) {
    rs.units.write_line(STEP_UNIT, line);
  }
  rs.units.close(TEMP_UNIT, true);

  // Launch lines.
  if (f.chained) {
    collect(rs, "$usr=");
    collect(rs, "$inc<" + step_file);
  } else {
    const std::string word = f.opt_I ? "x   " : f.opt_W ? "WIN " : "    ";
    std::string launcher(16, ' ');
    if (f.opt_F) {
      launcher = fit(f.opt_O && f.opt_Q ? " vorlinda -o -q "
                     : f.opt_Q          ? " vorlinda -q"
                     : f.opt_O          ? " vorlinda -o"
                                        : " vorlinda",
                     16);
    }
    const std::string exe_prefix = f.opt_9 ? "9_" : f.opt_W ? "W_" : "  ";
    const std::string exe = fit(f.opt_9 ? "ZVSZVN" : "ZEVAN", 8);
    // The listing is named only for S, P or C, the options whose driver lines below read that .LST
    // file back.
    const std::string listing = f.opt_S || f.opt_P || f.opt_C ? "-l=" + stem(st) + ".LST " : "";
    const std::string tail = f.opt_I ? " ;  " : "    ";
    collect(rs, " " + word + launcher + " " + exe_prefix + exe + " " + listing + step_file + tail);
  }
  if (f.opt_S) collect(rs, " dm fslist \"" + stem(st) + ".LST\";");
  if (f.opt_P) collect(rs, " dm 'prog;inc \"" + stem(st) + ".LST\" ';");
  if (f.opt_C) copy_back(rs, false);

  // The step file's first lines.
  const PASCOM& pc = st.pascom;
  // A blank program means that PROC did not name one; the name is then taken from the first stored
  // text.
  const std::string program =
      ps.program != std::string(8, ' ') ? ps.program : st.parsas.texts[0][0];
  rs.units.write_line(STEP_UNIT, "$run " + program);
  // Cuts the padding off by the stored length and puts back the quotes the user typed, so that
  // blanks counted inside them are kept.
  auto directory = [](const std::string& text, int length, bool quoted) {
    const std::string t = text.substr(0, static_cast<std::size_t>(length));
    return quoted ? "\"" + t + "\"" : t;
  };
  // The work directory is written only when one was given; the user directory is written in every
  // case.
  if (pc.work_length > 0) {
    rs.units.write_line(STEP_UNIT, "$wrk=" + directory(pc.work, pc.work_length, pc.work_quoted));
  }
  rs.units.write_line(STEP_UNIT, "$usr=" + directory(pc.user, pc.user_length, pc.user_quoted));
  if (!st.lexsas.echo) rs.units.write_line(STEP_UNIT, "$POF");
}

}  // namespace parser
