#pragma once
// DUZERI: duzerirams of variables whose bars are the identifiers of the rows in each class.
struct RunState;

void DUZERI(RunState& rs, int& MEMOIR, int& status);
