#pragma once
// External bases read through the list cards: spreadsheet text, transport libraries and
// portable files. The dictionary readers load a base's variables into the step's dictionary;
// BASCUL resolves a table's list of names against it; AOUI then delivers one record per call.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "state/external_readers.h"

struct RunState;

// The readers as the library calls them (handed in by the executable).
ExternalReaders exchange_readers();

// BASCUL: resolves the list words of fmt into dictionary entries before the first record.
void BASCUL(RunState& rs, int unit, std::string& fmt, int nval, int& iend, RowKind kind);

// AOUI: reads and converts one record of the external table on unit.
void AOUI(RunState& rs, std::string& ident, std::string& cv, std::span<double> rv,
          std::span<int> iv, int nval, int unit, std::string_view fmt, int& iend,
          RowKind kind);

// The rows of the tab-text table on unit left after those read (blank and empty rows aside).
long tab_rows_left(RunState& rs, int unit);

// DEXCEL: reads the heading line of a spreadsheet text table on unit 10 + n.
void DEXCEL(RunState& rs, int n, int& ierr, int& ncol);

// DXPORT: finds a member of the transport library on unit 10 + n and loads its variables.
void DXPORT(RunState& rs, int n, int& ierr, int& nvar, std::string& table);

// LIXPO: delivers the next n bytes of the transport library on EXTCOU (n: bytes delivered).
void LIXPO(RunState& rs, int& n, unsigned char* buf);

// DSPP: reads the header and dictionary of the portable file on unit 10 + n.
void DSPP(RunState& rs, int n, int& ierr, int& nvar);

// GETCAR: the next character of the portable stream of the current external unit.
char GETCAR(RunState& rs);
// GETNUM: one base-30 number of the portable stream; missing is set for "*.".
void GETNUM(RunState& rs, int id1, double& x, long long& n, int id2, bool* missing = nullptr);
// GETCHA: one string of the portable stream; s keeps its first 16 characters.
void GETCHA(RunState& rs, int id, std::string& s, int& len);

// LIRSPS: reads one case of the portable file and converts the listed variables.
void LIRSPS(RunState& rs, int nl, std::string& ident, std::string& cv, std::span<double> rv,
            std::span<int> iv, int nv, int nc, int& iend, RowKind kind,
            std::string_view fmt);

// IBM hexadecimal floating point of transport files: all 56 fraction bits.
double ibm_to_double(const unsigned char* bytes, int length);
// Encodes v (truncating to 56 fraction bits); false when v is out of the format's range.
bool double_to_ibm(double v, unsigned char out[8]);
