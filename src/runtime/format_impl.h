#pragma once
// Internals of the run-time formats: the parsed form of a format text and the field
// editors shared by the formatted and free-form transfers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/format.h"

namespace rt {
namespace fmt_detail {

// Bounds of the numbers a format text may hold. Widths and counts beyond them are errors
// at parse time, so that no transfer builds an absurd record.
constexpr int kMaxRepeat = 9999;   // repeat count of an edit, a group or "/"
constexpr int kMaxWidth = 9999;    // field width w, decimals d, X count, T column
constexpr int kMaxDepth = 16;      // nesting of groups
// Edits carried out in one pass through a format, its repeat counts expanded: nested
// repeat counts must not turn a short text into a transfer that never ends.
constexpr long long kMaxExpanded = 1000000;
constexpr size_t kMaxRecord = 1 << 20;  // characters of a record written

// One edit of a parsed format, in text order.
struct Edit {
  enum Op : std::uint8_t {
    A,      // characters; has_w false: the item's own length
    I,      // integer
    F,      // real, fixed point
    E,      // real, exponent form, letter E
    D,      // real, exponent form, letter D
    Z,      // integer in hexadecimal (output)
    X,      // move w positions right
    T,      // move to column w (1-based)
    Slash,  // end of record, rep times
    Lit,    // quoted text, written as it stands
    Open,   // group opening, repeated rep times
    Close,  // group closing
    End,    // the closing parenthesis of the whole format
  };
  Op op = End;
  bool has_w = false;  // A only: a width was given
  int rep = 1;         // repeat count (data edits, groups, "/")
  int w = 0;           // width; X count; T column
  int d = 0;           // decimals of F, E, D
  int lit = 0;         // Lit: offset of its text in Impl::literals
  int lit_len = 0;     // Lit: length of its text
  int match = 0;       // Open: index of its Close; Close: index of its Open
  int offset = 0;      // offset of the edit in the format text
};

inline bool is_data(Edit::Op op) {
  return op == Edit::A || op == Edit::I || op == Edit::F || op == Edit::E || op == Edit::D ||
         op == Edit::Z;
}

}  // namespace fmt_detail

struct Format::Impl {
  std::string text;                      // the text as given
  std::vector<fmt_detail::Edit> edits;   // the edits, ending with End
  std::string literals;                  // texts of the quoted literals, one after another
  int reversion = 0;                     // where a format used up starts again
  bool reversion_has_data = false;       // some data edit from `reversion` to the end
};

namespace fmt_detail {

// Output editors: each writes exactly w characters at out (asterisks when the value
// does not fit). They return false when the edit cannot take the value at all.
void edit_int(char* out, int w, long long v);
void edit_hex(char* out, int w, long long v);
bool edit_fixed(char* out, int w, int d, double v);
bool edit_exp(char* out, int w, int d, double v, char letter);
void edit_text(char* out, int w, std::string_view t);

// Input conversions of one field (blanks count for nothing, a blank field is zero).
// implied_d: decimals implied when the field has no decimal point.
bool read_int_field(std::string_view field, long long& v);
bool read_real_field(std::string_view field, int implied_d, double& v);
bool read_real4_field(std::string_view field, int implied_d, float& v);
// The value of an item of length len read through an A edit of width w; avail holds the
// characters of the field that the record has, the rest of the field being blanks.
void read_text_field(std::string_view avail, int w, int len, std::string& out);

}  // namespace fmt_detail
}  // namespace rt
