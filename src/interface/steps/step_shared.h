#pragma once
// What the step procedures of programs that read text records share: the formatted input
// files (factor files, hierarchies, identifier files; input k is directory + NNN.Lk, opened
// formatted and sequential on a step data unit, and named on the step file with one blank
// after it), the checks that stop at once, the procedures' own two-line notes, and the
// clear-name lengths of the VARCLAIR list.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "interface/interface.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "opener/monitor_text.h"
#include "runtime/units.h"
#include "state/interface_messages.h"

// Opens input k of the step on unit and writes its "$F1k=NNN.Lk " line. A file that cannot
// be opened ends the interface run with its name.
inline void open_step_text(RunState& rs, int unit, int k) {
  rt::OpenSpec spec;
  spec.file = step_input_file(rs, k);
  spec.status = rt::Status::Unknown;
  spec.action = rt::Action::ReadWrite;
  spec.form = rt::Form::Formatted;
  const int status = rs.units.open(unit, spec);
  if (status != 0) {
    fatal_stop(rs, " ouverture impossible de " + spec.file + ": " + rt::iostat_text(status));
  }
  const std::string n = std::to_string(k);
  rs.units.write_line(rs.iface.ficsas.step_unit,
                      "$F1" + n + "=" + step_digits_text(rs) + ".L" + n + " ");
}

// A card of the format (A80): the text on 80 columns.
inline void card_text80(RunState& rs, const std::string& text) {
  card_text(rs, monitor_text::at_least(text, 80).substr(0, 80));
}

// VERFZV, then VERINS and VERFIN, each of the last two stopping the run when it fails.
inline void step_checks(RunState& rs, const StepPermissions& allowed) {
  TABPRC& t = rs.iface.tabprc;
  VERFZV(rs, t.proc, 12, allowed.params);
  if (VERINS(rs, t.kinds, t.count, allowed.statements, 5) != 0) step_stop(rs);
  if (VERFIN(rs, allowed) != 0) step_stop(rs);
}

// A note of the procedure's own on two lines (the second begins with 7 blanks), then the
// stop.
[[noreturn]] inline void two_line_note(RunState& rs, const std::string& first,
                                       const std::string& second) {
  ECRMES(rs, first, 90);
  ECRMES(rs, std::string(7, ' ') + second, 90);
  step_stop(rs);
}

// The identifier kind: 0 without IDEN, else the type of its variable.
inline int identifier_kind(RunState& rs) {
  int type = 0, length = 0;
  std::string name;
  if (NBVLIS(rs, IDEN_LIST) > 0) NAMES(rs, IDEN_LIST, 1, name, type, length);
  return type;
}

// The characters of clear name the VARCLAIR variables give: their lengths added (each into
// the integer view) until the sum exceeds `over`, then at most `most`. The list keeps the
// variables taken; a numeric one among them stops the run with note 45.
inline int clear_name_chars(RunState& rs, WorkView& ints, int over, int most) {
  const int n = NBVLIS(rs, VARCLAIR_LIST);
  int chars = 0, taken = 0;
  bool numeric = false;
  for (int j = 1; j <= n; ++j) {
    std::string name;
    int type = 0, length = 0;
    NAMES(rs, VARCLAIR_LIST, j, name, type, length);
    length = std::abs(length);
    ints.set_int4(j, length);
    if (type != 2) numeric = true;
    chars += length;
    taken = j;
    if (chars > over) break;
  }
  rs.iface.parsas.counts[6] = taken;
  if (numeric) {
    int level = 2;
    ERRPRC(rs, Note::VARCLAIR_NUMERIC, level);
  }
  return std::min(chars, most);
}
