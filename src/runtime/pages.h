#pragma once
// Large tables on the machine's large memory pages.
#include <cstddef>
#include <vector>

namespace rt {

// Asks the system to back the whole large pages within [p, p + bytes) with large pages where
// it gives them on request (Linux's transparent huge pages in their "madvise" mode). A table
// of tens of megabytes is then first written with a few dozen page faults instead of
// thousands, and the kernels that sweep it miss fewer address translations. A range holding
// no whole large page, or a system that does not take the request, is left as it is: the
// request changes no value, only where the memory lies.
void advise_large_pages(void* p, std::size_t bytes);

// v made to hold n copies of value, fresh storage advised as above before it is first
// written.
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

// v resized to n elements, those it held kept, fresh storage advised as above.
template <class T>
void resize_large(std::vector<T>& v, std::size_t n) {
  if (v.capacity() < n) {
    std::vector<T> fresh;
    fresh.reserve(n);
    advise_large_pages(fresh.data(), n * sizeof(T));
    fresh.assign(v.begin(), v.end());
    v.swap(fresh);
  }
  v.resize(n);
}

}  // namespace rt
