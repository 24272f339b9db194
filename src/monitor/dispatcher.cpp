#include "monitor/dispatcher.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "opener/defuni.h"
#include "opener/monitor_text.h"
#include "runtime/stop.h"
#include "state/run_state.h"
#include "monitor/ruvoru.h"
#include "runtime/format.h"

namespace {

constexpr int DEFAULT_MEMOIR = 20000;

bool is_system_program(std::string_view name) {
  return std::any_of(PROGRAM_NAMES.begin(), PROGRAM_NAMES.end(),
                     [&](const ProgramName& p) { return name == p.name; });
}

// The main routine that the build holds under that name, or nullptr.
ProgramMain find_main(const ProgramTable& programs, std::string_view name) {
  for (const ProgramEntry& e : programs) {
    if (monitor_text::fit(e.name, 6) == name) return e.main;
  }
  return nullptr;
}

// After an unknown name, the names that a $RUN line may give, in alphabetical order.
void write_known_programs(RunState& rs) {
  std::vector<std::string> names;
  for (const ProgramName& p : PROGRAM_NAMES) names.emplace_back(p.name);
  std::sort(names.begin(), names.end());
  rs.units.write_line(rt::CONSOLE_UNIT, "programmes connus:");
  std::string line;
  for (const std::string& n : names) {
    line += " " + n;
    if (line.size() + 7 > 80) {
      rs.units.write_line(rt::CONSOLE_UNIT, line);
      line.clear();
    }
  }
  if (!line.empty()) rs.units.write_line(rt::CONSOLE_UNIT, line);
}

// Every program run starts from cleared record counters and the upper layers' resets.
void prepare_run(RunState& rs) {
  rs.nenreg.clear();
  rs.program_end.normal = false;
  rs.program_end.lost_write = false;
  rs.program_end.lost_file.clear();
  rs.units.clear_losses();
  for (const auto& start : rs.on_program_start) start(rs);
}

// The listing when it is open; before the program opened it, the console.
int listing_unit(RunState& rs) {
  return rs.units.opened(rs.unites.IIMPR) ? rs.unites.IIMPR : rt::CONSOLE_UNIT;
}

}  // namespace

void APPPRG(RunState& rs, const ProgramTable& programs, std::string_view name_in, int& status) {
  std::string name = monitor_text::fit(name_in, 6);
  ProgramMain main = nullptr;
  for (const ProgramName& p : PROGRAM_NAMES) {
    if (name == p.name) {
      main = find_main(programs, name);
      break;
    }
  }
  // Programs outside the system's table are the test harness's own.
  if (main == nullptr && !is_system_program(name)) main = find_main(programs, name);
  if (main == nullptr) {
    rs.units.write_line(rt::CONSOLE_UNIT, "$run demande un programme inconnu: " + name);
    write_known_programs(rs);
    status = -1;
    return;
  }
  if (name == "VEDUZI") rs.units.write_line(rt::CONSOLE_UNIT, "Appel de veduzi");
  ALLOC3(rs, status, main);
}

void ALLOC3(RunState& rs, int& status, ProgramMain program) {
  rs.entmon.ENCOUR = true;
  rs.program_end.console_notes.clear();
  int requested = DEFAULT_MEMOIR;
  if (rs.etamon.MEMTXT != MEM_NONE && !monitor_text::read_int_field(rs.etamon.MEMTXT, requested)) {
    // A $MEM value that is not a number gives no size: the step is refused.
    rs.units.write_line(rt::CONSOLE_UNIT, "ERREUR: $MEM= n'est pas un nombre: " + rs.etamon.MEMTXT);
    status = 1;
    rs.entmon.ENCOUR = false;
    return;
  }
  int MEMOIR = requested;
  int given = requested;
  int previous = requested;
  status = 0;

  prepare_run(rs);
  bool failed = ALLRUN(rs, program, 4, MEMOIR, status) == 1;
  bool rerun = false;
  while (!failed && MEMOIR != given) {
    if (rerun) {
      if (MEMOIR < given) {
        rs.units.write_line(rt::CONSOLE_UNIT, "ALLOC3: memoir corrige a la baisse ??");
        failed = true;
        break;
      }
      rs.units.write_line(rt::CONSOLE_UNIT, "ALLOC 3 detecte besoin nouvel essai!");
    }
    // A re-run with the size the program asked for: its card input and listing start again.
    // The line that says so follows what the first run printed, which the listing keeps
    // until the re-run prints: a stop in between leaves both, never a listing emptied.
    previous = MEMOIR;
    const int trace = rs.entmon.ITRACE;
    if (rs.unites.IENTR != trace) rs.units.rewind(rs.unites.IENTR);
    std::string line = rt::free_line({"NOUVELLE EXECUTION AVEC MEMOIR=", MEMOIR});
    rs.units.write_line(rs.unites.IIMPR, "");
    rs.units.write_line(rs.unites.IIMPR, line);
    if (rs.unites.IIMPR != trace) rs.units.rewind(rs.unites.IIMPR);
    if (trace != rs.unites.IIMPR) {
      rs.units.write_line(trace, line);
      rs.units.write_line(trace, "");
    }
    int none = 0;
    RUVORU(rs, none, "RST");
    prepare_run(rs);
    given = MEMOIR;
    rerun = true;
    failed = ALLRUN(rs, program, 4, MEMOIR, status) == 1;
  }
  // The one place that sees how the program's last run ended: without its normal end
  // (a card error, an error end, a failed open) or with a write lost, the run is failed.
  if (!failed && (!rs.program_end.normal || rs.program_end.lost_write)) {
    rs.program_end.run_failed = true;
  }
  if (failed) {
    int out = listing_unit(rs);
    rs.units.write_line(out, "");
    rs.units.write_line(
        out, " VOUS AVEZ DEMANDE UNE PLACE MEMOIRE :" + monitor_text::int_field(previous, 8));
    rs.units.write_line(
        out, " LA PLACE MEMOIRE DISPONIBLE EST :    " + monitor_text::int_field(MEMOIR, 8));
    rs.units.write_line(out, " LE PROGRAMME EST ARRETE PAR MANQUE DE PLACE MEMOIRE");
    // A memory shortfall ends the program, as any fault it meets: the next step runs.
    rs.program_end.run_failed = true;
    // A program that never opened a file (its first array could not be had) leaves the
    // step monitor's table as the previous step left it: closing through it would warn of
    // that step's files. Its step's lines are read all the same, as its first open would
    // have read them: the lines after them ($MEM, $INC, the next $RUN) are the monitor's.
    if (rs.entmon.PREAPP) {
      try {
        int none = 0;
        RUVORU(rs, none, "LIN");
      } catch (const std::bad_alloc&) {
        // Not even the lines can be read: what is left of them, before the $RUN or $END
        // that ends them, is passed over.
        rs.entmon.PREAPP = false;
        if (rs.ligmon.line.empty()) {
          rs.units.write_line(rt::CONSOLE_UNIT,
                              " MEMOIRE INSUFFISANTE POUR LIRE LES LIGNES DE L'ETAPE: ELLES SONT "
                              "PASSEES JUSQU'AU $RUN OU $END SUIVANT");
        }
      }
      rs.entmon.ENCOUR = false;
      return;
    }
    int unit = rs.unites.IENTR;
    int error = 0;
    DEFUNI(rs, "ENTR", "FERM", unit, 1, error);
    if (error == 0) {
      unit = rs.unites.IIMPR;
      DEFUNI(rs, "IMPR", "FERM", unit, 1, error);
    }
  }
  rs.entmon.ENCOUR = false;
}

int ALLRUN(RunState& rs, ProgramMain program, int /*word_size*/, int& MEMOIR, int& status) {
  // The program keeps its tables in containers of its own; the array is obtained all the
  // same, so that a size the machine cannot give is refused as it always was.
  size_t words = static_cast<size_t>(std::max(MEMOIR, 0));
  errno = 0;
  std::unique_ptr<int32_t[]> array(new (std::nothrow) int32_t[std::max<size_t>(words, 1)]);
  if (!array) {
    int code = errno != 0 ? errno : ENOMEM;
    rs.units.write_line(rt::CONSOLE_UNIT,
                        rt::free_line({"impossible allouer ", static_cast<long long>(words),
                                       "mots, erreur", code}));
    MEMOIR = 0;
    return 1;
  }
  try {
    program(rs, MEMOIR, status);
  } catch (const StepRefused&) {
    // The step monitor wrote why; the step ends on an error and the next one runs.
    rs.program_end.run_failed = true;
  } catch (const rt::ProgramStop&) {
    // A reader refused the program's data and said why: the same.
    rs.program_end.run_failed = true;
  } catch (const rt::FieldOverflow& e) {
    // A value too wide for its field in a file: the program ends before the file holds
    // asterisks in its place, and the user can rescale.
    int out = listing_unit(rs);
    rs.units.write_line(out, "");
    rs.units.write_line(out, rt::field_overflow_value_line(e));
    rs.units.write_line(out, rt::field_overflow_place_line(e));
    rs.units.write_line(out, rt::field_overflow_advice_line(e));
    rs.units.write_line(out, " ARRET DU PROGRAMME");
    if (out != rt::CONSOLE_UNIT) {
      rs.units.write_line(rt::CONSOLE_UNIT, rt::field_overflow_console_line(e));
    }
    rs.program_end.run_failed = true;
  } catch (const std::bad_alloc&) {
    // A table the machine could not give: the program ends on an error, saying so.
    int out = listing_unit(rs);
    rs.units.write_line(out, "");
    rs.units.write_line(out, " LE PROGRAMME EST ARRETE PAR MANQUE DE MEMOIRE DE LA MACHINE");
    if (out != rt::CONSOLE_UNIT) {
      rs.units.write_line(rt::CONSOLE_UNIT, "ERREUR: memoire insuffisante, " + rs.etamon.NOMPRG);
    }
    rs.program_end.run_failed = true;
  }
  return 0;
}
