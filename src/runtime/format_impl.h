#pragma once
// Internals of the run-time formats: the parsed form of a format text and the field
// editors shared by the formatted and free-form transfers.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/digits.h"
#include "runtime/format.h"

namespace rt {
namespace fmt_detail {

// Bounds of the numbers a format text may hold. Widths and counts beyond them are errors
// at parse time, so that no transfer builds an absurd record.
constexpr int kMaxRepeat = 9999;  // repeat count of an edit, a group or "/"
constexpr int kMaxWidth = 9999;   // field width w, decimals d, X count, T column
constexpr int kMaxDepth = 16;     // nesting of groups
// Edits carried out in one pass through a format, its repeat counts expanded: nested
// repeat counts must not turn a short text into a transfer that never ends.
constexpr long long kMaxExpanded = 1000000;
constexpr size_t kMaxRecord = 1 << 20;  // characters of a record written

// One edit of a parsed format, in text order.
struct Edit {
  enum Op : std::uint8_t {
    A,      // characters; has_w false: the item's own length
    I,      // integer
    F,      // real, fixed point
    E,      // real, exponent form, letter E
    D,      // real, exponent form, letter D
    Z,      // integer in hexadecimal (output)
    X,      // move w positions right
    T,      // move to column w (1-based)
    Slash,  // end of record, rep times
    Lit,    // quoted text, written as it stands
    Open,   // group opening, repeated rep times
    Close,  // group closing
    End,    // the closing parenthesis of the whole format
  };
  Op op = End;
  bool has_w = false;  // A only: a width was given
  int rep = 1;         // repeat count (data edits, groups, "/")
  int w = 0;           // width; X count; T column
  int d = 0;           // decimals of F, E, D
  int lit = 0;         // Lit: offset of its text in Impl::literals
  int lit_len = 0;     // Lit: length of its text
  int match = 0;       // Open: index of its Close; Close: index of its Open
  int offset = 0;      // offset of the edit in the format text
};

inline bool is_data(Edit::Op op) {
  return op == Edit::A || op == Edit::I || op == Edit::F || op == Edit::E || op == Edit::D ||
         op == Edit::Z;
}

}  // namespace fmt_detail

struct Format::Impl {
  std::string text;                     // the text as given
  std::vector<fmt_detail::Edit> edits;  // the edits, ending with End
  std::string literals;                 // texts of the quoted literals, one after another
  int reversion = 0;                    // where a format used up starts again
  bool reversion_has_data = false;      // some data edit from `reversion` to the end
};

namespace fmt_detail {

// Output editors: each writes exactly w characters at out (asterisks when the value
// does not fit). They return false when the edit cannot take the value at all.
void edit_int(char* out, int w, long long v);
void edit_hex(char* out, int w, long long v);
bool edit_fixed(char* out, int w, int d, double v);
bool edit_exp(char* out, int w, int d, double v, char letter);
void edit_text(char* out, int w, std::string_view t);

// Input conversions of one field (blanks count for nothing, a blank field is zero).
// implied_d: decimals implied when the field has no decimal point.
bool read_int_field(std::string_view field, long long& v);
bool read_real_field(std::string_view field, int implied_d, double& v);
bool read_real4_field(std::string_view field, int implied_d, float& v);
// read_real_field for a field that read_simple_real has refused: the same value, without
// trying the field again the short way.
bool read_real_field_not_count(std::string_view field, int implied_d, double& v);

// The fast readings of a real field below share one rule: an integer M that T holds
// exactly (at most kExactInteger<T>) scaled by a power of ten p that T holds exactly too
// (|p| <= kExactPower<T>) is M / 10^-p or M 10^p, one operation on exact operands, correctly
// rounded as the decimal conversion is.
template <class T>
inline constexpr std::uint64_t kExactInteger = std::is_same_v<T, double> ? std::uint64_t(1) << 53
                                                                         : std::uint64_t(1) << 24;
template <class T>
inline constexpr int kExactPower = std::is_same_v<T, double> ? 22 : 10;

// (neg ? -1 : 1) M 10^power, for M and power within the bounds above.
template <class T>
inline T exactly_scaled(std::uint64_t M, int power, bool neg) {
  const auto& powers = kExactTens;
  T x = static_cast<T>(M);
  if (power < 0)
    x /= static_cast<T>(powers[-power]);
  else if (power > 0)
    x *= static_cast<T>(powers[power]);
  return neg ? -x : x;
}

// The field of a table of counts under Fw.d, Ew.d or Dw.d: blanks alone, or digits with an
// optional sign between blanks ("   2", "  -15", "0007"). Its value is the integer times
// 10^-implied_d: when the integer and the power of ten are both exact in T, one division is
// correctly rounded, as the decimal conversion is. Sets v exactly as read_real_field (or
// read_real4_field) does and returns true; false leaves v alone and sends the field to the
// general conversion (a point, an exponent, a blank between digits, more digits than T holds
// exactly ...).
template <class T>
inline bool read_count_field(const char* p, int w, int implied_d, T& v) {
  constexpr std::uint64_t exact = kExactInteger<T>;
  constexpr int max_power = kExactPower<T>;
  const char* end = p + w;
  while (p < end && *p == ' ') ++p;
  if (p == end) {  // a blank field is zero
    v = T(0);
    return true;
  }
  bool neg = false;
  if (*p == '-' || *p == '+') {
    neg = *p == '-';
    ++p;
  }
  const char* first = p;
  std::uint64_t acc = 0;
  p = digit_run(p, end, acc);
  const long digits = p - first;
  if (digits == 0 || digits > 16) return false;
  for (; p < end; ++p)
    if (*p != ' ') return false;
  if (acc > exact || implied_d < 0 || implied_d > max_power) return false;
  v = exactly_scaled<T>(acc, -implied_d, neg);
  return true;
}
// n characters (1 to 8), digits and at most one point, read a word at a time: the digits as
// an integer and the decimals after the point (implied_d without one). False for any other
// character.
inline bool short_digits(const char* p, int n, int implied_d, std::uint64_t& mantissa,
                         int& decimals) {
  int after = 0;
  if (!short_marked_digits(p, n, true, false, mantissa, after)) return false;
  decimals = after < 0 ? implied_d : after;
  return true;
}

// The common real field in one pass: blanks, an optional sign, digits with or without a
// point, an optional exponent (E or e, a sign, at most four digits), blanks. When the digits
// make an integer M that T holds exactly and the power of ten p that scales it (the exponent
// less the decimals, or the implied decimals without a point) is exact in T, the value is
// M / 10^-p or M 10^p: one operation on exact operands, correctly rounded as the decimal
// conversion is. Sets v exactly as read_real_field (or read_real4_field) does and returns
// true; false leaves v alone and sends the field to the general conversion.
template <class T>
inline bool read_simple_real(const char* p, int w, int implied_d, T& v) {
  constexpr std::uint64_t exact = kExactInteger<T>;
  constexpr int max_power = kExactPower<T>;
  const char* end = p + w;
  while (p < end && *p == ' ') ++p;
  if (p == end) {  // a blank field is zero
    v = T(0);
    return true;
  }
  bool neg = false;
  if (*p == '-' || *p == '+') {
    neg = *p == '-';
    ++p;
  }
  // The common field: a few digits and a point, nothing after them.
  if (end - p <= 8 && end > p) {
    std::uint64_t m = 0;
    int decimals = 0;
    if (short_digits(p, int(end - p), implied_d, m, decimals) && m <= exact &&
        decimals >= -max_power && decimals <= max_power) {
      v = exactly_scaled<T>(m, -decimals, neg);
      return true;
    }
  }
  std::uint64_t acc = 0;
  int digits = 0;
  int decimals = -1;  // no point yet
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
    if (digit <= 9) {
      if (digits < 19) acc = acc * 10 + digit;
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (*p == '.' && decimals < 0) {
      decimals = 0;
    } else {
      break;
    }
  }
  if (digits == 0 || digits > 19 || acc > exact) return false;
  int expo = 0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool eneg = false;
    if (p < end && (*p == '+' || *p == '-')) {
      eneg = *p == '-';
      ++p;
    }
    int edigits = 0;
    for (; p < end; ++p) {
      const unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
      if (digit > 9) break;
      // A fifth digit leaves this path before the exponent can overflow.
      if (++edigits > 4) return false;
      expo = expo * 10 + int(digit);
    }
    if (edigits == 0) return false;
    if (eneg) expo = -expo;
  }
  for (; p < end; ++p)
    if (*p != ' ') return false;
  const int power = expo - (decimals >= 0 ? decimals : implied_d);
  if (power < -max_power || power > max_power) return false;
  v = exactly_scaled<T>(acc, power, neg);
  return true;
}

// The value of an item of length len read through an A edit of width w; avail holds the
// characters of the field that the record has, the rest of the field being blanks.
void read_text_field(std::string_view avail, int w, int len, std::string& out);

}  // namespace fmt_detail
}  // namespace rt
