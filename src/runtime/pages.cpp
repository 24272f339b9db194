#include "runtime/pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ZEVAN_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEVAN_HEAP_ONLY 1
#endif
#endif

namespace rt {

namespace {

constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;  // x86-64 and arm64 with 4 KB pages

std::uintptr_t up(std::uintptr_t x) { return (x + kLarge - 1) & ~(kLarge - 1); }

#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(ZEVAN_HEAP_ONLY)
constexpr bool kOwnPages = true;
#else
constexpr bool kOwnPages = false;
#endif

}  // namespace

// From half a large page on: what the rounding up leaves unused is less than the table.
constexpr std::size_t kOwnFrom = kLarge / 2;

void* allocate_large(std::size_t bytes) {
  if (!kOwnPages || bytes < kOwnFrom) return ::operator new(bytes);
#if defined(__linux__)
  if (bytes > SIZE_MAX - 2 * kLarge) throw std::bad_alloc();
  const std::size_t length = up(bytes);
  // A large page more than needed, so that the table can start on one; the rest is unmapped.
  void* map =
      mmap(nullptr, length + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<std::uintptr_t>(map);
  const std::uintptr_t start = up(base);
  if (start > base) munmap(map, start - base);
  const std::uintptr_t end = base + length + kLarge;
  if (end > start + length) munmap(reinterpret_cast<void*>(start + length), end - start - length);
  // Only advice: a refusal (an older kernel, large pages turned off) leaves ordinary pages.
  (void)madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
#else
  return ::operator new(bytes);
#endif
}

void release_large(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  if (!kOwnPages || bytes < kOwnFrom) return ::operator delete(p);
#if defined(__linux__)
  munmap(p, up(bytes));
#endif
}

}  // namespace rt
