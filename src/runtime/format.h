#pragma once
// Run-time formats: a format text such as "(A4,5E15.8/(5E15.8))" is parsed once into a
// Format and then drives any number of formatted reads and writes, on units or on
// internal text buffers. Free-form (list-directed) reads and writes are here too.
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class UnitTable;

// A malformed format text: message and 0-based offset in the text.
struct FormatError {
  std::string message;
  int offset = 0;
};

// One value to write. Texts are written as they stand (A edits pad or cut them).
// A single-precision real is edited from its exact value like a double; only the free form
// tells it apart (fewer digits, as the host compiler writes a 4-byte real).
struct OutItem {
  enum Kind { Int, Real, Text } kind;
  long long i = 0;
  double r = 0.0;
  std::string_view t;
  bool single = false;  // Real: held in single precision
  OutItem(int v) : kind(Int), i(v) {}
  OutItem(long v) : kind(Int), i(v) {}
  OutItem(long long v) : kind(Int), i(v) {}
  OutItem(float v) : kind(Real), r(v), single(true) {}
  OutItem(double v) : kind(Real), r(v) {}
  OutItem(const char* v) : kind(Text), t(v) {}
  OutItem(std::string_view v) : kind(Text), t(v) {}
  OutItem(const std::string& v) : kind(Text), t(v) {}
};

// One place to read into. A text item has a fixed length (a CHARACTER*len variable):
// the value read is cut or blank-padded to it as the A edit says.
struct InItem {
  enum Kind { Int, Real, Real4, Text } kind;
  int* i = nullptr;
  double* r = nullptr;
  float* f = nullptr;
  std::string* t = nullptr;
  int len = 0;
  InItem(int& v) : kind(Int), i(&v) {}
  InItem(double& v) : kind(Real), r(&v) {}
  InItem(float& v) : kind(Real4), f(&v) {}
  InItem(std::string& v, int length) : kind(Text), t(&v), len(length) {}
};

// The first value of a write that did not fit its field: the field holds asterisks.
struct FieldLoss {
  bool lost = false;
  size_t item = 0;          // index of the item
  size_t record = 0;        // record of the write it fell in, from 0
  int width = 0;            // width of the field
  bool not_finite = false;  // the value was Infinity or NaN, which no file receives
};

// An item's value in full, as a message shows it ("154286", "1.5E+150").
std::string value_text(const OutItem& item);

// Supplies the next input record; returns 0, IOSTAT_END or an error.
using RecordSource = std::function<int(std::string& record)>;
// Takes one finished output record; returns 0 or an error.
using RecordSink = std::function<int(std::string_view record)>;

class Format {
 public:
  // Parses a format text, with or without its enclosing parentheses, in either case.
  // Anything after the parenthesis that closes the format is ignored.
  // Throws FormatError on a malformed text; widths and repeat counts are bounded.
  static Format parse(std::string_view text);
  // Same, without throwing: returns false and fills err.
  static bool try_parse(std::string_view text, Format& out, FormatError& err);

  Format();
  ~Format();
  Format(const Format&);
  Format& operator=(const Format&);
  Format(Format&&) noexcept;
  Format& operator=(Format&&) noexcept;

  const std::string& text() const;
  // Whether an A edit of it has no width (it reads or writes its item's own length).
  bool has_bare_text_edit() const;

  // Writes items, emitting each finished record to sink. Returns 0, the sink's error, or
  // IOSTAT_FORMAT for an item that its edit cannot take (a real under I, a text under F,
  // an E or D edit without decimals, items left for a format whose repeated part has no
  // data edit, a record beyond a million characters). Z writes an integer in hexadecimal.
  int write(std::span<const OutItem> items, const RecordSink& sink) const;
  // Same, noting in loss the first numeric value that its field could not hold.
  int write(std::span<const OutItem> items, const RecordSink& sink, FieldLoss* loss) const;
  // Same, the records appended to out one after another, each ended by a newline, and
  // counted in records: many writes make one text that a unit takes whole. On an error the
  // records finished before it stay in out, and nothing of the one begun.
  int write_records(std::span<const OutItem> items, std::string& out, size_t& records,
                    FieldLoss* loss) const;
  // Convenience: the records produced.
  std::vector<std::string> write(std::initializer_list<OutItem> items) const;

  // Reads items from records taken from source. Returns 0, IOSTAT_END (no record when one
  // was needed), the source's error, or IOSTAT_FORMAT for a field that cannot be read or
  // an item that its edit cannot take. A short record reads as padded with blanks; in a
  // numeric field blanks count for nothing and a blank field is zero; a real without a
  // decimal point takes the edit's decimals.
  // A record of a file ends a numeric field early at a comma ("1.5,2" read by 2F8.0);
  // a text in memory (Internal) does not.
  enum class Source { File, Internal };
  // A field that begins past the end of its record reads as blanks, as a Fortran record is
  // padded; or is missing (the read ends with IOSTAT_BAD_RECORD), for the work files whose
  // records always hold every value: there a short record is a cut file, not zeros.
  enum class Short { Blanks, Missing };
  int read(std::span<const InItem> items, const RecordSource& source,
           Source kind = Source::File) const;
  // Same, with a record buffer that the caller keeps from one read to the next, which
  // spares an allocation per row on a long table.
  int read(std::span<const InItem> items, const RecordSource& source, Source kind,
           std::string& buffer, Short short_record = Short::Blanks) const;
  // Same for a row of reals only (every data edit F, E or D), read straight into values:
  // a long row, such as a distance table, needs no item of its own per value.
  int read_reals(std::span<double> values, const RecordSource& source, Source kind,
                 std::string& buffer, Short short_record = Short::Blanks) const;
  // Same, the reals coming after some items of any kind (a row's identifier): the items
  // take the first data edits, the values the rest.
  int read_reals(std::span<const InItem> lead, std::span<double> values, const RecordSource& source,
                 Source kind, std::string& buffer, Short short_record = Short::Blanks) const;

  // Where the first `count` items' fields lie in the first record when all of them are read
  // by A edits there (an A without a width taking `bare_width`): column from 0 and width.
  // Empty when they are not (another edit before them, a / or a quoted text).
  struct TextField {
    size_t column = 0, width = 0;
  };
  std::vector<TextField> leading_text_fields(size_t count, int bare_width) const;

  struct Impl;

 private:
  std::shared_ptr<const Impl> impl_;
};

// Formatted transfer on a unit. On a unit that is not a listing (UnitTable::listing), a
// numeric value that its field cannot hold, or a real that is not a finite number, writes
// nothing and throws FieldOverflow: a file that a later step reads holds each value, never
// asterisks, Infinity or NaN in its place.
int write_unit(UnitTable& units, int unit, const Format& fmt, std::span<const OutItem> items);
int write_unit(UnitTable& units, int unit, const Format& fmt, std::initializer_list<OutItem> items);
int read_unit(UnitTable& units, int unit, const Format& fmt, std::span<const InItem> items);
int read_unit(UnitTable& units, int unit, const Format& fmt, std::initializer_list<InItem> items);
// Same, with a record buffer kept by the caller from one row of a table to the next.
int read_unit(UnitTable& units, int unit, const Format& fmt, std::span<const InItem> items,
              std::string& buffer);

// Internal files: reading from a text (one record, or several records) and writing into one.
int read_text(std::string_view record, const Format& fmt, std::initializer_list<InItem> items);
int read_text(std::span<const std::string> records, const Format& fmt,
              std::span<const InItem> items);
std::string write_text(const Format& fmt, std::initializer_list<OutItem> items);  // first record

// Single fields edited and read exactly as a format's Iw and Fw.d edits do them, for texts
// built a field at a time: asterisks when the value does not fit, the zero before the point
// left out when only it does not fit.
std::string int_field(long long value, int w);
std::string fixed_field(double value, int w, int d);
void append_int_field(std::string& out, long long value, int w);
// An integer right-aligned in w columns, or in as many as it needs: for texts whose reader
// takes a number whatever its width (a scale line's power, a free-form parameter).
std::string whole_int_field(long long value, int w);
void append_fixed_field(std::string& out, double value, int w, int d);
// Reads one numeric field as an Iw or Fw.d edit reads it (blanks count for nothing, a blank
// field is zero, a real without a decimal point takes `implied_d` decimals, correctly
// rounded). False for a field that is not a number; a real also when it is not finite
// ("NaN", "Inf", or beyond the range of a double), which no caller can use.
bool read_int_field(std::string_view field, long long& value);
bool read_real_field(std::string_view field, int implied_d, double& value);

// Free form (list-directed), in the host compiler's layout: a line begins with a blank,
// texts are written as they stand, numbers in their default widths.
std::string free_line(std::initializer_list<OutItem> items);
int write_free(UnitTable& units, int unit, std::initializer_list<OutItem> items);
int write_free(UnitTable& units, int unit, std::span<const OutItem> items);
// Reads values separated by blanks or commas, quoted texts, continuing on later records.
int read_free(std::span<const InItem> items, const RecordSource& source);
int read_free_unit(UnitTable& units, int unit, std::initializer_list<InItem> items);

}  // namespace rt
