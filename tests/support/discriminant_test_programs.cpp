// The several-group discriminant programs while their engine is not in the shipped table:
// VADOR3 runs up to its plots, REREZ3 up to the listing of its samples, and each ends there.
#include "analyses/discriminant/rerez3.h"
#include "analyses/discriminant/vador3.h"
#include "test_registry.h"

namespace {
RegisterTestProgram vador3("VADOR3", VADOR3);
RegisterTestProgram rerez3("REREZ3", REREZ3);
}  // namespace
