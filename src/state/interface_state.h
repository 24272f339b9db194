#pragma once
// The statistics-system interface's run state: the front end's files and options (FICSAS),
// the sysin reader (LEXSAS), the parser's tables and the interface listing (PARSAS), the list
// tables and data-set references (DEBSAS) and the step tables read by the step procedures
// (TABPRC). It sits in the run state because the external-base readers below the interface
// write their messages on the interface listing and read the data-set slots.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "state/interface_bases.h"

// An 8-byte value of the parser's tables: a real, or up to 8 characters.
using Value8 = std::array<unsigned char, 8>;

// The value a parameter holds until a statement gives it: the bytes 128, 0, ... 0.
constexpr Value8 MISSING_VALUE = {128, 0, 0, 0, 0, 0, 0, 0};

inline Value8 real_value(double v) { return std::bit_cast<Value8>(v); }
inline double value_real(const Value8& v) { return std::bit_cast<double>(v); }
// Up to 8 characters, blank-padded.
inline Value8 text_value(std::string_view text) {
  Value8 v;
  v.fill(' ');
  std::memcpy(v.data(), text.data(), text.size() < 8 ? text.size() : 8);
  return v;
}

// Front end: files, option flags, step counter.
struct FICSAS {
  bool chained = false;                            // the driver is handed back to the monitor (-++)
  bool integrated = false;                         // -A
  std::string sysin = "?" + std::string(79, ' ');  // 80 characters
  int stem = 0;                               // characters of the sysin name before its extension
  std::string driver = std::string(80, ' ');  // driver file name, set by the parser
  int step = 0;                               // step counter
  std::array<int, 3> digits{};                // hundreds, tens, units of the step counter
  int step_unit = 9;                          // the step file
  int driver_unit = 7;                        // the collecting file "$.NXT"
  int sysin_unit = 71;                        // current sysin unit: 71-80, 0 for the console
  int depth = 0;                              // include depth, 1 for the main file alone
  bool console_sysin = false;                 // the main file is the console ("CON:")
  // Option flags of the command line.
  bool opt_I = false, opt_C = false, opt_F = false, opt_L = false, opt_O = false;
  bool opt_P = false, opt_Q = false, opt_S = false, opt_W = false, opt_9 = false;
  int status = 0;          // 1 once the sysin is exhausted or ENDSAS is read
  bool dict = false;       // DICT on the PROC statement
  bool wide = false;       // the step file asks for a wide listing
  int steps_left_out = 0;  // steps whose program's procedure this version lacks
  std::string platform = "PC  ";
  std::string MODLEC = "----";  // reading mode of the record reader
};

// Sysin reader.
struct LEXSAS {
  std::string line = std::string(80, ' ');  // current line
  int column = 999;                         // last column delivered; 80 or more: read a new line
  int lines = 0;                            // lines read from every file of the sysin
  bool end_of_input = false;                // the main file is exhausted
  bool pushed = false;                      // a character set aside after a "/"
  char pushed_char = ' ';
  // The last character delivered as its user typed it, before it was raised (a VAR list's
  // word names the column written as typed), and the one set aside.
  char typed = ' ', pushed_typed = ' ';
  bool echo = true;          // echo of the sysin lines (-N clears it)
  std::string pending_echo;  // echo line begun before its record is read
};

// Parser's tables and the interface listing.
struct PARSAS {
  static constexpr int SLOTS = 10, PARAMS = 20;
  int listing = 6;                         // interface listing unit: console, 46 under -L
  bool no_prompt = false;                  // -R: a fatal stop does not wait for RETURN
  std::string word = std::string(8, ' ');  // last keyword read
  char delim = ' ';                        // the character that ended it
  int number = 0;                          // number recorded by MOTEGA
  int slot = 0;                            // last statement slot taken
  std::array<std::string, 100> names;      // statement names, 8 characters
  double values[PARAMS][SLOTS];            // value (J, I): parameter J of slot I
  bool is_text[PARAMS][SLOTS];
  std::string texts[SLOTS][PARAMS];    // 8 characters
  int options[PARAMS][SLOTS];          // option word (J, I)
  std::array<int, 10> counts{};        // variables of each list
  std::array<int, 10> text_lengths{};  // length of the last text of each list
};

// List tables, data-set references and librefs.
struct DEBSAS {
  // A list holds at most what the step procedures accept; the index table holds ten such.
  static constexpr int LIST_MAX = 600;
  static constexpr int INDEX_MAX = 10 * LIST_MAX;
  int debug = 0;                                            // bit 0: traces (-T)
  std::array<int, 10> starts{};                             // index entries before each list
  int total = 0;                                            // index entries used in the step
  std::vector<int> index = std::vector<int>(INDEX_MAX, 0);  // dictionary positions, from 1
  std::array<std::string, 10> first_parts;                  // data-set slot librefs, 8 characters
  std::array<std::string, 10> members;                      // data-set slot members, 8 characters
  int librefs = 0;
  std::array<std::string, 10> libref_names;  // 8 characters
  std::array<std::string, 10> engines;       // 8 characters
  std::array<std::string, 10> paths;         // 64 characters
  int DSNCOU = 1;                            // current data-set slot
  // The files the program text has read (DATA=, DATACAH=) and written (OUT=) so far, by
  // their absolute names: an output to a one-table file must name none of them.
  std::vector<std::string> files_used;
};

// Step tables copied from the parser's tables for the step procedures, and what a procedure
// leaves for the import phase of the same step.
struct TABPRC {
  static constexpr int STATEMENTS = 20, PARAMS = 20, PROC_PARAMS = 12;
  std::array<Value8, PROC_PARAMS> proc{};  // MEMBER1 NI NI2 NIB NIT NIA NJ NJ2 PREFIX PRT LARG -
  Value8 values[STATEMENTS][PARAMS]{};     // (statement, parameter)
  int options[STATEMENTS][PARAMS]{};       // (statement, option word)
  std::array<int, STATEMENTS> kinds{};     // 2 PARAM, 3 GRAPHE, 4 REGRES, 5 AIDES
  int count = 0;                           // recorded statements
  int IDRANG = 0, NOMISS = 0;
  // REIFAC: row output code, column output code, NF, NI, NI2, NJ, NJ2.
  std::array<int, 7> REIFAC{};
  // The classification results a procedure asks the import phase for: the tree; NP
  // partitions; the class centres of NV variables (names: the step's VAR list), with a
  // weight and an inertia before the coordinates when centre_weights is 1.
  int tree_request = 0;
  int partition_request = 0, NP = 0;
  int centre_request = 0, NV = 0, centre_weights = 0;
  // Before each step procedure: nothing to import.
  void clear_import() {
    REIFAC = {};
    tree_request = partition_request = NP = 0;
    centre_request = NV = centre_weights = 0;
  }
};

// Title and directories of the generated steps.
struct PASCOM {
  std::string title = std::string(80, ' ');
  std::string prefix = std::string(80, ' ');  // directory prefix of the generated files
  int prefix_length = 0;
  std::string user = std::string(80, ' ');  // $usr= of the step files
  int user_length = 0;
  bool user_quoted = false;
  std::string work = std::string(80, ' ');  // $wrk= of the step files
  int work_length = 0;
  bool work_quoted = false;
  int card_unit = 44;  // the step's card file NNN.5
  // The step procedures' data units: inputs 1 to 4, then the others.
  std::array<int, 13> data_units{10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23};
};

// The parser's own state: per step, and the PROC that ended the previous step.
struct PaserState {
  bool proc_seen = false, run_seen = false, after_proc = false, proc_begun = false;
  bool proc_done = false;     // the PROC statement was read up to its ";"
  bool pending_proc = false;  // the PROC that ended the previous step belongs to this one
  bool datacah = false, varcah = false;
  int counter = 0;  // statements read since PROC
  std::string shorthand = std::string(8, ' ');
  std::string program = std::string(8, ' ');  // program named by the shorthand
  int member1 = 0;                            // MEMBER1 values read in the step
  int step_unit = 15;     // where the step's lines go: 15 until the step file is open
  std::string list_text;  // the last list statement's text
};

struct InterfaceState {
  InterfaceState() {
    clear_slots();
    debsas.first_parts.fill(std::string(8, ' '));
    debsas.members.fill(std::string(8, ' '));
    debsas.libref_names.fill(std::string(8, ' '));
    debsas.engines.fill(std::string(8, ' '));
    debsas.paths.fill(std::string(64, ' '));
  }
  FICSAS ficsas;
  LEXSAS lexsas;
  PARSAS parsas;
  DEBSAS debsas;
  TABPRC tabprc{};
  PASCOM pascom;
  PaserState paser;
  BASINT bases;  // the data sets the step reads, for the record reader

  // Statement slots back to their empty state: values missing, no texts, no options.
  void clear_slots() {
    const double missing = value_real(MISSING_VALUE);
    for (int j = 0; j < PARSAS::PARAMS; ++j)
      for (int i = 0; i < PARSAS::SLOTS; ++i) {
        parsas.values[j][i] = missing;
        parsas.is_text[j][i] = false;
        parsas.options[j][i] = 0;
        parsas.texts[i][j] = std::string(8, ' ');
      }
    parsas.names.fill(std::string(8, ' '));
  }
};
