// Formatted transfers: the walk through a parsed format that hands each data edit its
// item, on records of units and of texts in memory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/format_impl.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace rt {
namespace {

using fmt_detail::Edit;

const Format::Impl& empty_format() {
  static const Format::Impl empty = [] {
    Format::Impl f;
    f.text = "()";
    f.edits.push_back(Edit{});
    return f;
  }();
  return empty;
}

// One formatted transfer of nitems items. The context carries out the edits on its
// record; the walk handles groups with their repeat counts, the repeat count of a data
// edit, the end of the transfer at the first data edit that finds no item left (the
// control edits and texts met before it are still carried out), and reversion: a format
// used up with items left starts a new record and goes on at its last top-level group,
// or at its beginning when it has none.
template <class Ctx>
int walk(const Format::Impl& f, size_t nitems, Ctx& ctx) {
  struct Frame {
    int open;  // index of the group's Open edit
    int left;  // passes still to make
  };
  Frame stack[fmt_detail::kMaxDepth + 1];
  int depth = 0;
  size_t item = 0;
  int pc = 0;
  int rep_left = 0;  // repetitions of the current data edit still to make
  const Edit* edits = f.edits.data();
  for (;;) {
    const Edit& e = edits[pc];
    switch (e.op) {
      case Edit::Open:
        stack[depth++] = Frame{pc, e.rep};
        ++pc;
        break;
      case Edit::Close:
        if (--stack[depth - 1].left > 0) {
          pc = stack[depth - 1].open + 1;
        } else {
          --depth;
          ++pc;
        }
        break;
      case Edit::End:
        if (item >= nitems) return 0;
        // A format whose repeated part holds no data edit would never take the items.
        if (!f.reversion_has_data) return IOSTAT_FORMAT;
        if (int st = ctx.next_record()) return st;
        pc = f.reversion;
        break;
      case Edit::Slash:
        for (int k = 0; k < e.rep; ++k) {
          if (int st = ctx.next_record()) return st;
        }
        ++pc;
        break;
      case Edit::X:
        ctx.pos += size_t(e.w);
        ++pc;
        break;
      case Edit::T:
        ctx.pos = size_t(e.w - 1);
        ++pc;
        break;
      case Edit::Lit:
        if (int st = ctx.literal(f.literals.data() + e.lit, e.lit_len)) return st;
        ++pc;
        break;
      default: {
        if (item >= nitems) return 0;
        if (rep_left == 0) rep_left = e.rep;
        // The repetitions of one data edit are handed over as one run of items.
        const size_t n = std::min(size_t(rep_left), nitems - item);
        if (int st = ctx.data_run(e, item, n)) return st;
        item += n;
        rep_left -= int(n);
        if (rep_left == 0) ++pc;
        break;
      }
    }
  }
}

// Output: the record is built in place; X and T only move the position, so that a record
// ends at its last character written (no trailing blanks from a final X). The records go
// one at a time to a sink, or stay one after another in the buffer, each ended by a newline.
struct WriteContext {
  std::span<const OutItem> items;
  const RecordSink* sink;  // null: the records stay in buf
  std::string& buf;
  size_t start;               // where the record begins in buf
  size_t pos = 0;             // position in the record
  size_t records = 0;         // records finished so far
  FieldLoss* loss = nullptr;  // where the first value that did not fit is noted

  WriteContext(std::span<const OutItem> it, const RecordSink* s, std::string& b, FieldLoss* l)
      : items(it), sink(s), buf(b), start(b.size()), loss(l) {}

  // A numeric edit fills its field with asterisks only when the value does not fit.
  void check_fit(const char* p, int w, size_t k) {
    if (loss == nullptr || loss->lost || w <= 0) return;
    const bool not_finite = items[k].kind == OutItem::Real && !std::isfinite(items[k].r);
    if (*p != '*' && !not_finite) return;
    loss->lost = true;
    loss->not_finite = not_finite;
    loss->item = k;
    loss->record = records;
    loss->width = w;
  }

  char* field(int w) {
    const size_t end = start + pos + size_t(w);
    if (buf.size() < end) buf.resize(end, ' ');
    char* p = buf.data() + start + pos;
    pos += size_t(w);
    return p;
  }

  // Ends the record.
  int next_record() {
    int st = 0;
    if (sink != nullptr) {
      st = (*sink)(std::string_view(buf).substr(start));
      buf.resize(start);
    } else {
      buf.push_back('\n');
      start = buf.size();
    }
    pos = 0;
    ++records;
    return st;
  }

  bool too_long(int w) const { return pos + size_t(w) > fmt_detail::kMaxRecord; }

  int literal(const char* s, int n) {
    if (too_long(n)) return IOSTAT_FORMAT;
    if (n > 0) std::memcpy(field(n), s, size_t(n));
    return 0;
  }

  // A run of integers under one Iw, or of reals under one Fw.d, Ew.d or Dw.d, is edited
  // straight into the record, which grows once for the whole run; anything else goes an
  // item at a time.
  int data_run(const Edit& e, size_t first, size_t n) {
    const bool ints = e.op == Edit::I;
    const bool reals = e.op == Edit::F || ((e.op == Edit::E || e.op == Edit::D) && e.d > 0);
    if ((ints || reals) && n > 1 && pos + n * size_t(e.w) <= fmt_detail::kMaxRecord) {
      const OutItem::Kind kind = ints ? OutItem::Int : OutItem::Real;
      bool same = true;
      for (size_t k = first; k < first + n; ++k) same = same && items[k].kind == kind;
      if (same) {
        const int w = e.w;
        char* p = field(int(n) * w);
        const char letter = e.op == Edit::D ? 'D' : 'E';
        for (size_t k = first; k < first + n; ++k, p += w) {
          if (ints)
            fmt_detail::edit_int(p, w, items[k].i);
          else if (e.op == Edit::F)
            fmt_detail::edit_fixed(p, w, e.d, items[k].r);
          else
            fmt_detail::edit_exp(p, w, e.d, items[k].r, letter);
          check_fit(p, w, k);
        }
        return 0;
      }
    }
    for (size_t k = first; k < first + n; ++k) {
      if (int st = data(e, k)) return st;
    }
    return 0;
  }

  int data(const Edit& e, size_t k) {
    const OutItem& it = items[k];
    if (too_long(e.op == Edit::A && !e.has_w ? int(it.t.size()) : e.w)) return IOSTAT_FORMAT;
    switch (e.op) {
      case Edit::A: {
        if (it.kind != OutItem::Text) return IOSTAT_FORMAT;
        int w = e.has_w ? e.w : int(it.t.size());
        fmt_detail::edit_text(field(w), w, it.t);
        return 0;
      }
      case Edit::I: {
        if (it.kind != OutItem::Int) return IOSTAT_FORMAT;
        char* p = field(e.w);
        fmt_detail::edit_int(p, e.w, it.i);
        check_fit(p, e.w, k);
        return 0;
      }
      case Edit::Z: {
        if (it.kind != OutItem::Int) return IOSTAT_FORMAT;
        char* p = field(e.w);
        fmt_detail::edit_hex(p, e.w, it.i);
        check_fit(p, e.w, k);
        return 0;
      }
      case Edit::F: {
        if (it.kind != OutItem::Real) return IOSTAT_FORMAT;
        char* p = field(e.w);
        fmt_detail::edit_fixed(p, e.w, e.d, it.r);
        check_fit(p, e.w, k);
        return 0;
      }
      case Edit::E:
      case Edit::D: {
        if (it.kind != OutItem::Real) return IOSTAT_FORMAT;
        size_t at = pos;
        char* p = field(e.w);
        if (!fmt_detail::edit_exp(p, e.w, e.d, it.r, e.op == Edit::E ? 'E' : 'D')) {
          pos = at;
          return IOSTAT_FORMAT;
        }
        check_fit(p, e.w, k);
        return 0;
      }
      default:
        return IOSTAT_FORMAT;
    }
  }
};

// Input: a short record reads as if padded with blanks; numeric fields count blanks for
// nothing, and a blank field is zero.
struct ReadContext {
  std::span<const InItem> items;
  // A row of reals read after the items: every data edit past the items must then be F, E
  // or D; item k (from items.size() on) is reals[k - items.size()].
  double* reals = nullptr;
  bool missing_past_end = false;  // a field that begins past the record's end is missing
  const RecordSource& source;
  bool comma_ends_field;
  std::string& rec;
  size_t pos = 0;
  // A tab in a record of a file has no column: a field that it falls in or after cannot be
  // read (the field is taken, then refused); one after the last field read does no harm.
  size_t first_tab = std::string::npos;
  bool tab_met = false;

  ReadContext(std::span<const InItem> it, const RecordSource& s, bool comma, std::string& r)
      : items(it), source(s), comma_ends_field(comma), rec(r) {}

  int next_record() {
    pos = 0;
    const int st = source(rec);
    first_tab = comma_ends_field && st == 0 ? rec.find('\t') : std::string::npos;
    return st;
  }

  int literal(const char*, int) { return IOSTAT_FORMAT; }  // a quoted text cannot be read

  // The characters of the next field of width w that the record holds.
  std::string_view take(int w, bool numeric) {
    if (first_tab < pos + size_t(w)) tab_met = true;
    size_t start = std::min(pos, rec.size());
    size_t stop = std::min(pos + size_t(w), rec.size());
    if (numeric && comma_ends_field) {
      const char* base = rec.data();
      const void* c = std::memchr(base + start, ',', stop - start);
      if (c) {
        size_t at = size_t(static_cast<const char*>(c) - base);
        pos = at + 1;
        return std::string_view(base + start, at - start);
      }
    }
    pos += size_t(w);
    return std::string_view(rec.data() + start, stop - start);
  }

  // A run of numeric fields that lie whole in the record, before its first tab and (in a
  // file) its first comma, is read field after field without the checks that take() makes
  // for each; the fields from the first that is not such go the general way.
  int data_run(const Edit& e, size_t first, size_t n) {
    size_t done = 0;
    if (n > 1) {
      if (int st = whole_fields(e, first, n, done)) return st;
    }
    for (size_t k = first + done; k < first + n; ++k) {
      if (int st = data(e, k)) return st;
    }
    return 0;
  }

  // Reads the leading fields of a run that need none of take()'s cuts; `done` takes how many.
  int whole_fields(const Edit& e, size_t first, size_t n, size_t& done) {
    if (!is_number(e.op) || e.w <= 0) return 0;
    const size_t w = size_t(e.w);
    const size_t limit = std::min(rec.size(), first_tab);
    if (pos >= limit) return 0;
    size_t m = std::min(n, (limit - pos) / w);
    if (m == 0) return 0;
    const char* base = rec.data() + pos;
    if (comma_ends_field) {
      if (const void* c = std::memchr(base, ',', m * w))
        m = size_t(static_cast<const char*>(c) - base) / w;
    }
    for (size_t k = 0; k < m; ++k) {
      pos += w;
      ++done;
      if (int st = number(e, first + k, std::string_view(base + k * w, w))) return st;
    }
    return 0;
  }

  int data(const Edit& e, size_t k) {
    if (missing_past_end && pos >= rec.size()) return IOSTAT_BAD_RECORD;
    const int st = field(e, k);
    return tab_met ? IOSTAT_FORMAT : st;
  }

  int field(const Edit& e, size_t k) {
    if (e.op == Edit::A && !(reals && k >= items.size())) {
      const InItem& it = items[k];
      if (it.kind != InItem::Text) return IOSTAT_FORMAT;
      int w = e.has_w ? e.w : it.len;
      std::string_view f = take(w, false);
      fmt_detail::read_text_field(f, w, it.len, *it.t);
      return 0;
    }
    if (!is_number(e.op)) return IOSTAT_FORMAT;  // Z is an output edit here
    return number(e, k, take(e.w, true));
  }

  static bool is_number(Edit::Op op) {
    return op == Edit::I || op == Edit::F || op == Edit::E || op == Edit::D;
  }

  // Item k from the text of its field under the numeric edit e.
  int number(const Edit& e, size_t k, std::string_view f) {
    const bool real = e.op != Edit::I;
    if (reals && k >= items.size())
      return real && read_double(f, e.d, reals[k - items.size()]) ? 0 : IOSTAT_FORMAT;
    const InItem& it = items[k];
    if (!real) {
      long long v = 0;
      if (it.kind != InItem::Int || !fmt_detail::read_int_field(f, v) ||
          v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return IOSTAT_FORMAT;
      *it.i = int(v);
      return 0;
    }
    if (it.kind == InItem::Real) return read_double(f, e.d, *it.r) ? 0 : IOSTAT_FORMAT;
    if (it.kind == InItem::Real4)
      return fmt_detail::read_real4_field(f, e.d, *it.f) ? 0 : IOSTAT_FORMAT;
    return IOSTAT_FORMAT;
  }

  // read_real_field, the common field taken here without a call.
  static bool read_double(std::string_view f, int d, double& v) {
    return fmt_detail::read_simple_real(f.data(), int(f.size()), d, v) ||
           fmt_detail::read_real_field_not_count(f, d, v);
  }
};

}  // namespace

int Format::write(std::span<const OutItem> items, const RecordSink& sink) const {
  return write(items, sink, nullptr);
}

int Format::write(std::span<const OutItem> items, const RecordSink& sink, FieldLoss* loss) const {
  const Impl& f = impl_ ? *impl_ : empty_format();
  std::string rec;
  rec.reserve(160);
  WriteContext ctx(items, &sink, rec, loss);
  if (int st = walk(f, items.size(), ctx)) return st;
  return sink(rec);
}

int Format::write_records(std::span<const OutItem> items, std::string& out, size_t& records,
                          FieldLoss* loss) const {
  const Impl& f = impl_ ? *impl_ : empty_format();
  WriteContext ctx(items, nullptr, out, loss);
  const int st = walk(f, items.size(), ctx);
  if (st == 0)
    ctx.next_record();
  else
    out.resize(ctx.start);
  records = ctx.records;
  return st;
}

std::vector<std::string> Format::write(std::initializer_list<OutItem> items) const {
  std::vector<std::string> out;
  write(std::span<const OutItem>(items.begin(), items.size()), [&](std::string_view r) {
    out.emplace_back(r);
    return 0;
  });
  return out;
}

std::vector<Format::TextField> Format::leading_text_fields(size_t count, int bare_width) const {
  // The walk of a read, each field placed and none read: it stops at anything that is not
  // an A edit of the first record.
  struct Places {
    size_t pos = 0;
    std::vector<TextField> fields;
    int bare = 0;
    int next_record() { return 1; }
    int literal(const char*, int) { return 1; }
    int data_run(const Edit& e, size_t, size_t n) {
      if (e.op != Edit::A) return 1;
      const size_t w = size_t(e.has_w ? e.w : bare);
      for (size_t k = 0; k < n; ++k, pos += w) fields.push_back(TextField{pos, w});
      return 0;
    }
  } places;
  places.bare = bare_width;
  const Impl& f = impl_ ? *impl_ : empty_format();
  if (walk(f, count, places) != 0 || places.fields.size() != count) return {};
  return places.fields;
}

int Format::read(std::span<const InItem> items, const RecordSource& source, Source kind) const {
  std::string buffer;
  return read(items, source, kind, buffer);
}

int Format::read(std::span<const InItem> items, const RecordSource& source, Source kind,
                 std::string& buffer, Short short_record) const {
  const Impl& f = impl_ ? *impl_ : empty_format();
  ReadContext ctx(items, source, kind == Source::File, buffer);
  ctx.missing_past_end = short_record == Short::Missing;
  // A read always takes its first record, also with no item.
  if (int st = ctx.next_record()) return st;
  return walk(f, items.size(), ctx);
}

int Format::read_reals(std::span<double> values, const RecordSource& source, Source kind,
                       std::string& buffer, Short short_record) const {
  return read_reals({}, values, source, kind, buffer, short_record);
}

int Format::read_reals(std::span<const InItem> lead, std::span<double> values,
                       const RecordSource& source, Source kind, std::string& buffer,
                       Short short_record) const {
  const Impl& f = impl_ ? *impl_ : empty_format();
  ReadContext ctx(lead, source, kind == Source::File, buffer);
  ctx.reals = values.data();
  ctx.missing_past_end = short_record == Short::Missing;
  if (int st = ctx.next_record()) return st;
  return walk(f, lead.size() + values.size(), ctx);
}

int write_unit(UnitTable& units, int unit, const Format& fmt, std::span<const OutItem> items) {
  if (units.listing(unit)) {
    return fmt.write(items, [&](std::string_view r) { return units.write_line(unit, r); });
  }
  // A file that a later step or another tool reads: its records are held until every value
  // is known to fit its field, so that a value that does not is never written as asterisks.
  std::string text;
  size_t records = 0;
  FieldLoss loss;
  const int st = fmt.write_records(items, text, records, &loss);
  if (loss.lost) {
    const long long record = units.records_done(unit) + static_cast<long long>(loss.record) + 1;
    throw FieldOverflow{units.name(unit), record,          value_text(items[loss.item]),
                        loss.width,       loss.not_finite, {}};
  }
  if (records > 0) {
    if (int e = units.write_lines(unit, text, static_cast<long long>(records))) return e;
  }
  return st;
}

std::string value_text(const OutItem& item) {
  char buf[64];
  switch (item.kind) {
    case OutItem::Int:
      std::snprintf(buf, sizeof buf, "%lld", item.i);
      break;
    case OutItem::Real:
      if (std::isnan(item.r)) return "NaN";
      if (std::isinf(item.r)) return item.r < 0 ? "-Infinity" : "Infinity";
      std::snprintf(buf, sizeof buf, "%.9G", item.r);
      break;
    case OutItem::Text:
      return std::string(item.t);
  }
  return buf;
}

int write_unit(UnitTable& units, int unit, const Format& fmt,
               std::initializer_list<OutItem> items) {
  return write_unit(units, unit, fmt, std::span<const OutItem>(items.begin(), items.size()));
}

int read_unit(UnitTable& units, int unit, const Format& fmt, std::span<const InItem> items) {
  return fmt.read(items, [&](std::string& r) { return units.read_line(unit, r); });
}

int read_unit(UnitTable& units, int unit, const Format& fmt, std::span<const InItem> items,
              std::string& buffer) {
  return fmt.read(
      items, [&](std::string& r) { return units.read_line(unit, r); }, Format::Source::File,
      buffer);
}

int read_unit(UnitTable& units, int unit, const Format& fmt, std::initializer_list<InItem> items) {
  return read_unit(units, unit, fmt, std::span<const InItem>(items.begin(), items.size()));
}

int read_text(std::string_view record, const Format& fmt, std::initializer_list<InItem> items) {
  bool given = false;
  return fmt.read(
      std::span<const InItem>(items.begin(), items.size()),
      [&](std::string& r) {
        if (given) return IOSTAT_END;
        given = true;
        r.assign(record);
        return 0;
      },
      Format::Source::Internal);
}

int read_text(std::span<const std::string> records, const Format& fmt,
              std::span<const InItem> items) {
  size_t next = 0;
  return fmt.read(
      items,
      [&](std::string& r) {
        if (next >= records.size()) return IOSTAT_END;
        r = records[next++];
        return 0;
      },
      Format::Source::Internal);
}

std::string write_text(const Format& fmt, std::initializer_list<OutItem> items) {
  std::string first;
  bool have = false;
  fmt.write(std::span<const OutItem>(items.begin(), items.size()), [&](std::string_view r) {
    if (!have) first.assign(r);
    have = true;
    return 0;
  });
  return first;
}

}  // namespace rt
