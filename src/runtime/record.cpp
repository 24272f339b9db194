/*
 * Packs typed items end to end into a byte buffer, with no padding, tags or lengths, and copies
 * them out again at a moving offset. Since nothing marks an item's type, a reader must ask for the
 * types in the order they were added.
 */
#include "runtime/record.h"

#include <cstring>

namespace rt {

void RecordBuilder::append(const void* p, size_t n) {
  if (n == 0) return;
  const auto* b = static_cast<const std::byte*>(p);
  bytes_.insert(bytes_.end(), b, b + n);
}

RecordBuilder& RecordBuilder::add_int(int32_t v) {
  append(&v, 4);
  return *this;
}

RecordBuilder& RecordBuilder::add_real(double v) {
  // Digits beyond single precision are lost here: 0.1 reads back as about 0.100000001.
  float f = static_cast<float>(v);
  append(&f, 4);
  return *this;
}

RecordBuilder& RecordBuilder::add_double(double v) {
  append(&v, 8);
  return *this;
}

RecordBuilder& RecordBuilder::add_name(std::string_view v) {
  char name[4] = {' ', ' ', ' ', ' '};
  // "AB" is stored as "AB" and two blanks, "ABCDE" as "ABCD".
  if (!v.empty()) std::memcpy(name, v.data(), v.size() < 4 ? v.size() : 4);
  append(name, 4);
  return *this;
}

RecordBuilder& RecordBuilder::add_ints(std::span<const int32_t> v) {
  append(v.data(), v.size_bytes());
  return *this;
}

RecordBuilder& RecordBuilder::add_reals(std::span<const double> v) {
  for (double x : v) add_real(x);
  return *this;
}

RecordBuilder& RecordBuilder::add_doubles(std::span<const double> v) {
  append(v.data(), v.size_bytes());
  return *this;
}

bool RecordCursor::take(void* p, size_t n) {
  // Comparing with what remains, not at_ + n, cannot overflow; a refusal moves nothing.
  if (remaining() < n) return false;
  // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
  if (n == 0) return true;
  std::memcpy(p, rec_.data() + at_, n);
  at_ += n;
  return true;
}

bool RecordCursor::get_int(int32_t& v) { return take(&v, 4); }

bool RecordCursor::get_real(double& v) {
  float f = 0.0f;
  if (!take(&f, 4)) return false;
  v = f;
  return true;
}

bool RecordCursor::get_double(double& v) { return take(&v, 8); }

bool RecordCursor::get_name(std::string& v) {
  char name[4];
  if (!take(name, 4)) return false;
  v.assign(name, 4);
  return true;
}

bool RecordCursor::get_ints(std::span<int32_t> v) {
  if (remaining() < v.size_bytes()) return false;
  return take(v.data(), v.size_bytes());
}

bool RecordCursor::get_reals(std::span<double> v) {
  // Checked for the whole run, so no get_real below fails midway: with 10 bytes left, three reals
  // need 12 and none is read.
  if (remaining() < 4 * v.size()) return false;
  for (double& x : v) get_real(x);
  return true;
}

bool RecordCursor::get_doubles(std::span<double> v) {
  if (remaining() < v.size_bytes()) return false;
  return take(v.data(), v.size_bytes());
}

bool RecordCursor::skip(size_t bytes) {
  if (remaining() < bytes) return false;
  at_ += bytes;
  return true;
}

}  // namespace rt
