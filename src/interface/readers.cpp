// The engines of LIBNAME statements and the dictionary reader each one opens its data sets
// with.
#include "interface/interface.h"
#include "monitor/monitor_text.h"

namespace {

// The data sets of these engines are not read by this version yet.
void not_read_yet(RunState& rs, int /*slot*/) {
  fatal_stop(rs, " lecture de ce moteur pas encore disponible dans cette version");
}

}  // namespace

InterfaceReader engine_reader(const std::string& engine) {
  static const char* const kEngines[] = {"PCV603", "V603", "SASV5XPT", "SPADV3", "ZEVANXCL",
                                         "ZVSPSS"};
  for (const char* e : kEngines) {
    if (monitor_text::fit(e, 8) == monitor_text::fit(engine, 8)) return not_read_yet;
  }
  return nullptr;
}
