#pragma once
// Large tables on the machine's large memory pages.
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace rt {

// Storage for a table: from half a large page on, whole large pages of its own, aligned on
// them, asked of the system as large pages where it gives them on request (Linux's transparent
// huge pages in their "madvise" mode), given back to the system when released; smaller tables
// from the heap. A table of tens of megabytes is then first written with a few dozen page
// faults instead of thousands, and the kernels that sweep it miss fewer address
// translations; a system that does not take the request leaves ordinary pages, and no value
// changes. A failure throws std::bad_alloc. (Under the address sanitizer every table comes
// from the heap, where it is checked.)
void* allocate_large(std::size_t bytes);
void release_large(void* p, std::size_t bytes) noexcept;

// The allocator of a vector that holds a large table.
template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_large(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { release_large(p, n * sizeof(T)); }
  friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace rt
