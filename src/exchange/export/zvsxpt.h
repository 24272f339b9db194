#pragma once
// ZVSXPT: exports a table read from a text file as a transport library, a portable file or a
// tab-separated spreadsheet text.
struct RunState;

void ZVSXPT(RunState& rs, int& MEMOIR, int& status);
