// Interface bases, a SAS 6.03 data set: the header and the variable descriptors, then the
// records through LIRSAS.
#include <vector>

#include "interface_base.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::interface_base(data, size, "PCV603", DPC603AS, "T.SSD", true, "T", [](RunState& rs) {
    std::string name = rs.iface.bases.slot(1).FICEXT;
    int n = 0;
    LIRSAS(rs, n, reinterpret_cast<unsigned char*>(name.data()), 64);
    std::vector<unsigned char> record(2048);
    for (int k = 0; k < 100000; ++k) {
      n = 64;
      LIRSAS(rs, n, record.data(), 0);
      if (n == 0) break;
    }
  });
  return 0;
}
