#pragma once
// Unformatted records of mixed items, as the sequential binary units keep them:
// 4-byte integers, 4-byte reals, 8-byte reals and 4-character names, in host byte order.
// A RecordBuilder appends items; a RecordCursor takes them out again in the same order and
// may stop before the end of the record (a record read in part).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class RecordBuilder {
 public:
  RecordBuilder& add_int(int32_t v);
  RecordBuilder& add_real(double v);            // stored as a 4-byte real
  RecordBuilder& add_double(double v);          // stored as an 8-byte real
  RecordBuilder& add_name(std::string_view v);  // 4 characters, cut or blank-padded
  RecordBuilder& add_ints(std::span<const int32_t> v);
  RecordBuilder& add_reals(std::span<const double> v);
  RecordBuilder& add_doubles(std::span<const double> v);

  std::span<const std::byte> bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }
  void clear() { bytes_.clear(); }
  void reserve(size_t n) { bytes_.reserve(n); }

 private:
  void append(const void* p, size_t n);
  std::vector<std::byte> bytes_;
};

// Reads items in order from a record. Each get returns false, leaving its target unchanged,
// when the record has too few bytes left: the caller reports IOSTAT_BAD_RECORD.
class RecordCursor {
 public:
  explicit RecordCursor(std::span<const std::byte> record) : rec_(record) {}

  bool get_int(int32_t& v);
  bool get_real(double& v);       // a 4-byte real, widened
  bool get_double(double& v);     // an 8-byte real
  bool get_name(std::string& v);  // 4 characters
  bool get_ints(std::span<int32_t> v);
  bool get_reals(std::span<double> v);
  bool get_doubles(std::span<double> v);
  bool skip(size_t bytes);

  size_t remaining() const { return rec_.size() - at_; }
  bool at_end() const { return at_ == rec_.size(); }

 private:
  bool take(void* p, size_t n);
  std::span<const std::byte> rec_;
  size_t at_ = 0;
};

}  // namespace rt
