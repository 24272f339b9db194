#pragma once
// The interface's work arrays. The first is one region of bytes that the step procedures
// see, from a start position, as 8-byte reals, as 4-byte reals and as integers; every view
// reads and writes through memcpy, so no view aliases another's type. The second holds
// 8-character names.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

class WorkArea {
 public:
  // n8: the number of 8-byte elements.
  explicit WorkArea(int n8) : bytes_(static_cast<std::size_t>(n8 > 0 ? n8 : 0) * 8) {}
  int size8() const { return static_cast<int>(bytes_.size() / 8); }
  std::byte* data() { return bytes_.data(); }
  const std::byte* data() const { return bytes_.data(); }
  std::size_t bytes() const { return bytes_.size(); }

 private:
  std::vector<std::byte> bytes_;
};

// The work area from the 8-byte element `start` on (1-based). Positions are 1-based in the
// element size of each view: real8(i) is the i-th 8-byte element of the view, real4(i) and
// int4(i) the i-th 4-byte element. A position outside the area is a fault of the caller: it
// reads as 0 and is not written (the callers check their room first).
class WorkView {
 public:
  WorkView(WorkArea& area, int start)
      : area_(&area), offset_(static_cast<std::size_t>(start - 1) * 8) {}

  // Elements of each size from the start to the end of the area.
  int room8() const { return static_cast<int>((area_->bytes() - offset_) / 8); }
  int room4() const { return static_cast<int>((area_->bytes() - offset_) / 4); }

  double real8(int i) const { return get<double>(i); }
  float real4(int i) const { return get<float>(i); }
  int int4(int i) const { return get<int>(i); }
  void set_real8(int i, double v) { put(i, v); }
  void set_real4(int i, float v) { put(i, v); }
  void set_int4(int i, int v) { put(i, v); }

 private:
  template <class T>
  bool inside(int i) const {
    return i >= 1 && offset_ + static_cast<std::size_t>(i) * sizeof(T) <= area_->bytes();
  }
  template <class T>
  T get(int i) const {
    T v{};
    if (inside<T>(i)) {
      std::memcpy(&v, area_->data() + offset_ + static_cast<std::size_t>(i - 1) * sizeof(T),
                  sizeof(T));
    }
    return v;
  }
  template <class T>
  void put(int i, T v) {
    if (!inside<T>(i)) return;
    std::memcpy(area_->data() + offset_ + static_cast<std::size_t>(i - 1) * sizeof(T), &v,
                sizeof(T));
  }

  WorkArea* area_;
  std::size_t offset_;
};

// The names array from element `start` on (1-based), each element 8 characters; the step
// procedures keep 4-character names in it, two to an element.
class NameView {
 public:
  NameView(std::vector<std::string>& names, int start) : names_(&names), start_(start) {}
  int room4() const { return 2 * (static_cast<int>(names_->size()) - start_ + 1); }
  // The i-th 4-character word (1-based).
  std::string word4(int i) const {
    const std::string& e = element(i);
    return e.size() >= 8 ? e.substr(static_cast<std::size_t>(((i - 1) % 2) * 4), 4) : "    ";
  }
  void set_word4(int i, const std::string& w) {
    const int k = start_ - 1 + (i - 1) / 2;
    if (i < 1 || k >= static_cast<int>(names_->size())) return;
    std::string& e = (*names_)[static_cast<std::size_t>(k)];
    e.resize(8, ' ');
    std::string v = w.substr(0, 4);
    v.resize(4, ' ');
    e.replace(static_cast<std::size_t>(((i - 1) % 2) * 4), 4, v);
  }

 private:
  const std::string& element(int i) const {
    static const std::string blank(8, ' ');
    const int k = start_ - 1 + (i - 1) / 2;
    if (i < 1 || k >= static_cast<int>(names_->size())) return blank;
    return (*names_)[static_cast<std::size_t>(k)];
  }
  std::vector<std::string>* names_;
  int start_;
};
