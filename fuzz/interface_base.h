#pragma once
// What the fuzz targets of the interface's data-set readers share: the input is the base
// file, declared by a LIBNAME of the reader's engine and opened as DATA= with DICT on; a
// stop of the process through ARRMES is an expected outcome.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "exchange/interface_readers.h"
#include "fuzz_support.h"
#include "runtime/stop.h"
#include "runtime/units.h"
#include "state/interface_state.h"
#include "state/run_state.h"

namespace fuzz {

// Runs reader on data written as file (under the scratch directory, named name in it),
// then after (when given) on the slot it left.
inline void interface_base(const std::uint8_t* data, std::size_t size, const char* engine,
                           void (*reader)(RunState&, int), const std::string& name, bool directory,
                           const std::string& member, void (*after)(RunState&) = nullptr) {
  const std::string file =
      put_file(name, std::string_view(reinterpret_cast<const char*>(data), size));
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  RunState rs(units);
  rs.unites.IIMPR = rt::CONSOLE_UNIT;
  rs.etamon.DIASUP = true;
  rs.iface.parsas.no_prompt = true;
  rs.iface.ficsas.dict = true;
  DEBSAS& d = rs.iface.debsas;
  d.librefs = 1;
  d.libref_names[0] = "LIB     ";
  d.engines[0] = std::string(engine) + std::string(8 - std::string(engine).size(), ' ');
  std::string path = directory ? scratch_dir().string() : file;
  path.resize(64, ' ');
  d.paths[0] = path;
  d.first_parts[0] = "LIB     ";
  d.members[0] = member + std::string(8 - member.size(), ' ');
  rs.extdic.BASDIC[0] = 0;
  try {
    reader(rs, 1);
    if (after) after(rs);
  } catch (const rt::ProcessStop&) {
  }
  units.close_all();
}

}  // namespace fuzz
