// SASAPR: the import program of a procedure step's results.
#include "interface/interface.h"

// The import phase writes nothing yet: no step reaches it before the parser exists.
void SASAPR(RunState&, WorkArea&, int, int, int, int, int) {}
