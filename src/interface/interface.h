#pragma once
// The statistics-system interface: the front end that turns a statistics-system program
// into protocol steps, the sysin stream reader, the parser's tables and the list reader.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "interface/work_area.h"
#include "state/interface_messages.h"
#include "state/interface_state.h"
#include "state/run_state.h"

// W_VURED: the front end. Reads the command-line arguments after `position` (1-based: the
// "-+" argument); returns the driver protocol's name in name (75 characters) with length 75
// when chained, length 0 after the help; otherwise stops the process.
void W_VURED(RunState& rs, const std::vector<std::string>& args, std::string& name, int& length,
             bool chained, int position);

// The hundreds, tens and units of a step number, which name the step's files.
std::array<int, 3> step_digits(int step);

// INIFVS: the start of a procedure step: the banner on the first step, the tables emptied.
void INIFVS(RunState& rs, int& status);

// The step phases of the front end's loop. SASAVA and SASAPR share the work area of NMAX
// 8-byte elements and the names array of NMAX names.
void PASER(RunState& rs, int& status);
void SASAVA(RunState& rs, WorkArea& area, int nmax, int& iapres, int& idv1, int& idv2, int& idv3,
            std::vector<std::string>& names);
void SASAPR(RunState& rs, WorkArea& area, int nmax, int iapres, int idv1, int idv2, int idv3);
// The import statements of factor tables (mode 1, or 2 for the sub-table analysis), from
// the step procedure's REIFAC.
void SASFAC(RunState& rs, int mode);
// Output table k of nvar values (names from _INER on), rows long.
void SASTAB(RunState& rs, int rows, int nvar, int k, const std::vector<std::string>& values);
// NOMLIB: the LIBNAME entry (0: none) and the lib.member text (17 characters) of output
// data set k (data-set slot 4 + k).
void NOMLIB(const RunState& rs, int k, int& ilib, std::string& text);
// The import statements of the tree, the partitions and the class centres of output k.
void SASARB(RunState& rs, int k);
void SASPAR(RunState& rs, int k);
void SASCGR(RunState& rs, int k);
// OPTINS: option word i (1 to 20) of statement slot k of the parser's tables, 0 beyond them;
// OPTPRC: that of the PROC statement.
int OPTINS(const RunState& rs, int i, int k);
int OPTPRC(const RunState& rs, int i);
// LISCAR: the card file on unit, each line after one blank, on the interface listing.
void LISCAR(RunState& rs, int unit);

// Sysin stream.
// OPENFI: mode 'O' opens name as the main file, 'I' includes it, 'B' goes back one file.
// After 'O' and 'I', name holds the name of the file opened.
void OPENFI(RunState& rs, std::string& name, char mode);
// CARSYS: the next character of the stream (left unchanged at the end of the input).
void CARSYS(RunState& rs, char& ch, bool upcase);
// MOTSYS: the next keyword, upper-cased and blank-padded to 8, and the character ending it.
void MOTSYS(RunState& rs, std::string& word, char& delim);
// ECHERR (with the messages, state/interface_messages.h): points at the last character
// delivered on the current line.
// MOTEGA: records k, then whether the two keywords agree in all 8 characters.
bool MOTEGA(RunState& rs, std::string_view a, std::string_view b, int k);

// Parsed-step tables.
// PARVAL: parameter j of statement slot i, its text when it is one.
Value8 PARVAL(const RunState& rs, int j, int i);
Value8 PARVA1(const RunState& rs, int j);
// PARINT: v as an integer truncated toward zero; idef when v was not given, blank or 0.
void PARINT(int& ires, const Value8& v, int idef);
std::string NOMPAR(const RunState& rs, int i);
int NBVLIS(const RunState& rs, int k);
void SETDSN(RunState& rs, int s);

// COMP: when key is the keyword just read, reads its value (type A text, N number,
// O option, R data set read, W data set written) into parameter j of statement slot k, or
// data-set slot j; returns 1 then, 0 otherwise.
int COMP(RunState& rs, std::string_view key, char type, int j, int k);

// The dictionary reader of a LIBNAME engine: loads the data set of data-set slot `slot`;
// nullptr for an engine outside the table.
using InterfaceReader = void (*)(RunState& rs, int slot);
InterfaceReader engine_reader(const std::string& engine);

// CREVAR: list l of the step, from the variable-list text of a statement, against the
// dictionary of data-set slot `slot`.
void CREVAR(RunState& rs, int l, int slot, std::string_view text, int nchars, int maxchars);
