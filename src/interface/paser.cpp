// PASER: the statement parser of a procedure step.
#include "interface/interface.h"

// The statements are not parsed yet: the parse phase reports the end of the sysin at once.
void PASER(RunState& rs, int& status) {
  rs.iface.lexsas.end_of_input = true;
  status = 1;
}
