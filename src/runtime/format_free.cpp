// Free-form (list-directed) transfers in the host compiler's layout.
//
// Output: a line begins with a blank; items are separated by one blank, except between two
// texts, which follow each other directly; an integer takes 11 columns (20 beyond the range
// of a 4-byte integer); a real takes 25 columns with 17 significant digits (16 columns and 9
// digits in single precision), in fixed form when its magnitude allows, followed by the
// blanks that stand for an exponent, else in exponent form.
//
// Input: values separated by blanks, commas or the ends of records, which the read passes
// on until every item has its value; texts quoted with ' or " (a doubled quote stands for
// one) or plain words; r*value repeats a value, and an empty value between commas leaves
// its item as it was; "/" ends the read.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/format_impl.h"
#include "runtime/units.h"

namespace rt {
namespace {

void pad_right_justified(std::string& line, std::string_view s, size_t w) {
  if (s.size() < w) line.append(w - s.size(), ' ');
  line.append(s);
}

void free_int(std::string& line, long long v) {
  char buf[24];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  bool small = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
  pad_right_justified(line, std::string_view(buf, size_t(end - buf)), small ? 11 : 20);
}

void free_real(std::string& line, double v, bool single) {
  const int d = single ? 9 : 17;      // significant digits
  const size_t w = single ? 16 : 25;  // width of the item
  const int e = single ? 2 : 3;       // exponent digits
  const size_t tail = size_t(e) + 2;  // blanks in place of an exponent
  char out[64];
  size_t n = 0;
  if (std::signbit(v) && !std::isnan(v)) out[n++] = '-';
  double a = std::fabs(v);
  if (std::isnan(v) || std::isinf(v)) {
    const char* word = std::isnan(v) ? "NaN" : "Infinity";
    std::memcpy(out + n, word, std::strlen(word));
    n += std::strlen(word);
    pad_right_justified(line, std::string_view(out, n), w);
    return;
  }
  char digits[32];
  int x = 0;  // decimal exponent of the first digit
  if (a == 0) {
    std::memset(digits, '0', size_t(d));
  } else {
    char sci[48];
    char* end = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, d - 1).ptr;
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, size_t(d - 1));
    const char* p = sci + d + 2;  // after "d.ddd" and 'e'
    std::from_chars(p + (*p == '+' ? 1 : 0), end, x);
  }
  if (a == 0 || (x >= -1 && x < d)) {
    if (x < 0) {
      out[n++] = '0';
      out[n++] = '.';
      std::memcpy(out + n, digits, size_t(d));
      n += size_t(d);
    } else {
      std::memcpy(out + n, digits, size_t(x) + 1);
      n += size_t(x) + 1;
      out[n++] = '.';
      std::memcpy(out + n, digits + x + 1, size_t(d - x - 1));
      n += size_t(d - x - 1);
    }
    pad_right_justified(line, std::string_view(out, n), w - tail);
    line.append(tail, ' ');
    return;
  }
  out[n++] = digits[0];
  out[n++] = '.';
  std::memcpy(out + n, digits + 1, size_t(d - 1));
  n += size_t(d - 1);
  out[n++] = 'E';
  out[n++] = x < 0 ? '-' : '+';
  char eb[8];
  char* ee = std::to_chars(eb, eb + sizeof eb, x < 0 ? -x : x).ptr;
  for (int k = int(ee - eb); k < e; ++k) out[n++] = '0';
  std::memcpy(out + n, eb, size_t(ee - eb));
  n += size_t(ee - eb);
  pad_right_justified(line, std::string_view(out, n), w);
}

// Reads the values of a free-form input.
class FreeReader {
 public:
  FreeReader(std::span<const InItem> items, const RecordSource& source)
      : items_(items), source_(source) {}

  int run() {
    if (int st = source_(rec_)) return st;
    size_t k = 0;
    bool after_value = false;  // a comma now only ends the value before it
    while (k < items_.size()) {
      int st = skip_blanks();
      if (st) return st;
      char c = rec_[pos_];
      if (c == '/') return 0;
      if (c == ',') {
        ++pos_;
        if (!after_value) ++k;  // an empty value: the item keeps its value
        after_value = false;
        continue;
      }
      // r*value, or r* alone for r empty values
      long repeat = 1;
      bool is_null = false;
      size_t p = pos_;
      while (p < rec_.size() && rec_[p] >= '0' && rec_[p] <= '9') ++p;
      if (p > pos_ && p < rec_.size() && rec_[p] == '*') {
        auto r = std::from_chars(rec_.data() + pos_, rec_.data() + p, repeat);
        if (r.ec != std::errc() || repeat < 1) return IOSTAT_FORMAT;
        pos_ = p + 1;
        is_null = pos_ >= rec_.size() || rec_[pos_] == ' ' || rec_[pos_] == '\t' ||
                  rec_[pos_] == ',' || rec_[pos_] == '/';
      }
      bool quoted = false;
      if (!is_null) {
        if (int st2 = token(quoted)) return st2;
      }
      for (long r = 0; r < repeat && k < items_.size(); ++r, ++k) {
        if (is_null) continue;
        if (int st4 = assign(items_[k], quoted)) return st4;
      }
      after_value = true;
    }
    return 0;
  }

 private:
  // Passes blanks, and the ends of records, which count as blanks.
  int skip_blanks() {
    while (true) {
      while (pos_ < rec_.size() && (rec_[pos_] == ' ' || rec_[pos_] == '\t')) ++pos_;
      if (pos_ < rec_.size()) return 0;
      pos_ = 0;
      if (int st = source_(rec_)) return st;
    }
  }

  // The value at pos_: a quoted text (which may go on in the next record) or a word up to
  // the next blank, comma, "/" or end of record.
  int token(bool& quoted) {
    value_.clear();
    char q = rec_[pos_];
    if (q == '\'' || q == '"') {
      quoted = true;
      ++pos_;
      while (true) {
        if (pos_ >= rec_.size()) {
          pos_ = 0;
          if (int st = source_(rec_)) return st;
          continue;
        }
        char c = rec_[pos_++];
        if (c == q) {
          if (pos_ < rec_.size() && rec_[pos_] == q) {
            value_ += q;
            ++pos_;
            continue;
          }
          return 0;
        }
        value_ += c;
      }
    }
    quoted = false;
    while (pos_ < rec_.size()) {
      char c = rec_[pos_];
      if (c == ' ' || c == '\t' || c == ',' || c == '/') break;
      value_ += c;
      ++pos_;
    }
    return 0;
  }

  int assign(const InItem& it, bool quoted) {
    switch (it.kind) {
      case InItem::Text:
        it.t->assign(value_, 0, std::min(value_.size(), size_t(std::max(it.len, 0))));
        if (it.t->size() < size_t(std::max(it.len, 0))) it.t->resize(size_t(it.len), ' ');
        return 0;
      case InItem::Int: {
        long long v = 0;
        if (quoted || !fmt_detail::read_int_field(value_, v)) return IOSTAT_FORMAT;
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
          return IOSTAT_FORMAT;
        }
        *it.i = int(v);
        return 0;
      }
      case InItem::Real:
        if (quoted || !fmt_detail::read_real_field(value_, 0, *it.r)) return IOSTAT_FORMAT;
        return 0;
      case InItem::Real4:
        if (quoted || !fmt_detail::read_real4_field(value_, 0, *it.f)) return IOSTAT_FORMAT;
        return 0;
    }
    return IOSTAT_FORMAT;
  }

  std::span<const InItem> items_;
  const RecordSource& source_;
  std::string rec_;
  size_t pos_ = 0;
  std::string value_;
};

}  // namespace

namespace {

std::string build_free_line(std::span<const OutItem> items) {
  std::string line;
  if (items.empty()) return line;
  line.reserve(32 * items.size());
  line += ' ';
  bool first = true, prev_text = false;
  for (const OutItem& it : items) {
    if (!first && !(prev_text && it.kind == OutItem::Text)) line += ' ';
    first = false;
    switch (it.kind) {
      case OutItem::Text:
        line.append(it.t);
        break;
      case OutItem::Int:
        free_int(line, it.i);
        break;
      case OutItem::Real:
        free_real(line, it.r, it.single);
        break;
    }
    prev_text = it.kind == OutItem::Text;
  }
  return line;
}

}  // namespace

std::string free_line(std::initializer_list<OutItem> items) {
  return build_free_line(std::span<const OutItem>(items.begin(), items.size()));
}

int write_free(UnitTable& units, int unit, std::span<const OutItem> items) {
  return units.write_line(unit, build_free_line(items));
}

int write_free(UnitTable& units, int unit, std::initializer_list<OutItem> items) {
  return write_free(units, unit, std::span<const OutItem>(items.begin(), items.size()));
}

int read_free(std::span<const InItem> items, const RecordSource& source) {
  return FreeReader(items, source).run();
}

int read_free_unit(UnitTable& units, int unit, std::initializer_list<InItem> items) {
  return read_free(std::span<const InItem>(items.begin(), items.size()),
                   [&](std::string& r) { return units.read_line(unit, r); });
}

}  // namespace rt
