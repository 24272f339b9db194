// Field editors: one value into w characters on output, one field into a value on input.
// Reals are edited from their exact binary value, rounded to nearest with ties to even,
// as the host compiler's runtime does.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "runtime/format_impl.h"

namespace rt::fmt_detail {
namespace {

void stars(char* out, int w) { std::memset(out, '*', size_t(w)); }

// Right-justifies n characters of s in w positions (n <= w).
void right(char* out, int w, const char* s, int n) {
  std::memset(out, ' ', size_t(w - n));
  std::memcpy(out + (w - n), s, size_t(n));
}

// Infinity and NaN in a field of w, as the host compiler spells them.
void edit_infnan(char* out, int w, bool nan, bool neg) {
  if (w < 3) return stars(out, w);
  if (nan) return right(out, w, "NaN", 3);
  if (!neg) {
    if (w >= 8) return right(out, w, "Infinity", 8);
    return right(out, w, "Inf", 3);
  }
  if (w == 3) return stars(out, w);
  if (w >= 9) return right(out, w, "-Infinity", 9);
  right(out, w, "-Inf", 4);
}

// A scratch buffer on the stack, or on the heap for an unusually wide field.
class Scratch {
 public:
  explicit Scratch(size_t n) {
    if (n > sizeof small_) {
      big_.resize(n);
      p_ = big_.data();
    }
  }
  char* data() { return p_; }

 private:
  char small_[512];
  std::string big_;
  char* p_ = small_;
};

// The characters std::to_chars(fixed, d) writes for a >= 0, finite: its integer part, then,
// when d > 0, the point and d decimals, correctly rounded with ties to even. Done here in
// integer arithmetic for the common case, a value scaled by 10^d that fits 64 bits after
// rounding; returns nullptr otherwise (the caller then takes the general conversion).
char* fixed_digits(char* buf, double a, int d) {
  static constexpr auto kPow10 = [] {
    std::array<std::uint64_t, 19> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
  }();
  if (d < 0 || d >= int(kPow10.size())) return nullptr;
  using u128 = unsigned __int128;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
  const int biased = int(bits >> 52) & 0x7ff;
  const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
  // a = m 2^e exactly, m below 2^53.
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t(1) << 52);
  const int e = biased == 0 ? -1074 : biased - 1075;
  const u128 scaled = u128(m) * kPow10[d];  // below 2^113
  u128 q = 0;
  if (e >= 0) {
    if (e >= 64 || (scaled >> (64 - e)) != 0) return nullptr;
    q = scaled << e;
  } else if (-e < 120) {
    const int s = -e;
    q = scaled >> s;
    const u128 rest = scaled & ((u128(1) << s) - 1);
    const u128 half = u128(1) << (s - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }  // else a 10^d is below 2^-6: it rounds to 0
  if (q > std::numeric_limits<std::uint64_t>::max()) return nullptr;
  const std::uint64_t whole = std::uint64_t(q) / kPow10[d];
  std::uint64_t decimals = std::uint64_t(q) % kPow10[d];
  char* p = std::to_chars(buf, buf + 24, whole).ptr;
  if (d == 0) return p;
  *p++ = '.';
  for (int k = d - 1; k >= 0; --k) {
    p[k] = char('0' + decimals % 10);
    decimals /= 10;
  }
  return p + d;
}

// 10^k for k = 0 ... 38, all exact in 128 bits.
using u128 = unsigned __int128;
constexpr auto kPow10Wide = [] {
  std::array<u128, 39> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

// floor(m 2^e 10^k) in whole, and the same rounded to nearest with ties to even in near, for
// m below 2^53, in exact integer arithmetic. False when a term would not fit 128 bits.
bool scale_exactly(std::uint64_t m, int e, int k, u128& whole, u128& near) {
  u128 num = m;
  u128 den = 1;
  if (k >= 0) {
    if (k > 22) return false;  // m 10^k below 2^127
    num *= kPow10Wide[std::size_t(k)];
  } else {
    if (-k >= int(kPow10Wide.size())) return false;
    den = kPow10Wide[std::size_t(-k)];
  }
  if (e >= 0) {
    if (e >= 127 || (num >> (127 - e)) != 0) return false;
    num <<= e;
  } else if (den == 1) {  // a power of two: a shift, and the bits shifted out
    const int s = -e;
    if (s >= 127) {  // num below 2^127: the value is below 1/2
      whole = 0;
      near = 0;
      return true;
    }
    whole = num >> s;
    // Ties to even without a branch: half less one, and one more when whole is odd, carries
    // into whole exactly when the bits shifted out are above half, or at half with whole odd.
    const u128 half = u128(1) << (s - 1);
    near = (num + (half - 1) + (whole & 1)) >> s;
    return true;
  } else {
    const int s = -e;
    if (s >= 127 || (den >> (127 - s)) != 0) return false;
    den <<= s;
  }
  whole = num / den;
  const u128 rest = num - whole * den;  // den below 2^127: twice rest does not overflow
  near = whole + ((2 * rest > den || (2 * rest == den && (whole & 1) != 0)) ? 1 : 0);
  return true;
}

// The d significant digits of a > 0 (finite, normal) and the exponent e10 of the form
// 0.ddd x 10^e10, correctly rounded with ties to even: the digits and exponent that
// std::to_chars(scientific, d - 1) gives, found by exact integer arithmetic on the binary
// value (no rounding error to bound). False when the value or d is beyond that arithmetic's
// range; the caller then asks to_chars.
bool exp_digits(char* digits, double a, int d, int& e10) {
  if (d < 1 || d > 19) return false;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
  const int biased = int(bits >> 52) & 0x7ff;
  if (biased == 0 || biased == 0x7ff) return false;
  const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
  const int e = biased - 1075;  // a = m 2^e, 2^52 <= m < 2^53
  // x: floor(log10 a), first guessed from the binary exponent, then set right by the
  // integer part of a 10^(d-1-x), which must have d digits.
  int x = ((e + 52) * 78913) >> 18;
  // The guess is low by one for about a third of the values: the nearest double to the next
  // power of ten tells them at once (the check below stays the judge, also of a value next to
  // a power of ten that no double holds).
  static constexpr double kTens[] = {1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14,
                                     1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,
                                     1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,
                                     1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
                                     1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};
  if (x >= -23 && x < 22 && a >= kTens[x + 23]) ++x;
  const u128 low = kPow10Wide[std::size_t(d - 1)];
  const u128 high = kPow10Wide[std::size_t(d)];
  for (int tries = 0; tries < 4; ++tries) {
    u128 whole = 0, near = 0;
    if (!scale_exactly(m, e, d - 1 - x, whole, near)) return false;
    if (whole < low) {
      --x;
      continue;
    }
    if (whole >= high) {
      ++x;
      continue;
    }
    if (near == high) {  // 9.99..5 rounds up to the next power of ten
      near = low;
      ++x;
    }
    std::uint64_t q = std::uint64_t(near);
    int k = d;
    for (; k >= 2; k -= 2) {  // two digits at a time
      const unsigned pair = unsigned(q % 100);
      q /= 100;
      digits[k - 1] = char('0' + pair % 10);
      digits[k - 2] = char('0' + pair / 10);
    }
    if (k == 1) digits[0] = char('0' + q);
    e10 = x + 1;
    return true;
  }
  return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

void edit_int(char* out, int w, long long v) {
  if (v >= 0 && v < 10 && w >= 1) {  // the common one-digit value
    std::memset(out, ' ', size_t(w - 1));
    out[w - 1] = char('0' + v);
    return;
  }
  char buf[24];
  int n = 0;
  unsigned long long a = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
  if (v < 0) buf[n++] = '-';
  n = int(std::to_chars(buf + n, buf + sizeof buf, a).ptr - buf);
  if (n > w) return stars(out, w);
  right(out, w, buf, n);
}

void edit_hex(char* out, int w, long long v) {
  // A value of a 4-byte integer shows its 32 bits, as the host's default integer does.
  unsigned long long bits = (v >= std::numeric_limits<std::int32_t>::min() &&
                             v <= std::numeric_limits<std::int32_t>::max())
                                ? (unsigned long long)(std::uint32_t)(std::int32_t)v
                                : (unsigned long long)v;
  char buf[20];
  int n = int(std::to_chars(buf, buf + sizeof buf, bits, 16).ptr - buf);
  for (int k = 0; k < n; ++k) buf[k] = upper(buf[k]);
  if (n > w) return stars(out, w);
  right(out, w, buf, n);
}

bool edit_fixed(char* out, int w, int d, double v) {
  bool neg = std::signbit(v);
  if (!std::isfinite(v)) {
    edit_infnan(out, w, std::isnan(v), neg);
    return true;
  }
  double a = std::fabs(v);
  // The digits before the point (at most 309) plus the point and the decimals.
  Scratch scratch(size_t(d) + 320);
  char* buf = scratch.data();
  char* end = fixed_digits(buf, a, d);
  if (end == nullptr) end = std::to_chars(buf, buf + d + 320, a, std::chars_format::fixed, d).ptr;
  int n = int(end - buf);
  int int_len = d > 0 ? n - d - 1 : n;
  bool zero_int = int_len == 1 && buf[0] == '0';
  // The zero before the point is left out when the field is too narrow for it, unless
  // no decimals follow.
  int need = (neg ? 1 : 0) + (zero_int && d > 0 ? 0 : int_len) + 1 + d;
  if (need > w) {
    stars(out, w);
    return true;
  }
  bool with_zero = zero_int && (d == 0 || need + 1 <= w);
  if (zero_int && d > 0 && with_zero) ++need;
  char* p = out;
  std::memset(p, ' ', size_t(w - need));
  p += w - need;
  if (neg) *p++ = '-';
  if (!zero_int || with_zero) {
    std::memcpy(p, buf, size_t(int_len));
    p += int_len;
  }
  *p++ = '.';
  if (d > 0) std::memcpy(p, buf + int_len + 1, size_t(d));
  return true;
}

bool edit_exp(char* out, int w, int d, double v, char letter) {
  if (d == 0) return false;  // no significant digit to show
  bool neg = std::signbit(v);
  if (!std::isfinite(v)) {
    edit_infnan(out, w, std::isnan(v), neg);
    return true;
  }
  // The layout does not hang on the digits: [blanks][-][0].ddd then E+xx or +xxx.
  int need = (neg ? 1 : 0) + 1 + d + 4;
  if (need > w) {
    stars(out, w);
    return true;
  }
  // Before the point: blanks, the sign, and the zero when there is room for it. The number
  // of blanks and the zero's place hang on the width alone when the field has room for a
  // sign, so that the sign of the value is a choice of byte rather than of branch.
  const int room = w - (1 + d + 4);  // characters before the point
  const int zero = room >= (neg ? 2 : 1) ? 1 : 0;
  for (int k = 0; k < room; ++k) out[k] = ' ';
  if (zero) out[room - 1] = '0';
  if (room > zero) out[room - 1 - zero] = neg ? '-' : ' ';
  char* p = out + room;
  *p++ = '.';
  char* digits = p;  // the d significant digits go straight into the field
  int e10 = 0;       // exponent of the form 0.ddd x 10^e10
  const double a = std::fabs(v);
  if (a == 0) {
    std::memset(digits, '0', size_t(d));
  } else if (!exp_digits(digits, a, d, e10)) {
    Scratch sci(size_t(d) + 16);
    char* s = sci.data();
    char* end = std::to_chars(s, s + d + 16, a, std::chars_format::scientific, d - 1).ptr;
    // s: "d.ddde+XX" or "de+XX"
    digits[0] = s[0];
    const char* q = s + 1;
    if (*q == '.') {
      std::memcpy(digits + 1, q + 1, size_t(d - 1));
      q += d;
    }
    ++q;  // 'e'
    int x = 0;
    std::from_chars(q + (*q == '+' ? 1 : 0), end, x);
    e10 = x + 1;
  }
  p += d;
  const int ae = e10 < 0 ? -e10 : e10;
  if (ae <= 99) {
    p[0] = letter;
    p[1] = e10 < 0 ? '-' : '+';
    p[2] = char('0' + ae / 10);
    p[3] = char('0' + ae % 10);
  } else if (ae <= 999) {
    p[0] = e10 < 0 ? '-' : '+';
    p[1] = char('0' + ae / 100);
    p[2] = char('0' + ae / 10 % 10);
    p[3] = char('0' + ae % 10);
  } else {
    stars(out, w);
  }
  return true;
}

void edit_text(char* out, int w, std::string_view t) {
  if (t.size() >= size_t(w)) {
    std::memcpy(out, t.data(), size_t(w));
  } else {
    right(out, w, t.data(), int(t.size()));
  }
}

bool read_int_field(std::string_view field, long long& v) {
  bool neg = false, sign_seen = false, digit_seen = false;
  unsigned long long acc = 0;
  for (char c : field) {
    if (c == ' ' || c == '\t') continue;
    if ((c == '+' || c == '-') && !sign_seen && !digit_seen) {
      sign_seen = true;
      neg = c == '-';
      continue;
    }
    if (!is_digit(c)) return false;
    digit_seen = true;
    if (acc > (1ULL << 63) / 10) return false;  // far beyond any integer item
    acc = acc * 10 + unsigned(c - '0');
  }
  if (acc > (unsigned long long)std::numeric_limits<long long>::max() + (neg ? 1 : 0)) {
    return false;
  }
  v = neg ? (long long)(0ULL - acc) : (long long)acc;
  return true;
}

namespace {

// The non-blank characters of a real field rewritten for from_chars: mantissa, then "e"
// and the exponent with the implied decimals applied. Returns false on a malformed field.
// Sets special to 1 for an infinity, 2 for a NaN, 3 for a field without digits (zero).
struct RealText {
  bool neg = false;
  int special = 0;
  int magnitude = 0;  // rough decimal exponent, to tell overflow from underflow
  char* begin = nullptr;
  char* end = nullptr;
};

bool scan_real(std::string_view field, int implied_d, char* buf, RealText& r) {
  size_t n = 0;  // characters gathered in buf
  size_t i = 0;  // position in the field
  // The next character that counts (blanks count for nothing), or -1 at the end.
  auto next = [&]() -> int {
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    return i < field.size() ? (unsigned char)field[i] : -1;
  };
  int c = next();
  if (c == '+' || c == '-') {
    r.neg = c == '-';
    ++i;
    c = next();
  }
  if (c == -1) {
    r.special = 3;
    return true;
  }
  if (!is_digit(char(c)) && c != '.') {
    // Infinity or NaN, spelled as the host compiler accepts them.
    std::string word;
    for (; i < field.size(); ++i) {
      if (field[i] == ' ' || field[i] == '\t') continue;
      word += upper(field[i]);
      if (word.size() > 8) return false;
    }
    if (word == "INF" || word == "INFINITY") {
      r.special = 1;
      return true;
    }
    if (word == "NAN") {
      r.special = 2;
      return true;
    }
    return false;
  }
  bool point = false;
  int digits = 0;
  int lead_zeros_int = 0;  // leading zeros before the point
  int int_digits = 0;      // digits before the point
  int zeros_after = 0;     // zeros after the point before the first non-zero digit
  bool nonzero = false;
  while (true) {
    c = next();
    if (c == -1) break;
    if (c == '.') {
      if (point) return false;
      point = true;
      buf[n++] = '.';
      ++i;
      continue;
    }
    if (!is_digit(char(c))) break;
    buf[n++] = char(c);
    ++digits;
    if (!point) {
      ++int_digits;
      if (!nonzero && c == '0') ++lead_zeros_int;
    } else if (!nonzero && c == '0') {
      ++zeros_after;
    }
    if (c != '0') nonzero = true;
    ++i;
  }
  long long expo = 0;
  bool has_expo = false;
  if (c != -1) {
    char u = upper(char(c));
    if (u == 'E' || u == 'D' || u == 'Q') {
      ++i;
      c = next();
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool eneg = false;
    if (c == '+' || c == '-') {
      eneg = c == '-';
      ++i;
      c = next();
    }
    bool edigit = false;
    while (c != -1 && is_digit(char(c))) {
      if (expo < 100000) expo = expo * 10 + (c - '0');
      edigit = true;
      ++i;
      c = next();
    }
    if (!edigit || c != -1) return false;
    if (eneg) expo = -expo;
    has_expo = true;
  }
  if (digits == 0) {
    if (has_expo) return false;
    r.special = 3;  // a sign or a point alone reads as zero
    return true;
  }
  if (!point) expo -= implied_d;
  buf[n++] = 'e';
  char* e = std::to_chars(buf + n, buf + n + 24, expo).ptr;
  r.begin = buf;
  r.end = e;
  int mag =
      nonzero ? (int_digits - lead_zeros_int > 0 ? int_digits - lead_zeros_int : -zeros_after) : 0;
  r.magnitude = int(std::clamp<long long>(mag + expo, -1000000, 1000000));
  return true;
}

// The common field: blanks, an optional sign, digits with a decimal point, an optional
// exponent (E, a sign, digits: as the E edit writes it), blanks. Returns false when the field
// needs the general path (blanks inside, a D exponent, a value beyond the range ...).
// When the digits make an integer M that T holds exactly and the power of ten p that scales
// it is exact in T too (|p| <= 22 for a double, 10 for a float), the value is M / 10^-p or
// M 10^p: one operation on exact operands, correctly rounded as the decimal conversion is,
// so the same value; any other field goes to from_chars.
template <class T>
bool read_plain_real(std::string_view field, T& v) {
  constexpr std::uint64_t exact = kExactInteger<T>;
  constexpr int max_power = kExactPower<T>;
  const char* p = field.data();
  const char* end = p + field.size();
  while (p < end && *p == ' ') ++p;
  while (end > p && end[-1] == ' ') --end;
  if (p == end) return false;
  bool neg = false;
  if (*p == '-' || *p == '+') {
    neg = *p == '-';
    ++p;
  }
  const char* point = nullptr;
  int digits = 0;
  std::uint64_t acc = 0;  // the first 19 digits, the point left out
  const char* q = p;
  for (; q < end; ++q) {
    const unsigned digit = static_cast<unsigned char>(*q) - unsigned('0');
    if (digit <= 9) {
      if (digits < 19) acc = acc * 10 + digit;
      ++digits;
    } else if (*q == '.') {
      if (point) return false;
      point = q;
    } else if (*q == 'E' || *q == 'e') {
      break;
    } else {
      return false;
    }
  }
  if (!point || digits == 0) return false;
  const char* mantissa_end = q;
  int expo = 0;
  bool expo_small = true;
  if (q < end) {  // the exponent: a letter, an optional sign, at least one digit
    ++q;
    bool eneg = false;
    if (q < end && (*q == '+' || *q == '-')) {
      eneg = *q == '-';
      ++q;
    }
    if (q == end) return false;
    for (; q < end; ++q) {
      if (*q < '0' || *q > '9') return false;
      if (expo < 1000)
        expo = expo * 10 + (*q - '0');
      else
        expo_small = false;
    }
    if (eneg) expo = -expo;
  }
  if (digits <= 19 && acc <= exact && expo_small) {
    const int power = expo - int(mantissa_end - point - 1);  // decimals after the point
    if (power >= -max_power && power <= max_power) {
      v = exactly_scaled<T>(acc, power, neg);
      return true;
    }
  }
  T x{};
  auto r = std::from_chars(p, end, x);
  if (r.ptr != end || r.ec != std::errc()) return false;
  v = neg ? -x : x;
  return true;
}

template <class T>
bool read_real_as(std::string_view field, int implied_d, T& v, bool try_integer = true) {
  if (try_integer && read_simple_real(field.data(), int(field.size()), implied_d, v)) return true;
  if (read_plain_real(field, v)) return true;
  Scratch scratch(field.size() + 32);
  RealText r;
  if (!scan_real(field, implied_d, scratch.data(), r)) return false;
  if (r.special == 1) {
    v = r.neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return true;
  }
  if (r.special == 2) {
    v = std::numeric_limits<T>::quiet_NaN();
    return true;
  }
  if (r.special == 3) {
    v = T(0);
    return true;
  }
  T x{};
  auto res = std::from_chars(r.begin, r.end, x);
  if (res.ptr != r.end && res.ec != std::errc::result_out_of_range) return false;
  if (res.ec == std::errc::result_out_of_range) {
    x = r.magnitude > 0 ? std::numeric_limits<T>::infinity() : T(0);
  }
  v = r.neg ? -x : x;
  return true;
}

}  // namespace

bool read_real_field(std::string_view field, int implied_d, double& v) {
  return read_real_as(field, implied_d, v);
}

bool read_real_field_not_count(std::string_view field, int implied_d, double& v) {
  return read_real_as(field, implied_d, v, false);
}

bool read_real4_field(std::string_view field, int implied_d, float& v) {
  return read_real_as(field, implied_d, v);
}

void read_text_field(std::string_view avail, int w, int len, std::string& out) {
  // avail: the characters of the field that the record holds; the rest are blanks.
  out.assign(size_t(len), ' ');
  if (w >= len) {
    // The rightmost len characters of the field.
    int skip = w - len;
    for (int k = 0; k < len; ++k) {
      size_t at = size_t(skip + k);
      if (at < avail.size()) out[size_t(k)] = avail[at];
    }
  } else {
    size_t n = std::min(avail.size(), size_t(w));
    std::memcpy(out.data(), avail.data(), n);
  }
}

}  // namespace rt::fmt_detail

namespace rt {

void append_int_field(std::string& out, long long value, int w) {
  if (w <= 0) return;
  const size_t at = out.size();
  out.resize(at + size_t(w));
  fmt_detail::edit_int(out.data() + at, w, value);
}

void append_fixed_field(std::string& out, double value, int w, int d) {
  if (w <= 0) return;
  const size_t at = out.size();
  out.resize(at + size_t(w));
  fmt_detail::edit_fixed(out.data() + at, w, std::max(d, 0), value);
}

std::string int_field(long long value, int w) {
  std::string out;
  append_int_field(out, value, w);
  return out;
}

std::string whole_int_field(long long value, int w) {
  const std::string digits = std::to_string(value);
  const size_t width = std::max(size_t(std::max(w, 0)), digits.size());
  return std::string(width - digits.size(), ' ') + digits;
}

std::string fixed_field(double value, int w, int d) {
  std::string out;
  append_fixed_field(out, value, w, d);
  return out;
}

bool read_int_field(std::string_view field, long long& value) {
  return fmt_detail::read_int_field(field, value);
}

bool read_real_field(std::string_view field, int implied_d, double& value) {
  double v = 0.0;
  if (!fmt_detail::read_real_field(field, implied_d, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace rt
