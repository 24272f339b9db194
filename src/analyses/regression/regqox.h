#pragma once
// REGQOX: least-squares regression (ordinary, forward, stepwise, backward, and under
// positivity constraints) with a test sample, predictions, residual plots and coefficient
// files.
struct RunState;

void REGQOX(RunState& rs, int& MEMOIR, int& status);
