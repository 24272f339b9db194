#pragma once
// Short numbers read a machine word at a time: up to eight characters of digits and one
// decimal mark, as the fast paths of the fixed-column fields and of tab text read them.
#include <cstdint>
#include <cstring>

namespace rt {

// The powers of ten that a double holds exactly, 10^0 to 10^22: an integer below 2^53 scaled
// by one of them is one operation on exact operands, correctly rounded as the decimal
// conversion is. The one table of the readers of numbers.
inline constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Up to eight characters at p as the bytes of a word, the first lowest, zeros beyond n:
// loads that stay within the n characters.
inline std::uint64_t short_word(const char* p, int n) {
  if (n >= 4) {
    std::uint32_t lo = 0, hi = 0;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return std::uint64_t(lo) | (std::uint64_t(hi) << (8 * (n - 4)));
  }
  auto byte = [p](int k) { return std::uint64_t(static_cast<unsigned char>(p[k])) << (8 * k); };
  return byte(0) | byte(n / 2) | byte(n - 1);
}

// The bytes of w equal to zero, as their high bits (exact: no carry crosses a byte).
inline std::uint64_t zero_bytes(std::uint64_t w) {
  const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((w & low7) + low7) | w | low7);
}

// The digits from p on, before end, added to acc (acc * 10 + digit each): where they stop.
inline const char* digit_run(const char* p, const char* end, std::uint64_t& acc) {
  unsigned d = 0;
  while (p != end && (d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) < 10)
    acc = acc * 10 + d, ++p;
  return p;
}

// n characters (1 to 8), digits and at most one decimal mark (a point where `point`, a comma
// where `comma`), read a word at a time: the digits as an integer, and in `after` the count of
// digits after the mark (-1 without one). False for any other character.
inline bool short_marked_digits(const char* p, int n, bool point, bool comma,
                                std::uint64_t& mantissa, int& after) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  std::uint64_t w = short_word(p, n);
  const std::uint64_t inside = n == 8 ? ~0ULL : (1ULL << (8 * n)) - 1;
  const std::uint64_t marks =
      ((point ? zero_bytes(w ^ (ones * '.')) : 0) | (comma ? zero_bytes(w ^ (ones * ',')) : 0)) &
      inside;
  int digits = n;
  after = -1;
  if (marks != 0) {
    if ((marks & (marks - 1)) != 0) return false;  // two marks
    const int at = __builtin_ctzll(marks) / 8;
    const std::uint64_t before = (1ULL << (8 * at)) - 1;
    w = (w & before) | ((w >> 8) & ~before);  // the mark taken out
    digits = n - 1;
    after = digits - at;
  }
  if (digits == 0) return false;
  // Zeros in front, to eight digits.
  const int pad = 8 * (8 - digits);
  if (pad != 0) w = (w << pad) | ((ones * '0') >> (64 - pad));
  const std::uint64_t high = 0xF0F0F0F0F0F0F0F0ULL;
  if (((w & high) | (((w + ones * 6) & high) >> 4)) != ones * 0x33) return false;
  w -= ones * '0';
  w = w * 10 + (w >> 8);
  const std::uint64_t pairs = 0x000000FF000000FFULL;
  mantissa =
      (((w & pairs) * 0x000F424000000064ULL) + (((w >> 16) & pairs) * 0x0000271000000001ULL)) >> 32;
  return true;
}

}  // namespace rt
