#pragma once
// The coded notes of the step procedures and the data-set converters: a code turns into a
// fixed text written on the interface listing as " NOTE:" and the text. A procedure gives
// all its notes first and then asks for the end of the run, so that the user sees every
// problem of the step at once.
#include <string_view>

#include "state/run_state.h"

// The texts of codes 1 to 50 (code 0 has none).
constexpr int ERRPRC_CODES = 50;
std::string_view errprc_text(int code);

// ERRPRC: writes the note of code (1 to 50) on the interface listing. level is the caller's
// note flag: 0 becomes 1 (a note was given); 2 asks for the end of the interface run after
// the note. Code 0 writes no note and ends the run at once, level untouched. The end writes
// " ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN" and stops the process with status 1 (it
// never returns). A code outside 0 to 50 is a fault of the caller: it ends the run too.
void ERRPRC(RunState& rs, int code, int& level);
