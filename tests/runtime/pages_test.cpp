/*
 * Fills tables of sizes around one 2 MiB page and checks their contents, alignment, growth and
 * copies, then that impossible sizes throw.
 */
#include "runtime/pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the alignment and direct-allocation checks are skipped; GCC sets this
// macro, Clang answers through __has_feature.
constexpr bool kHeapOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif
#else
constexpr bool kHeapOnly = false;
#endif

constexpr std::size_t kLargePage = std::size_t{2} << 20;

TEST(Pages, LargeTablesHoldTheirValuesAndStartOnALargePage) {
  const std::size_t per_page = kLargePage / sizeof(double);
  // With 8-byte doubles per_page is 262144, so sizes fall just below, on and past a page boundary.
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, per_page - 1, per_page,
                        3 * per_page / 2 + 5, 4 * per_page + 1}) {
    rt::LargeVector<double> v(n, 2.5);
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(v[k], 2.5) << n;
    if (!kHeapOnly && n >= per_page) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % kLargePage, 0u) << n;
    }
    // Growing moves the table to new storage: what it held stays, the rest is zero.
    v.resize(2 * n + 3);
    for (std::size_t k = 0; k < 2 * n + 3; ++k) ASSERT_EQ(v[k], k < n ? 2.5 : 0.0) << n;
    // Even n = 0 has 3 elements by now, so back() is valid.
    v.back() = -1.0;
    rt::LargeVector<double> copy = v;
    EXPECT_EQ(copy, v);
  }
}

TEST(Pages, AnImpossibleSizeIsALackOfMemory) {
  rt::LargeAllocator<double> a;
  // The byte count, about twice SIZE_MAX, does not fit in size_t.
  EXPECT_THROW((void)a.allocate(SIZE_MAX / 4), std::bad_alloc);
  if (!kHeapOnly) {
    EXPECT_THROW((void)rt::allocate_large(SIZE_MAX / 2), std::bad_alloc);
  }
}

}  // namespace
