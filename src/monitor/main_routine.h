#pragma once
// The system's entry: configuration, banner, command-line options, the protocol file, and
// the protocol loop that carries out monitor lines and runs the $RUN steps.
#include <functional>
#include <string>
#include <vector>

#include "state/external_readers.h"
#include "state/program.h"

struct RunState;
struct ACCENT;
struct DATHEU;
namespace rt {
class UnitTable;
struct DateTime;
}  // namespace rt

// The statistics-system front end, handed in by the executable: it reads the arguments
// after `position` (1-based, the "-+" argument) as its own options and returns in name (75
// characters) the driver protocol to run, with its length; length 0 when there is none.
using InterfaceFrontEnd =
    std::function<void(RunState& rs, const std::vector<std::string>& args, std::string& name,
                       int& length, bool chain, int position)>;

// The package's banner line.
extern const char* const PACKAGE_BANNER;

// What the executable hands to the monitor.
struct MonitorSetup {
  ProgramTable programs;      // the programs this build holds
  InterfaceFrontEnd W_VURED;  // empty while the interface is not built: length 0
  ExternalReaders external;   // the external-base readers of the list cards
};

// Runs the system with the arguments after the program's own name, on the given units
// (the console and keyboard of `units` are units 6 and 5). Returns the exit status:
// 0 for a normal end, 1 for an end on an error or a fatal stop.
int zevan_main(rt::UnitTable& units, const std::vector<std::string>& args,
               const MonitorSetup& setup);

// The same on the process's standard output and input.
int zevan_main(const std::vector<std::string>& args, const MonitorSetup& setup);

// The two accent tables: a to z raised, and the ten accented letters carried from their DOS
// code to their Windows code (TABI2A) and back (TABA2I).
void build_accent_tables(ACCENT& accent);

// Hundredths of a second from a program's start to `end`, across midnight and month ends.
long elapsed_hundredths(const DATHEU& start, const rt::DateTime& end);
