#pragma once
// A data-set slot set up as a dictionary reader leaves it, over a file written by the test,
// and the variable lists of a step, for the record and observation readers and the
// converters.
#include <string>
#include <vector>

#include "../interface_harness.h"

namespace interface_test {

struct Variable {
  std::string name;
  char type = 'N';  // N or A
  int length = 8;
  int position = 0;  // transport: first byte in the observation, from 1
};

// Slot `slot` of engine `engine` over `path`, with its variables in the dictionary.
inline void set_slot(RunState& rs, int slot, const std::string& engine, const std::string& path,
                     const std::vector<Variable>& vars, int base = 0) {
  BaseSlot& s = rs.iface.bases.slot(slot);
  s.engine = engine;
  s.engine.resize(8, ' ');
  s.FICEXT = path;
  s.FICEXT.resize(64, ' ');
  rs.extdic.BASDIC[static_cast<std::size_t>(slot - 1)] = base;
  rs.extdic.NVADIC[static_cast<std::size_t>(slot - 1)] = static_cast<int>(vars.size());
  for (std::size_t k = 0; k < vars.size(); ++k) {
    const std::size_t e = static_cast<std::size_t>(base) + k;
    rs.dicext.NOMDIC[e] = vars[k].name;
    rs.dicext.NOMDIC[e].resize(8, ' ');
    rs.dicext.TYPDIC[e] = vars[k].type;
    rs.dicext.LONDIC[e] = static_cast<int16_t>(vars[k].length);
    rs.dicext.POSDIC[e] = static_cast<int16_t>(vars[k].position);
  }
  rs.iface.bases.DSNOUV = -1;
}

// List l holds the slot variables numbered (from 1) as given.
inline void set_list(RunState& rs, int l, const std::vector<int>& numbers) {
  DEBSAS& d = rs.iface.debsas;
  d.starts[static_cast<std::size_t>(l - 1)] = d.total;
  for (int n : numbers) d.index[static_cast<std::size_t>(d.total++)] = n;
  rs.iface.parsas.counts[static_cast<std::size_t>(l - 1)] = static_cast<int>(numbers.size());
}

// A little-endian double as the 8 bytes of a text.
inline std::string double_bytes(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);
  return s;
}

// The bytes of a file.
inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace interface_test
