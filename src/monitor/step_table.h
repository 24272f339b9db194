#pragma once
// The step monitor's unit table and reading state.
struct StepTable {
};
