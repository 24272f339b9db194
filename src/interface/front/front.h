#pragma once
// The front end's driver: W_VURED and its loop over the procedure steps, the step-file
// generator that calls the step procedures (SASAVA), and what follows a step's run (SASAPR:
// the import of its results). It sits above the step procedures, which sit above the parser
// and its tables (interface/interface.h).
#include <array>
#include <string>
#include <vector>

#include "interface/interface.h"

// W_VURED: the front end. Reads the command-line arguments after `position` (1-based: the
// "-+" argument); returns the driver protocol's name in name (75 characters) with length 75
// when chained, length 0 after the help; otherwise stops the process.
void W_VURED(RunState& rs, const std::vector<std::string>& args, std::string& name, int& length,
             bool chained, int position);

// The hundreds, tens and units of a step number, which name the step's files.
std::array<int, 3> step_digits(int step);

// The step phases of the front end's loop. SASAVA and SASAPR share the work area of NMAX
// 8-byte elements and the names array of NMAX names.
void SASAVA(RunState& rs, WorkArea& area, int nmax, int& iapres, int& idv1, int& idv2, int& idv3,
            std::vector<std::string>& names);
void SASAPR(RunState& rs, WorkArea& area, int nmax, int iapres, int idv1, int idv2, int idv3);
// The import statements of factor tables (mode 1, or 2 for the sub-table analysis), from
// the step procedure's REIFAC.
void SASFAC(RunState& rs, int mode);
// The note that output data set k (OUTk=) is not written, and why.
void output_not_written(RunState& rs, int k, const std::string& why);
// The notes for the output data sets given that the step's program does not write: taken
// holds the digits of those it writes ("1234", "12", "1" or "").
void outputs_not_taken(RunState& rs, const std::string& program, const std::string& taken);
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
