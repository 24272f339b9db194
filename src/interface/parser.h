#pragma once
// The statement parser's pieces, shared by PASER and its statements.
#include <string>

#include "state/run_state.h"

namespace parser {

// The end of the sysin in the middle of a statement: fatal.
[[noreturn]] void unexpected_end(RunState& rs);
// A line on the step file, or on the temporary file while the program is not known.
void write_step_line(RunState& rs, const std::string& line);
// The program of the step is known: the driver on the first step, the step file, the
// driver lines.
void member1(RunState& rs);
// The comment statement, up to its ";".
void comment(RunState& rs);
// TITRE, WZVUSER, WZVWORK and %INC.
void text_statement(RunState& rs, const std::string& keyword);
// The statements other than the step's frame; false when word is none of them.
bool statement(RunState& rs, const std::string& word);

}  // namespace parser
