// Interface bases, an SPAD tagged-text base: the header, the variables, the individuals and
// the matrix, then the first individual's group as the record reader scans it.
#include <string>

#include "interface_base.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::interface_base(data, size, "SPADV3", DSPADAS, "base.spad", false, "T", [](RunState& rs) {
    BaseSlot& s = rs.iface.bases.slot(1);
    if (open_base(rs, 1, s.FICEXT) != 0) return;
    s.position = s.individuals;
    if (LIRSEP(rs, 1, '(') != 0) return;
    int n = 0;
    std::string word;
    LIRENT(rs, 1, n);
    LIRMOT(rs, 1, 0, word);
  });
  return 0;
}
