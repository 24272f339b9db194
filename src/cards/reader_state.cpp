/*
 * Hands out one run's card-reading state, building it on demand.
 */
#include "cards/reader_state.h"

namespace cards {

ReaderState& reader_state(RunState& rs) {
  if (!rs.readers) {
    rs.readers = std::make_shared<ReaderState>();
    // Added only at creation, so later calls never stack duplicate resets.
    rs.on_program_start.push_back([](RunState& r) {
      r.readers->cards.start_program();
      r.readers->liste.start_program();
    });
  }
  return *rs.readers;
}

}  // namespace cards
