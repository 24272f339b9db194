#include "monitor/includes.h"

#include <string>

#include "monitor/monitor_text.h"
#include "state/run_state.h"

namespace {

constexpr int MAX_DEPTH = 9;
constexpr int FIRST_UNIT = 50;  // the include at depth d is read on unit 50 + d

// The listing when a program has it open, else the trace: includes are pushed while no
// listing is open, between steps and while a step's own lines are read.
int listing_or_trace(RunState& rs) {
  return rs.units.opened(rs.unites.IIMPR) ? rs.unites.IIMPR : rs.entmon.ITRACE;
}

// The file named by an include line: between double quotes when it begins with one,
// else up to its first blank.
std::string include_name(std::string_view field) {
  std::string arg = monitor_text::fit(field, 75);
  if (arg[0] == '"') {
    size_t close = arg.find('"', 1);
    if (close != std::string::npos) return arg.substr(1, close - 1);
    return std::string(monitor_text::trim_right(arg.substr(1)));
  }
  return arg.substr(0, arg.find(' '));
}

}  // namespace

void EMPINC(RunState& rs, std::string_view command, std::string_view name, int& unit,
            int& status) {
  std::string cmd = monitor_text::fit(command, 5);
  if (cmd[4] != '=' && cmd[4] != '<') {
    int out = listing_or_trace(rs);
    rs.units.write_line(out, "ERREUR: commande invalide: " + cmd);
    rs.units.write_line(out, "        formes possibles: $INC=... ou $INC<...");
    status = -1;
    return;
  }
  if (rs.entmon.NIVINC >= MAX_DEPTH) {
    rs.units.write_line(listing_or_trace(rs), "ERREUR: plus de 9 $INC= imbriques");
    status = -1;
    return;
  }
  ENTMON& e = rs.entmon;
  e.NIVINC += 1;
  e.PILINC[e.NIVINC - 1] = unit;
  unit = FIRST_UNIT + e.NIVINC;

  std::string file = include_name(name);
  if (rs.accent.LONUSR > 0) {
    file = rs.accent.REPUSR.substr(0, static_cast<size_t>(rs.accent.LONUSR)) + file;
  }
  int st = rs.units.open(unit, {file, rt::Status::Old, rt::Action::Read, rt::Form::Formatted, 0});
  if (st != 0) {
    rs.units.write_line(e.ITRACE, "zavovo89: ERREUR: ouverture fichier $INC=" + file);
    unit = e.PILINC[e.NIVINC - 1];  // the caller ends the run reading where it was
    e.NIVINC -= 1;
    status = -1;
    return;
  }
  rs.units.write_line(e.ITRACE,
                      "$INC<" + std::string(monitor_text::trim_right(monitor_text::fit(name, 75))));
  e.IUCOUR = unit;
}

void DEPINC(RunState& rs, int& unit) {
  ENTMON& e = rs.entmon;
  if (e.NIVINC < 1) {  // nothing pushed: stay on the unit being read
    unit = e.IUCOUR;
    return;
  }
  rs.units.close(e.IUCOUR);
  unit = e.PILINC[e.NIVINC - 1];
  e.NIVINC -= 1;
  e.IUCOUR = unit;
}
