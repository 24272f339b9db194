// Free-form (list-directed) read: values separated by blanks or commas, quoted texts, over
// several records; then the values written back in the free layout.
//   byte 1    item count (low 4 bits)
//   byte 2    item kinds, two bits each: integer, real, 4-byte real, text
//   the rest  the records, one a line
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/format.h"
#include "runtime/units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  int count = static_cast<int>(in.byte() & 15);
  unsigned kinds = in.byte();
  std::vector<int> ints(16, 0);
  std::vector<double> reals(16, 0.0);
  std::vector<float> floats(16, 0.0f);
  std::vector<std::string> texts(16);
  std::vector<rt::InItem> items;
  for (int k = 0; k < count; ++k) {
    switch ((kinds >> (2 * (k % 4))) & 3) {
      case 0:
        items.emplace_back(ints[k]);
        break;
      case 1:
        items.emplace_back(reals[k]);
        break;
      case 2:
        items.emplace_back(floats[k]);
        break;
      default:
        items.emplace_back(texts[k], 1 + k % 12);
        break;
    }
  }
  std::vector<std::string> records;
  while (!in.rest.empty() && records.size() < 64) records.emplace_back(in.line());
  std::size_t next = 0;
  rt::RecordSource source = [&](std::string& record) {
    if (next >= records.size()) return rt::IOSTAT_END;
    record = records[next++];
    return 0;
  };
  if (rt::read_free(items, source) != 0) return 0;
  for (int k = 0; k < count; ++k) {
    switch ((kinds >> (2 * (k % 4))) & 3) {
      case 0:
        (void)rt::free_line({ints[k]});
        break;
      case 1:
        (void)rt::free_line({reals[k]});
        break;
      case 2:
        (void)rt::free_line({floats[k]});
        break;
      default:
        (void)rt::free_line({texts[k]});
        break;
    }
  }
  return 0;
}
