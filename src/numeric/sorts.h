#pragma once
// The system's two shared sorts: a Shell sort with the gaps 2^m - 1 that orders a vector in
// place and returns where each sorted value came from. The exact sequence of exchanges is
// part of the behaviour: callers print equal keys in the order it leaves them.
//
// Thread safety: each call works on its arguments alone; calls may run at once.
#include <span>

namespace numeric {

namespace sorts_detail {

// Sorts key[0..n-1] ascending, perm[i] receiving the 1-based position before the sort of
// the key now at i. The first gap is half the smallest power of two above n, less one;
// each next gap halves it. Only a strictly smaller later key is exchanged.
template <typename Key>
void shell_sort(int n, std::span<Key> key, std::span<int> perm) {
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) perm[static_cast<size_t>(i)] = i + 1;
  int m = 1;
  while (m <= n) m *= 2;
  int gap = m - 1;
  for (;;) {
    gap /= 2;
    if (gap == 0) break;
    for (int i = 0; i < n - gap; ++i) {
      for (int j = i; j >= 0; j -= gap) {
        const size_t a = static_cast<size_t>(j), b = static_cast<size_t>(j + gap);
        if (!(key[b] < key[a])) break;
        std::swap(key[a], key[b]);
        std::swap(perm[a], perm[b]);
      }
    }
  }
}

}  // namespace sorts_detail

// TRIREL: sorts n reals ascending in place; perm (n entries, 1-based) tells where each came
// from. n of 0 or less touches nothing.
inline void TRIREL(int n, std::span<double> x, std::span<int> perm) {
  sorts_detail::shell_sort<double>(n, x, perm);
}

// TRIENT: the same for n integer keys.
inline void TRIENT(int n, std::span<int> key, std::span<int> perm) {
  sorts_detail::shell_sort<int>(n, key, perm);
}

}  // namespace numeric
