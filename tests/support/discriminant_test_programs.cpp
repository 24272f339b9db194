// The several-group discriminant programs while their engine is not in the shipped table:
// VADOR3 runs up to its plots and ends there.
#include "analyses/discriminant/vador3.h"
#include "test_registry.h"

namespace {
RegisterTestProgram vador3("VADOR3", VADOR3);
}  // namespace
