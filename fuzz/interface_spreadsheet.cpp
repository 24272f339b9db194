// Interface bases, a spreadsheet text table: the heading line.
#include "interface_base.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::interface_base(data, size, "ZEVANXCL", DEXCELAS, "base.txt", false, "T");
  return 0;
}
