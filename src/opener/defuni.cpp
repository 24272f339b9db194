/*
 * Turns a kind of file and an ordinal into a logical unit, has the step monitor connect it, and
 * releases it again on closing. DEFUNI finds the kind in one table and reports the outcome through
 * its error argument. A close that returns a non-zero status goes through write_failure, which
 * writes the trace lines and hands the file name to the program's end. For kinds other than
 * scratch, the trace unit is left open, since the monitor still writes to it.
 */
#include "opener/defuni.h"

#include <array>
#include <string>

#include "opener/monitor_text.h"
#include "state/run_state.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace {

// A kind of file: its base unit, whether the ordinal counts, and the step monitor's open code.
struct UnitKind {
  const char* name;
  int base;
  bool ordinal;
  const char* open_code;
};

// Searched in this order.
constexpr std::array<UnitKind, 7> kKinds = {{
    {"TRAV", 16, true, "SCR"},
    {"LECT", 11, true, "OLD"},
    {"ECRI", 21, true, "UNK"},
    {"ENTR", 45, false, "OLD"},
    {"IMPR", 46, false, "UNK"},
    {"LBIN", 11, true, "OBI"},
    {"EBIN", 21, true, "NBI"},
}};

constexpr const char* kProgramError = "ARRET DU PROGRAMME - ERREUR-PROGRAMME NUMERO";

// The program-error line of a kind or an action that no caller should pass.
void program_error(RunState& rs, int code) {
  rs.units.write_line(rs.unites.IIMPR, std::string(1, rs.unites.CSAUT) + kProgramError +
                                           monitor_text::right_aligned(code, 3));
}

}  // namespace

void write_failure(RunState& rs, const std::string& name, int unit, int status) {
  const auto trace = [&](std::initializer_list<rt::OutItem> items) {
    rt::write_free(rs.units, rs.entmon.ITRACE, items);
  };
  trace({"ERREUR en ecriture de fichier"});
  trace({"fichier: ", std::string(monitor_text::trim_right(name))});
  trace({"en accedant au fichier numero logique: ", unit});
  trace({"code d'erreur systeme: ", status, rt::iostat_text(status)});
  rs.program_end.write_lost(name);
}

int DEFUNI(RunState& rs, std::string_view kind, std::string_view action, int& unit, int ordinal,
           int& error) {
  error = 0;
  const UnitKind* found = nullptr;
  for (const UnitKind& k : kKinds) {
    // Four characters decide, so a longer kind such as "TRAVAIL" still selects TRAV.
    if (kind.substr(0, 4) == k.name) {
      found = &k;
      break;
    }
  }
  std::string_view act = action.substr(0, 4);
  if (found == nullptr || (act != "OUVE" && act != "FERM")) {
    program_error(rs, 1);
    error = -1;
    return 0;
  }
  const std::string name = found->name;

  if (act == "OUVE") {
    // The ordinal counts from 1: LECT with ordinal 2 gives 11 + 2 - 1 = 12, while ENTR and IMPR
    // keep their base.
    unit = found->ordinal ? found->base + ordinal - 1 : found->base;
    // The tests below read unit as the monitor leaves it: a negative number is a failure for
    // scratch, -1 for the other kinds.
    rs.step_monitor(rs, unit, found->open_code);
    if (name == "TRAV") {
      if (unit < 0) {
        error = -1;
      } else {
        rs.units.rewind(unit);
      }
    } else if (unit == -1) {
      error = -1;
      rt::write_free(rs.units, rs.entmon.ITRACE, {"**defuni return en erreur, fin de travail"});
    }
    return 0;
  }

  // FERM
  if (name == "IMPR") {
    int ignored = 0;
    rs.step_monitor(rs, ignored, "CHK");
  }
  int status = 0;
  // The name is taken before the unit is closed, because the failure report needs it afterwards.
  const std::string file = rs.units.name(unit);
  if (name == "TRAV") {
    rs.units.rewind(unit);
    status = rs.units.discard(unit);  // a scratch file the run made goes, -K or not
  } else if (name == "ENTR") {
    if (unit != rs.entmon.ITRACE) status = rs.units.close(unit, false);
  } else if (name == "IMPR") {
    // The listing may share the console or the trace unit, which must outlive this close.
    if (unit != 0 && unit != rt::CONSOLE_UNIT && unit != rs.entmon.ITRACE) {
      status = rs.units.close(unit, false);
    }
  } else if (unit != rs.entmon.ITRACE) {
    rs.units.rewind(unit);
    status = rs.units.close(unit, false);
  }
  if (status != 0) {
    // What the program wrote did not all reach the file: it ends on an error.
    rt::write_free(rs.units, rt::CONSOLE_UNIT,
                   {"Defuni, ERREUR ", status, " en fermant le fichier ", unit});
    write_failure(rs, file, unit, status);
    error = -1;
    return 0;
  }
  // A step entry holding the negated unit is released: closing unit 12 sets an entry of -12 to 0.
  for (StepEntry& entry : rs.ruvoru.entries) {
    if (entry.unit == -unit && unit != 0) entry.unit = 0;
  }
  return 0;
}
