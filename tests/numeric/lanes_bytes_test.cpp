#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "numeric/lanes.h"

// The byte scans of the lines of text give the masks of their portable twins, on every byte
// value and at every offset, the last block of a buffer included (the buffer is exactly as
// long as its bytes, so that a read past it is a fault under the sanitizers).
TEST(LanesBytes, ScansGiveThePortableTwinsMasks) {
  constexpr std::size_t size = 256 + 16 * 40 + 7;
  const std::unique_ptr<char[]> buffer(new char[size]);
  std::mt19937 random(12345);
  for (std::size_t k = 0; k < size; ++k)
    buffer[k] = static_cast<char>(k < 256 ? k : random() % 4 == 0 ? '\t' : random() & 0xFF);
  const unsigned char values[] = {0, 1, '\t', '"', ' ', 0x1F, 0x7F, 0x80, 0xFE, 0xFF};
  for (std::size_t k = 0; k + 16 <= size; ++k) {
    const char* p = buffer.get() + k;
    for (unsigned char c : values) {
      EXPECT_EQ(lanes::bytes_equal(p, c), lanes::bytes_equal_portable(p, c)) << k << " " << +c;
      EXPECT_EQ(lanes::bytes_below(p, c), lanes::bytes_below_portable(p, c)) << k << " " << +c;
    }
  }
  // What the twins say, on a block of known bytes that ends the buffer.
  const char* last = buffer.get() + size - 16;
  unsigned tabs = 0, controls = 0;
  for (int k = 0; k < 16; ++k) {
    const auto b = static_cast<unsigned char>(last[k]);
    tabs |= static_cast<unsigned>(b == '\t') << k;
    controls |= static_cast<unsigned>(b < ' ') << k;
  }
  EXPECT_EQ(lanes::bytes_equal(last, '\t'), tabs);
  EXPECT_EQ(lanes::bytes_below(last, ' '), controls);
  EXPECT_EQ(lanes::bytes_below(buffer.get(), 0), 0u);
  EXPECT_EQ(lanes::bytes_below(buffer.get() + 240, 0xFF), 0x7FFFu);  // bytes 240 to 255
}
