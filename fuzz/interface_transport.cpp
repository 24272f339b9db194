// Interface bases, a transport library: the member "_FIRST_", its descriptors, then every
// observation through LIXPAS as the record reader asks for them.
#include <vector>

#include "interface_base.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::interface_base(data, size, "SASV5XPT", DXPORTAS, "base.xpt", false, "_FIRST_",
                       [](RunState& rs) {
                         const BaseSlot& s = rs.iface.bases.slot(1);
                         std::vector<unsigned char> obs(static_cast<std::size_t>(s.LONOBS));
                         for (int k = 0; k < 100000 && !obs.empty(); ++k) {
                           int n = static_cast<int>(s.LONOBS);
                           LIXPAS(rs, 1, n, obs.data(), 1);
                           if (n < s.LONOBS) break;
                         }
                       });
  return 0;
}
