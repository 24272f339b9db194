// The engines of LIBNAME statements and the dictionary reader each one opens its data sets
// with.
#include "exchange/interface_readers.h"
#include "interface/interface.h"
#include "opener/monitor_text.h"

namespace {

// The record reader cannot read the rows of a portable-file engine: refused when the data
// set is opened, before any file of the step is converted.
void not_readable(RunState& rs, int slot) {
  rs.units.write_line(rs.iface.parsas.listing,
                      "Moteur non supporte en lecture:" + rs.iface.bases.slot(slot).engine);
  fatal_stop(rs, " ");
}

}  // namespace

InterfaceReader engine_reader(const std::string& engine) {
  static const struct {
    const char* engine;
    InterfaceReader reader;
  } kEngines[] = {{"PCV603", DPC603AS}, {"V603", DPC603AS},     {"SASV5XPT", DXPORTAS},
                  {"SPADV3", DSPADAS},  {"ZEVANXCL", DEXCELAS}, {"ZVSPSS", not_readable}};
  for (const auto& e : kEngines) {
    if (monitor_text::fit(e.engine, 8) == monitor_text::fit(engine, 8)) return e.reader;
  }
  return nullptr;
}
