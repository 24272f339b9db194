#pragma once
// ZODAR2: recoding of a table of reals: questions cut into classes of equal frequency over
// the active rows (type F), centred and reduced (type G), and copies; the recoded table as
// reals or integers.
struct RunState;

void ZODAR2(RunState& rs, int& MEMOIR, int& status);
