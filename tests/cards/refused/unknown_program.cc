// A program's code taken by a name the table of programs does not hold.
#include "state/program.h"
int main() { return program_code("CLACAX"); }
