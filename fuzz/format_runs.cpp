// Reading numeric fields in runs against reading them one edit at a time: "(A4,nFw.d)" and
// "(A4,Fw.d,Fw.d,...)" must give the same status and the same values to the bit (a run goes
// the quick way where its fields lie whole in the record, single edits the general way). Each
// field of the records is also read alone by the quick reading of counts and by the general
// one, which must agree.
//   byte 1    count of values (2 to 33), and a "/" in the middle of the row (bit 5)
//   byte 2    width (low 4 bits, 1 to 16) and decimals (high 4 bits, 0 to 15)
//   byte 3    edit F, E, D or I (bits 0-1); text, not file (bit 2); a short record is
//             missing values, not blanks (bit 3); items: reals, 4-byte reals, integers or a
//             row of reals (bits 4-5)
//   the rest  the records, one a line (at most 4)
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/format.h"
#include "runtime/format_impl.h"
#include "runtime/units.h"

namespace {

struct Outcome {
  int status = 0;
  std::string ident;
  std::vector<double> reals;
  std::vector<float> floats;
  std::vector<int> ints;
};

Outcome read(const rt::Format& f, const std::vector<std::string>& records, int count,
             rt::Format::Source kind, rt::Format::Short shortness, unsigned target) {
  Outcome o;
  o.ident = "????";
  o.reals.assign(static_cast<std::size_t>(count), -12345.5);
  o.floats.assign(static_cast<std::size_t>(count), -1.5f);
  o.ints.assign(static_cast<std::size_t>(count), -99);
  std::size_t next = 0;
  rt::RecordSource source = [&](std::string& r) {
    if (next >= records.size()) return rt::IOSTAT_END;
    r = records[next++];
    return 0;
  };
  std::string buffer;
  std::vector<rt::InItem> items{rt::InItem(o.ident, 4)};
  if (target == 3) {
    o.status = f.read_reals(items, o.reals, source, kind, buffer, shortness);
    return o;
  }
  for (int k = 0; k < count; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    if (target == 0)
      items.emplace_back(o.reals[i]);
    else if (target == 1)
      items.emplace_back(o.floats[i]);
    else
      items.emplace_back(o.ints[i]);
  }
  o.status = f.read(items, source, kind, buffer, shortness);
  return o;
}

bool same(const Outcome& a, const Outcome& b) {
  return a.status == b.status && a.ident == b.ident && a.ints == b.ints &&
         std::memcmp(a.reals.data(), b.reals.data(), a.reals.size() * sizeof(double)) == 0 &&
         std::memcmp(a.floats.data(), b.floats.data(), a.floats.size() * sizeof(float)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const unsigned shape = in.byte(), sizes = in.byte(), how = in.byte();
  const int count = 2 + static_cast<int>(shape & 31);
  const int split = (shape & 32) ? count / 2 : count;
  const int w = 1 + static_cast<int>(sizes & 15), d = static_cast<int>(sizes >> 4);
  const char letter = "FEDI"[how & 3];
  const std::string edit =
      std::string(1, letter) + std::to_string(w) + (letter == 'I' ? "" : "." + std::to_string(d));
  std::string run = "(A4," + std::to_string(split) + edit, one = "(A4";
  for (int k = 0; k < count; ++k) one += (k == split ? "/" : ",") + edit;
  if (split < count) run += "/" + std::to_string(count - split) + edit;
  run += ")";
  one += ")";
  const rt::Format fr = rt::Format::parse(run), fo = rt::Format::parse(one);

  std::vector<std::string> records;
  while (!in.rest.empty() && records.size() < 4) records.emplace_back(in.line());
  const auto kind = (how & 4) ? rt::Format::Source::Internal : rt::Format::Source::File;
  const auto shortness = (how & 8) ? rt::Format::Short::Missing : rt::Format::Short::Blanks;
  unsigned target = (how >> 4) & 3;
  if (letter == 'I' && target != 3) target = 2;
  if (!same(read(fr, records, count, kind, shortness, target),
            read(fo, records, count, kind, shortness, target)))
    __builtin_trap();

  // Every field of the records, read alone both ways.
  for (const std::string& r : records)
    for (std::size_t at = 0; at < r.size(); ++at)
      for (int width = 1; width <= 20 && at + static_cast<std::size_t>(width) <= r.size();
           ++width) {
        const std::string_view field(r.data() + at, static_cast<std::size_t>(width));
        double quick = -7.0, general = -7.0;
        const bool ok = rt::fmt_detail::read_real_field(field, d, general);
        if (rt::fmt_detail::read_count_field(field.data(), width, d, quick)) {
          if (!ok || std::bit_cast<std::uint64_t>(quick) != std::bit_cast<std::uint64_t>(general))
            __builtin_trap();
        } else if (rt::fmt_detail::read_real_field_not_count(field, d, quick) != ok ||
                   std::bit_cast<std::uint64_t>(quick) != std::bit_cast<std::uint64_t>(general)) {
          __builtin_trap();
        }
      }
  return 0;
}
