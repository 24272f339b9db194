// Format engine: a format text parsed, then a formatted read of the records that follow it
// and a formatted write of the values read.
//   byte 1    items: count (low 4 bits), source file or internal text (bit 4)
//   byte 2    item kinds, two bits each: integer, real, 4-byte real, text
//   line 1    the format text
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
  unsigned shape = in.byte();
  unsigned kinds = in.byte();
  std::string_view text = in.line();
  rt::Format fmt;
  rt::FormatError err;
  if (!rt::Format::try_parse(text, fmt, err)) {
    if (err.offset < 0 || static_cast<std::size_t>(err.offset) > text.size()) __builtin_trap();
    return 0;
  }

  int count = static_cast<int>(shape & 15);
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
        items.emplace_back(texts[k], 1 + k % 8);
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
  fmt.read(items, source, (shape & 16) ? rt::Format::Source::Internal : rt::Format::Source::File);

  // Written back: the same kinds, and every real also under its single-precision form.
  std::vector<rt::OutItem> out;
  for (int k = 0; k < count; ++k) {
    switch ((kinds >> (2 * (k % 4))) & 3) {
      case 0:
        out.emplace_back(ints[k]);
        break;
      case 1:
        out.emplace_back(reals[k]);
        break;
      case 2:
        out.emplace_back(floats[k]);
        break;
      default:
        out.emplace_back(texts[k]);
        break;
    }
  }
  std::size_t written = 0;
  rt::RecordSink sink = [&](std::string_view record) {
    written += record.size();
    return 0;
  };
  fmt.write(out, sink);
  return 0;
}
