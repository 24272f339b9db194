#include "runtime/pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rt {

void advise_large_pages(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;  // x86-64 and arm64 with 4 KB pages
  const auto from = reinterpret_cast<std::uintptr_t>(p);
  if (p == nullptr || bytes < kLarge) return;
  const std::uintptr_t first = (from + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t last = (from + bytes) & ~(kLarge - 1);
  if (last <= first) return;
  // Only advice: a refusal (an older kernel, large pages turned off) leaves ordinary pages.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace rt
