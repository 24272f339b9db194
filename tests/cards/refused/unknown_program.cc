// A program's code taken by a name the table of programs does not hold.
// The build stops with: "no program of that name in the table of programs"
#include "state/program.h"
int main() { return program_code("CLACAX"); }
