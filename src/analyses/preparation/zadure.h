#pragma once
// ZADURE: complete disjunctive coding of a questionnaire table, with its LOGI file.
struct RunState;

void ZADURE(RunState& rs, int& MEMOIR, int& status);
