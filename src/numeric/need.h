#pragma once
// Words of the work array that a program needs, counted in 64 bits.
//
// A program computes its need from its card values before it reads any data, and those
// values may be anything a user typed (NI=2147483647). Count every need in Words:
//
//   const Words need = Words(6) * p.NJ + max(Words(p.NJ1) * p.NJ1, Words(p.NF) * p.NJ);
//   switch (fit(need, MEMOIR)) {
//     case Fit::Within: ...;            // go on
//     case Fit::Rerun:  ...;            // ABANDO with need.words(): the launcher runs again
//     case Fit::Beyond: ...;            // no MEMOIR can hold it: a message, an error end
//   }
//
// A count that overflows even 64 bits, or a negative count (a count of words is never
// negative: it comes from parameters the program has not refused), saturates, so that it
// can only compare as beyond any MEMOIR. Card values that enter other arithmetic (NI - NI2,
// a sum of two options) are bounded with clamp_int or tested one by one.
//
// Thread safety: values and functions of their arguments alone.
#include <algorithm>
#include <climits>
#include <cstdint>

namespace numeric {

class Words {
 public:
  static constexpr long long SATURATED = LLONG_MAX;

  constexpr Words(long long n = 0) : n_(n < 0 ? SATURATED : n) {}

  constexpr long long count() const { return n_; }
  constexpr bool saturated() const { return n_ == SATURATED; }
  // The need as MEMOIR and the end lines take it; only meaningful when it fits (not Beyond).
  constexpr int words() const { return n_ > INT_MAX ? INT_MAX : static_cast<int>(n_); }

  friend constexpr Words operator+(Words a, Words b) {
    long long r = 0;
    if (a.saturated() || b.saturated() || __builtin_add_overflow(a.n_, b.n_, &r))
      return Words(SATURATED);
    return Words(r);
  }
  friend constexpr Words operator*(Words a, Words b) {
    long long r = 0;
    if (a.saturated() || b.saturated() || __builtin_mul_overflow(a.n_, b.n_, &r))
      return Words(SATURATED);
    return Words(r);
  }
  // Division by a positive divisor (n (n - 1) / 2); a saturated count stays saturated.
  friend constexpr Words operator/(Words a, long long d) {
    return a.saturated() || d <= 0 ? Words(SATURATED) : Words(a.n_ / d);
  }
  Words& operator+=(Words b) { return *this = *this + b; }
  friend constexpr bool operator==(Words a, Words b) { return a.n_ == b.n_; }
  friend constexpr bool operator<(Words a, Words b) { return a.n_ < b.n_; }
  friend constexpr Words max(Words a, Words b) { return a < b ? b : a; }

 private:
  long long n_;
};

// How a need compares with the work array.
enum class Fit {
  Within,  // need <= MEMOIR: go on
  Rerun,   // beyond MEMOIR but within what MEMOIR can hold: the launcher runs again
  Beyond,  // beyond what MEMOIR (an int) can hold: no re-run can give it
};

constexpr Fit fit(Words need, int MEMOIR) {
  if (need.count() > INT_MAX) return Fit::Beyond;
  return need.count() <= MEMOIR ? Fit::Within : Fit::Rerun;
}

// A card value computed in 64 bits and brought back to int, saturating at the ends of the
// range (NI - NI2 with NI2 = -2147483648 cannot wrap round to a small count).
constexpr int clamp_int(long long v) {
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace numeric
