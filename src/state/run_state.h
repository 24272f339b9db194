#pragma once
// The run state: the shared blocks of the monitor, gathered in one object that the main
// routine creates and passes by reference, with the table of open units.
// Layers above the monitor keep their run-wide state behind `readers` (created on first use)
// and register resets in `on_program_start`, which the launcher calls before every program
// run, a re-run included.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "state/external_kinds.h"
#include "state/external_readers.h"
#include "state/step_table.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace cards {
struct ReaderState;
}  // namespace cards
struct ExchangeState;  // the external-base readers' streams and column table

// Run-wide settings read by most routines.
struct UNITES {
  int IENTR = 45;       // card-input unit
  int IIMPR = 46;       // listing unit
  int LARGIM = 80;      // printer width, 80 or 132
  double ECHELL = 0.6;  // plot scale factor
  char CSAUT = '\f';    // page-eject character
  char CSEPAR = '/';    // directory separator
  int LONLIG = 0;       // $LAR= line width (0: none given)
  int MAJMIN = -32;     // upper minus lower case code difference
  // The code of the listing: that of the first card line read beyond ASCII (ASCII until one
  // is), as the listing echoes the cards.
  rt::TextCode CODE = rt::TextCode::Ascii;
};

// "." and 7 blanks: no $MEM value given.
inline const std::string MEM_NONE = ".       ";

// The monitor's run state: program, $MEM texts, protocol name, dialogue switch.
struct ETAMON {
  std::string NOMPRG = ".     ";              // 6 characters: program of the current step
  std::string MEMTXT = MEM_NONE;              // 8 characters: $MEM value in force
  std::string MEMSUI = MEM_NONE;              // 8 characters: $MEM given while a program ran
  std::string FICNOM = std::string(75, ' ');  // current argument, then the protocol name
  bool FICDON = false;                        // a protocol file name is known
  bool DIASUP = false;                        // no keyboard dialogue (-R)
};

// The monitor's input and trace state.
struct ENTMON {
  int ITRACE = 6;               // trace unit of the commands, step monitor and library
  int IUCOUR = 61;              // unit of the current protocol input
  int NIVINC = 0;               // include depth 0..9
  std::array<int, 9> PILINC{};  // saved input units of the include nesting
  bool GARTRA = false;          // keep scratch and in-line work files (-K)
  bool ECHCOM = true;           // echo monitor commands and step lines ($PON/$POF)
  bool ENCOUR = false;          // a program is running
  bool PREAPP = false;          // step start: the step monitor reads the step's lines
  int run_log = 6;              // the main routine's own output: console, or 42 after -L
};

// Accent conversion: mode, its two tables, and the $USR= / $WRK= directories.
struct ACCENT {
  int LONUSR = 0;                                   // length of REPUSR (0: none)
  int LONWRK = 0;                                   // length of REPWRK (0: none)
  int MODACC = 0;                                   // 0 none, 1 dos to windows, 2 windows to dos
  std::array<unsigned char, 256> TABI2A{};          // mode 1 table (also raises a-z)
  std::array<unsigned char, 256> TABA2I{};          // mode 2 table (also raises a-z)
  std::string REPUSR = "." + std::string(74, ' ');  // 75 characters
  std::string REPWRK = "." + std::string(74, ' ');  // 75 characters
};

// The 80-column line shared by the main routine and the step monitor.
struct LIGMON {
  std::string line = std::string(80, ' ');  // always 80 characters
  int unit = 61;                            // the unit the line was read from
};

// Start date and time of the running program.
struct DATHEU {
  int day = 0, month = 0, year = 0;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Records already read on each unit by the binary table path; cleared before every run.
struct NENREG {
  std::array<long, 100> count{};
  void clear() { count.fill(0); }
};

// External-base reading state; element k of the per-unit arrays belongs to unit 11 + k.
struct EXTUNI {
  BaseKind EXTTYP = BaseKind::None;  // the base of the list card read
  int EXTCOU = 0;                // current external unit (11-14)
  std::array<long, 4> LONOBS{};  // observation length of a transport member
  bool VERBON = false;           // the $VON / $VOF switch
  std::array<bool, 4> VERBEU{};  // VERBON as it stood at the unit's $F line
  // Transport member to read on the unit; "*" and blanks: the first one.
  std::array<std::string, 4> TABNOM{"*       ", "*       ", "*       ", "*       "};
  std::array<long, 4> POSOCT{};          // last byte read in the unit's file
  std::array<std::string, 4> FICEXT{};   // file name of the base on the unit
  std::array<int, 4> dictionary_read{};  // dictionary reader calls for the unit in this step
  // The rows (NI) that the running program's parameter card announces, 0 when it gives none:
  // a tab-text table is read no further for its decisions than the rows the program reads.
  long announced_rows = 0;
};

// Per-unit dictionary counts of the external bases.
struct EXTDIC {
  std::array<int, 4> NVADIC{};  // entries of the base on the unit
  std::array<int, 4> BASDIC{};  // entries before the unit's first one
  int NTODIC = 0;               // entries used in the step
};

// The print switch of the discriminant programs' assignment listings: false when the
// program's IMPI is 2 (the base individuals' lines are left out). Set by each of those
// programs from its card; it keeps its value from one program run to the next.
struct DiscriminantPrint {
  bool IMPIND = true;
};

// The random generator of the classification simulations: the three 12-bit limbs of a
// 36-bit number, equal to the multiplier when the process starts. Each step that draws goes
// on from where the previous one stopped.
struct SimulationDraws {
  std::array<int, 3> S{3823, 4006, 2903};
};

// How the running program and the run as a whole end. The launcher clears the first two
// before every program run; the main routine turns `run_failed` into exit status 1.
struct ProgramEnd {
  bool normal = false;      // FINNOR wrote the normal end of the current program run
  bool lost_write = false;  // a write, flush or close of the current program run failed
  bool run_failed = false;  // some program of the run ended on an error
  std::string lost_file;    // the first file of the program run whose writes were lost
  // The notes on the rows of a table the step's program gave on the console: a program run
  // again with more memory reads its tables again, and says each note once.
  std::vector<std::string> console_notes;
  // The steps that ended on an error, in order: the program's name and its step's number
  // in the run (0: a step refused before it ran, as the front end refuses one).
  std::vector<std::pair<std::string, int>> failed_steps;
  // The outputs that a program of the run opened and then ended on an error, so that they
  // kept what they held (an empty file where there was none): not that program's results,
  // which an export must not pass off as such. A later program that writes one in full
  // takes it off.
  std::vector<std::string> failed_outputs;

  // A write that did not reach its file: the program and the run end on an error.
  void write_lost(const std::string& file) {
    if (!lost_write) lost_file = file;
    lost_write = run_failed = true;
  }
};

// The external-base dictionary of a step, shared by every unit: the base on unit 10 + k
// holds entries BASDIC[k-1] + 1 to BASDIC[k-1] + NVADIC[k-1] (index 0 is entry 1).
struct DICEXT {
  static constexpr int MAXDIC = 4000;  // entries of a step
  std::vector<std::string> NOMDIC = std::vector<std::string>(MAXDIC, std::string(8, ' '));
  std::vector<char> TYPDIC = std::vector<char>(MAXDIC, ' ');      // N, A, or the reader's letter
  std::vector<int16_t> LONDIC = std::vector<int16_t>(MAXDIC, 0);  // bytes; < 0 for characters
  std::vector<int16_t> POSDIC = std::vector<int16_t>(MAXDIC, 0);  // first byte, from 1
  // The whole name of an entry whose NOMDIC is cut (a tab text's name of more than eight
  // bytes), else empty.
  std::vector<std::string> WHOLE = std::vector<std::string>(MAXDIC);
  // Per unit 11 to 14, the words of its last list card as written, from its identifier on, in
  // the order of the list's four-byte words: a word is matched whole before it is cut.
  std::array<std::vector<std::string>, 4> LISWORDS;
  // The same words as their user typed them, before the card reader raised their letters.
  std::array<std::vector<std::string>, 4> LISTYPED;
};

struct RunState;
// The step monitor (monitor/ruvoru.h), which serves the unit opener's requests.
int RUVORU(RunState& rs, int& unit, std::string_view command);

// The statistics-system interface's state (state/interface_state.h), held apart so that a
// change to it rebuilds only the code that reads it.
struct InterfaceState;
InterfaceState* new_interface_state();
void delete_interface_state(InterfaceState* state);

struct RunState {
  explicit RunState(rt::UnitTable& unit_table)
      : units(unit_table),
        iface_held(new_interface_state(), &delete_interface_state),
        iface(*iface_held) {}

  rt::UnitTable& units;
  UNITES unites;
  ETAMON etamon;
  ENTMON entmon;
  ACCENT accent;
  LIGMON ligmon;
  DATHEU datheu;
  NENREG nenreg;
  EXTUNI extuni;
  EXTDIC extdic;
  DICEXT dicext;
  ExternalReaders external;  // the external-base readers, handed in by the executable
  StepTable ruvoru;          // the step monitor's unit table and reading state
  DiscriminantPrint discriminant;
  SimulationDraws simulation_draws;
  ProgramEnd program_end;
  std::unique_ptr<InterfaceState, void (*)(InterfaceState*)> iface_held;
  InterfaceState& iface;  // the statistics-system interface

  std::shared_ptr<cards::ReaderState> readers;
  std::shared_ptr<ExchangeState> exchange;
  std::vector<std::function<void(RunState&)>> on_program_start;
  // The step monitor that the unit opener (DEFUNI) hands its open and check requests to: the
  // opener sits below the card and work-file readers, the monitor above them.
  int (*step_monitor)(RunState& rs, int& unit, std::string_view command) = &RUVORU;
};
