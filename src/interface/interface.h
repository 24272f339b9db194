#pragma once
// The statistics-system interface: the sysin stream reader, the parser and its tables, the
// list reader and the dictionary readers. The front end's driver, above the step procedures,
// is interface/front/front.h.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "interface/work_area.h"
#include "state/interface_messages.h"
#include "state/interface_state.h"
#include "state/run_state.h"

// INIFVS: the start of a procedure step: the banner on the first step, the tables emptied.
void INIFVS(RunState& rs, int& status);

// The step phases of the front end's loop: PASER parses a procedure step (the others are in
// interface/front/front.h).
void PASER(RunState& rs, int& status);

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
// PARVA1: parameter j of the PROC statement (TABPRC::proc holds them from 0: ProcParam).
Value8 PARVA1(const RunState& rs, int j);
// The PROC parameters of a step as TABPRC::proc holds them: t.proc[PROC_NI].
enum ProcParam : int {
  PROC_MEMBER1 = 0,
  PROC_NI,
  PROC_NI2,
  PROC_NIB,
  PROC_NIT,
  PROC_NIA,
  PROC_NJ,
  PROC_NJ2,
  PROC_PREFIX,
  PROC_PRT,
  PROC_LARG,
};
// PARINT: v as an integer truncated toward zero; idef when v was not given, blank or 0.
void PARINT(int& ires, const Value8& v, int idef);
std::string NOMPAR(const RunState& rs, int i);
int NBVLIS(const RunState& rs, int k);
// The variable lists of a step, numbered as NBVLIS, NAMES and the converters take them. Lists
// 5 and 6 are each filled by one of several statements, the one the step's program reads: each
// statement's name stands for its list.
enum VariableList : int {
  VAR_LIST = 1,
  VARTEST_LIST = 2,
  VARPOI_LIST = 3,
  IDEN_LIST = 4,
  VARSUP_LIST = 5,
  VARDEP_LIST = 5,
  VQUANTI_LIST = 5,
  VGROUP_LIST = 5,
  INER_LIST = 5,
  VQUALI_LIST = 6,
  VARPAR_LIST = 6,
  VARCAH_LIST = 6,
  VARCLAIR_LIST = 7,
  VARJ_LIST = 8,
};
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
// `typed`: the text as its user typed it, before its letters were raised (same length).
void CREVAR(RunState& rs, int l, int slot, std::string_view text, int nchars, int maxchars,
            std::string_view typed = {});
