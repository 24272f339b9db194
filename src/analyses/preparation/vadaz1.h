#pragma once
// VADAZ1: recoding of a table of integer answers, question by question: one indicator per
// category (type B), per class between bounds (type C), per category found over a block of
// questions (type D), the value and its complement to a maximum (type E), and copies.
struct RunState;

void VADAZ1(RunState& rs, int& MEMOIR, int& status);
