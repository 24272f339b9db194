/*
 * The callback is registered only when the state is created, so later calls add no second reset.
 */
#include "library/library_state.h"

LibraryState& library_state(RunState& rs) {
  if (!rs.library) {
    rs.library = std::make_shared<LibraryState>();
    rs.on_program_start.push_back([](RunState& r) {
      r.library->cards.start_program();
      r.library->liste.start_program();
    });
  }
  return *rs.library;
}
