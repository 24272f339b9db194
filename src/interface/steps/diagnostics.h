#pragma once
// The coded notes of the step procedures and the data-set converters: a code turns into a
// fixed text written on the interface listing as " NOTE:" and the text. A procedure gives
// all its notes first and then asks for the end of the run, so that the user sees every
// problem of the step at once.
#include <string_view>

#include "state/run_state.h"

// The notes of ERRPRC by what they say, each with its code (its text's place, from 1).
enum class Note : int {
  ABNORMAL_END = 0,  // no note: the run ends at once
  VAR_REQUIRED = 1,
  VARTEST_REQUIRED = 2,
  VARPOI_REQUIRED = 3,
  IDEN_REQUIRED_WITHOUT_IDRANG = 4,
  VARSUP_REQUIRED = 5,
  VARDEP_REQUIRED = 6,
  VQUANTI_REQUIRED = 7,
  VQUALI_REQUIRED = 8,
  VGROUP_REQUIRED = 9,
  INER_REQUIRED = 10,
  VARCAH_REQUIRED_FOR_DATACAH = 11,
  VARPAR_REQUIRED = 12,
  VAR_REFUSED = 13,
  VARTEST_REFUSED = 14,
  VARPOI_REFUSED = 15,
  IDEN_REFUSED = 16,
  VARSUP_VARDEP_VQUANTI_VGROUP_INER_REFUSED = 17,
  VQUALI_VARCAH_VARPAR_REFUSED = 18,
  VCLAIR_REFUSED = 19,
  VARJ_REFUSED = 20,
  VAR_ONE_VARIABLE = 21,
  VARTEST_ONE_VARIABLE = 22,
  VARPOI_ONE_VARIABLE = 23,
  IDEN_ONE_VARIABLE = 24,
  VARDEP_ONE_VARIABLE = 25,
  VGROUP_ONE_VARIABLE = 26,
  INER_ONE_VARIABLE = 27,
  VAR_NOT_NUMERIC = 28,
  VARSUP_NOT_NUMERIC = 29,
  NOMISS_REFUSED = 30,
  DATA_EMPTY = 31,
  DATACAH_EMPTY = 32,
  DATACAH_REFUSED = 33,
  DATACAH_REQUIRED = 34,
  OVER_600_VARIABLES = 35,
  VARDEP_NOT_NUMERIC = 36,
  VARTEST_NOT_NUMERIC = 37,
  VARPOI_NOT_NUMERIC = 38,
  INER_NOT_NUMERIC = 39,
  VQUANTI_NOT_NUMERIC = 40,
  VQUALI_NOT_NUMERIC = 41,
  VGROUP_NOT_NUMERIC = 42,
  VARPAR_NOT_NUMERIC = 43,
  VARJ_NOT_NUMERIC = 44,
  VARCLAIR_NUMERIC = 45,
  IDS_OVER_9999 = 46,
  VARCLAIR_WITH_VARJ = 47,
  VARCAH_WRONG = 48,
  DATACAH_MISSING_VALUES = 49,
  DATA_NOT_SORTED_BY_VARTEST = 50,
};

// The texts of codes 1 to 50 (code 0 has none).
constexpr int ERRPRC_CODES = 50;
std::string_view errprc_text(Note note);

// ERRPRC: writes the note (codes 1 to 50) on the interface listing. level is the caller's
// note flag: 0 becomes 1 (a note was given); 2 asks for the end of the interface run after
// the note. ABNORMAL_END (code 0) writes no note and ends the run at once, level untouched.
// The end writes " ERROR: ARRET ANORMAL DE LA PROCEDURE ZEVAN" and stops the process with
// status 1 (it never returns). A code outside 0 to 50 is a fault of the caller: it ends the
// run too.
void ERRPRC(RunState& rs, Note note, int& level);
