#pragma once
// Program start and end: every program begins with DEBPRG and ends with FINNOR and FINPRG,
// or with ABANDO when its work array is too small.
#include <string>

struct RunState;

// DEBPRG: opens the card input and the listing of the step and prints the header box.
// MODBAT comes back true; card_unit and listing_unit receive the two units (programs pass
// rs.unites.IENTR and rs.unites.IIMPR). Stops the process when either cannot be opened.
void DEBPRG(RunState& rs, bool& MODBAT, int& card_unit, int& listing_unit);

// TETPRG: records the start time in DATHEU and prints the header box on the listing.
void TETPRG(RunState& rs);

// ABANDO: the "ABANDON DU PROGRAMME" lines for a work array too small. The program then
// sets MEMOIR to need and returns without FINPRG.
void ABANDO(RunState& rs, int need, int memoir);

// FINNOR: the "FIN NORMALE DU PROGRAMME" lines, with the words used and given.
void FINNOR(RunState& rs, int used, int memoir);

// FINPRG: ends the program run: the step's units are closed and its scratch and in-line
// work files deleted (kept with -K). The status argument is not read.
void FINPRG(RunState& rs, int status);

// HEUDAT: the current date and time of day (year in 4 digits, hundredths 0-99).
// The environment variable ZEVAN_CLOCK="YYYY-MM-DD HH:MM:SS.cc" fixes the clock.
void HEUDAT(int& day, int& month, int& year, int& hour, int& minute, int& second, int& hundredths);

// DATTXT: the current time "hh:mm:ss  " and date "dd/mm/yyyy", 10 characters each, a
// leading zero written as a blank.
void DATTXT(std::string& time, std::string& date);

// ARRPRG: stops the process at once, without a message, as an end on an error.
[[noreturn]] void ARRPRG();
