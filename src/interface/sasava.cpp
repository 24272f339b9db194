// SASAVA: the step file of a parsed procedure step.
#include "interface/interface.h"

// The step-file phase writes nothing yet: no step reaches it before the parser exists.
void SASAVA(RunState&, std::vector<double>&, int, int& iapres, int& idv1, int& idv2, int& idv3,
            std::vector<std::string>&) {
  iapres = 0, idv1 = 1, idv2 = 501, idv3 = 751;
}
