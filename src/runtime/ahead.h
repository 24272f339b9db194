#pragma once
// How many rows a reader of a table reads ahead, and when: 256 rows at first, twice as many
// after each read that took all it read, up to 16,384. A read that stopped early (a row of
// another form) leaves as many rows to the reader of one row at a time as it read in vain, and
// reads 256 again next time: a table of many rows of other forms costs at most twice the
// reading of its rows.
#include <algorithm>
#include <cstddef>

namespace rt {

class AheadPolicy {
 public:
  static constexpr std::size_t kFirst = 256;  // rows read ahead at first
  static constexpr std::size_t kMost = 16384;  // rows read ahead at most, at once

  // Rows to read ahead next time.
  std::size_t size() const { return size_; }
  // Whether rows are left to the reader of one row at a time before the next read ahead.
  bool waiting() const { return wait_ > 0; }
  // A row read one at a time: one fewer to wait for.
  void read_alone() {
    if (wait_ > 0) --wait_;
  }
  // A read ahead of `read` rows took `taken` of them; `stopped` when it stopped early otherwise
  // (a record it could not read).
  void after(std::size_t read, std::size_t taken, bool stopped = false) {
    if (taken < read || stopped) {
      wait_ = read - taken;
      size_ = kFirst;
    } else {
      size_ = std::min(2 * size_, kMost);
    }
  }
  void reset() { size_ = kFirst, wait_ = 0; }

 private:
  std::size_t size_ = kFirst;
  std::size_t wait_ = 0;
};

}  // namespace rt
