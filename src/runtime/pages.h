#pragma once
// Large tables on the machine's large memory pages.
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace rt {

// Asks the system to back the whole large pages within [p, p + bytes) with large pages where
// it gives them on request (Linux's transparent huge pages in their "madvise" mode). A table
// of tens of megabytes is then first written with a few dozen page faults instead of
// thousands, and the kernels that sweep it miss fewer address translations. A range holding
// no whole large page, or a system that does not take the request, is left as it is: the
// request changes no value, only where the memory lies.
void advise_large_pages(void* p, std::size_t bytes);

// Storage for a table: from half a large page on, whole large pages of its own, aligned on them
// and advised as above, given back to the system when released; smaller tables from the
// heap. A failure throws std::bad_alloc. (Under the address sanitizer every table comes from
// the heap, where it is checked.)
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

// v made to hold n copies of value, fresh storage advised as above before it is first
// written: for a table whose vector others take as it is.
template <class T>
void assign_large(std::vector<T>& v, std::size_t n, const T& value) {
  if (v.capacity() < n) {
    std::vector<T> fresh;
    fresh.reserve(n);
    advise_large_pages(fresh.data(), n * sizeof(T));
    v.swap(fresh);
  }
  v.assign(n, value);
}

}  // namespace rt
