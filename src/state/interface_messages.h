#pragma once
// The two message routines of the statistics-system interface: every message of the front
// end, the sysin reader, the parser and the interface's readers goes through them to the
// interface listing. They sit in the run state so that the external-base readers, below the
// interface, stop through the same fatal path.
#include <algorithm>
#include <string>
#include <string_view>

#include "runtime/stop.h"
#include "runtime/units.h"
#include "state/interface_state.h"
#include "state/run_state.h"

// ECHERR: the sysin error pointer. The current line, when it was not echoed, then a "!"
// under the last character delivered.
inline void ECHERR(RunState& rs) {
  const LEXSAS& lx = rs.iface.lexsas;
  const int unit = rs.iface.parsas.listing;
  if (!lx.echo) {
    std::string number = std::to_string(lx.lines);
    if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
    std::string line = lx.line.substr(0, std::min<std::size_t>(lx.line.size(), 80));
    line.resize(80, ' ');
    rs.units.write_line(unit, number + "? " + line);
  }
  const int column = lx.column < 0 ? 0 : lx.column;
  rs.units.write_line(unit, " " + std::string(static_cast<std::size_t>(column + 5), ' ') + "!");
}

// ECRMES: writes the first n characters of text (at most 90) as lines of 5 blanks and at
// most 70 characters.
inline void ECRMES(RunState& rs, std::string_view text, int n) {
  std::string t(text.substr(
      0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::clamp(n, 0, 90)))));
  t.resize(static_cast<std::size_t>(std::clamp(n, 0, 90)), ' ');
  const int unit = rs.iface.parsas.listing;
  rs.units.write_line(unit, "     " + t.substr(0, std::min<std::size_t>(t.size(), 70)));
  if (t.size() > 70) rs.units.write_line(unit, "     " + t.substr(70));
}

// ARRMES: writes the first n characters of text (at most 100) without their trailing blanks;
// with stop not 0, ends the process: the abnormal-end line, the RETURN prompt unless nobody
// is to answer, exit status 1.

inline void ARRMES(RunState& rs, std::string_view text, int n, int stop) {
  std::string t(text.substr(
      0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::clamp(n, 0, 100)))));
  std::size_t last = t.find_last_not_of(' ');
  t.resize(last == std::string::npos ? 1 : last + 1, ' ');
  const int unit = rs.iface.parsas.listing;
  rs.units.write_line(unit, "     " + t.substr(0, std::min<std::size_t>(t.size(), 70)));
  if (t.size() > 70) rs.units.write_line(unit, "     " + t.substr(70));
  if (stop == 0) return;
  rs.units.write_line(unit, " ARRET ANORMAL DANS LA PREPARATION DUDIDAVE");
  // -R of the interface or of the monitor: nobody is there to answer.
  if (!rs.iface.parsas.no_prompt && !rs.etamon.DIASUP) {
    rs.units.write_line(rt::CONSOLE_UNIT, "frappez  <RETURN> pour terminer DUDIDAVE");
    rs.units.flush(rt::CONSOLE_UNIT);
    std::string answer;
    rs.units.read_line(rt::KEYBOARD_UNIT, answer);  // an ended keyboard answers at once
  }
  if (unit != rt::CONSOLE_UNIT) rs.units.close(unit);
  throw rt::ProcessStop{1};
}

// The fatal path for a message written whole (at most 100 characters).
[[noreturn]] inline void fatal_stop(RunState& rs, std::string_view text) {
  ARRMES(rs, text, static_cast<int>(std::min<std::size_t>(text.size(), 100)), 1);
  throw rt::ProcessStop{1};  // ARRMES with the stop flag does not return
}
