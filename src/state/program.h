#pragma once
// The one signature of every program's main routine, and the table of programs that the
// executable hands to the dispatcher.
#include <array>
#include <string>
#include <string_view>
#include <vector>

struct RunState;

// MEMOIR: the work array's size in 4-byte words; a program that needs more sets it to its
// need after ABANDO and returns, and the launcher runs it again.
// status: the status word (0 on entry; a program sets it non-zero only for the returned
// errors that end the run).
using ProgramMain = void (*)(RunState& rs, int& MEMOIR, int& status);

struct ProgramEntry {
  std::string name;  // six-letter program name, upper case
  ProgramMain main;  // nullptr: a name the dispatcher knows but this build lacks
};

using ProgramTable = std::vector<ProgramEntry>;

// One of the system's programs: its six-letter name and the code it gives the card reader
// (0 for the export program, which reads no cards).
struct ProgramName {
  const char* name;
  int code;
};

// The 52 programs in the order of comparison: the one place a program's code is written. The
// dispatcher knows the programs from it, and each program, its card plans and the readers
// that treat a program's cards apart take the code by the program's name (program_code).
inline constexpr std::array<ProgramName, 52> PROGRAM_NAMES = {{
    {"AFMULT", 225}, {"ACMULT", 224}, {"AIDACP", 302}, {"AIDAFC", 301}, {"ANADIS", 212},
    {"ANCOMP", 202}, {"ACPPON", 202}, {"ACMSPE", 224}, {"ANCORR", 201}, {"BARYC2", 220},
    {"BARYC3", 221}, {"BOULOP", 206}, {"CAH2CO", 203}, {"CAH2IN", 214}, {"CAHDIS", 213},
    {"CAHVOR", 204}, {"CLACAH", 305}, {"CNCACP", 310}, {"CNCACR", 309}, {"CNCAFA", 308},
    {"CNINFO", 319}, {"CNPACP", 316}, {"CNPACR", 315}, {"CNPAFA", 314}, {"COMPQU", 317},
    {"RIVER2", 222}, {"VADOR3", 223}, {"VIZEVU", 110}, {"DSCORR", 105}, {"KELMA2", 211},
    {"ZOZEVA", 311}, {"HISTPR", 312}, {"IMPCAH", 304}, {"RAZUD2", 209}, {"REREZ3", 210},
    {"NUEDYN", 205}, {"VIZURU", 208}, {"REGQOX", 207}, {"REPCAH", 307}, {"REPPAR", 313},
    {"SIMCAH", 318}, {"SUPCAH", 306}, {"ZADURE", 102}, {"DUZERI", 107}, {"DOVURO", 303},
    {"VADAZ1", 103}, {"ZODAR2", 104}, {"RUDURU", 109}, {"ZORAZI", 108}, {"REREZI", 101},
    {"VEDUZI", 106}, {"ZVSXPT", 0},
}};

// The code of a program named in the table, taken when the program is built: a name the
// table lacks stops the build.
consteval int program_code(std::string_view name) {
  for (const ProgramName& p : PROGRAM_NAMES)
    if (name == p.name) return p.code;
  throw "no program of that name in the table of programs";
}
