// Parsing of a format text into its list of edits.
#include <string>
#include <string_view>

#include "runtime/format_impl.h"

namespace rt {
namespace {

using fmt_detail::Edit;

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Blanks are not significant in a format text outside quoted texts, as in the compilers
// that wrote these formats: "5F8 . 2" is "5F8.2".
class Parser {
 public:
  Parser(std::string_view s, Format::Impl& out) : s_(s), out_(out) {}

  void run() {
    skip();
    if (i_ == s_.size()) fail("empty format text", 0);
    bool enclosed = s_[i_] == '(';
    if (enclosed) ++i_;
    list(0, enclosed);
    // The closing parenthesis of the whole format; what follows it is ignored.
    Edit end;
    end.op = Edit::End;
    end.offset = enclosed ? int(i_) : int(s_.size());
    out_.edits.push_back(end);
    out_.reversion = last_top_group_;
    check_expanded_size();
    for (size_t k = 0; k < out_.edits.size(); ++k) {
      if (fmt_detail::is_data(out_.edits[k].op) && int(k) >= out_.reversion) {
        out_.reversion_has_data = true;
      }
    }
  }

 private:
  [[noreturn]] void fail(std::string message, size_t at) {
    throw FormatError{std::move(message), int(at)};
  }

  // The number of edits one pass carries out, counted with the repeat counts.
  void check_expanded_size() {
    long long sums[fmt_detail::kMaxDepth + 2] = {};
    int depth = 0;
    for (const Edit& e : out_.edits) {
      switch (e.op) {
        case Edit::Open:
          sums[++depth] = 0;
          break;
        case Edit::Close: {
          // Each pass through a group counts as an edit of its own, so that a group's
          // repeat count weighs in the bound even when its items are few.
          const Edit& open = out_.edits[size_t(e.match)];
          long long inner = (sums[depth--] + 1) * open.rep;
          sums[depth] += inner;
          if (sums[depth] > fmt_detail::kMaxExpanded) {
            fail("too many edits once the repeat counts are expanded", size_t(open.offset));
          }
          break;
        }
        case Edit::End:
          break;
        default:
          sums[depth] += e.rep;
          break;
      }
    }
  }

  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }

  // An unsigned number whose digits may be separated by blanks. Returns false, without
  // moving, when no digit comes.
  bool number(int& v, int max, const char* what) {
    skip();
    if (i_ == s_.size() || !is_digit(s_[i_])) return false;
    size_t start = i_;
    long long acc = 0;
    while (true) {
      skip();
      if (i_ == s_.size() || !is_digit(s_[i_])) break;
      if (acc <= max) acc = acc * 10 + (s_[i_] - '0');
      ++i_;
    }
    if (acc > max) fail(std::string(what) + " larger than " + std::to_string(max), start);
    v = int(acc);
    return true;
  }

  int required(int min, int max, const char* what) {
    skip();
    size_t at = i_;
    int v = 0;
    if (!number(v, max, what)) fail(std::string(what) + " expected", at);
    if (v < min) fail(std::string(what) + " must be at least " + std::to_string(min), at);
    return v;
  }

  void push(Edit e) { out_.edits.push_back(e); }

  // A list of edits up to the closing parenthesis of its group (left unread), or up to
  // the end of the text when the format came without enclosing parentheses.
  void list(int depth, bool closed) {
    bool any = false;  // an item was read
    bool after_comma = false;
    while (true) {
      skip();
      if (i_ == s_.size()) {
        if (closed) fail("missing closing parenthesis", i_);
        return;
      }
      char c = s_[i_];
      if (c == ')') {
        if (!closed) fail("closing parenthesis without an opening one", i_);
        return;
      }
      if (c == ',') {
        if (!any || after_comma) fail("unexpected ','", i_);
        after_comma = true;
        ++i_;
        continue;
      }
      item(depth);
      any = true;
      after_comma = false;
    }
  }

  void item(int depth) {
    size_t start = i_;
    int rep = 1;
    bool has_rep = number(rep, fmt_detail::kMaxRepeat, "repeat count");
    if (has_rep && rep == 0) fail("repeat count must be positive", start);
    skip();
    if (i_ == s_.size()) fail("edit descriptor expected", i_);
    size_t at = i_;
    char c = upper(s_[i_]);
    Edit e;
    e.offset = int(at);
    e.rep = rep;
    switch (c) {
      case '(': {
        if (depth + 1 > fmt_detail::kMaxDepth) fail("groups nested too deeply", at);
        ++i_;
        int open = int(out_.edits.size());
        e.op = Edit::Open;
        push(e);
        list(depth + 1, true);
        // A group with nothing in it transfers nothing, however often it is repeated.
        if (int(out_.edits.size()) == open + 1) fail("empty group", at);
        Edit close;
        close.op = Edit::Close;
        close.offset = int(i_);
        close.match = open;
        ++i_;  // the ")"
        out_.edits[open].match = int(out_.edits.size());
        push(close);
        if (depth == 0) last_top_group_ = open;
        return;
      }
      case '/':
        ++i_;
        e.op = Edit::Slash;
        push(e);
        return;
      case 'X':
        ++i_;
        e.op = Edit::X;
        e.w = rep;  // nX; a bare X moves one position
        e.rep = 1;
        push(e);
        return;
      case 'T':
        if (has_rep) fail("repeat count before T", start);
        ++i_;
        e.op = Edit::T;
        e.w = required(1, fmt_detail::kMaxWidth, "column");
        push(e);
        return;
      case '\'':
      case '"':
        if (has_rep) fail("repeat count before a quoted text", start);
        literal(e);
        return;
      case 'A': {
        ++i_;
        e.op = Edit::A;
        size_t wat = i_;
        int w = 0;
        if (number(w, fmt_detail::kMaxWidth, "width")) {
          if (w == 0) fail("width must be positive", wat);
          e.has_w = true;
          e.w = w;
        }
        push(e);
        return;
      }
      case 'I':
      case 'Z':
        ++i_;
        e.op = c == 'I' ? Edit::I : Edit::Z;
        e.w = required(1, fmt_detail::kMaxWidth, "width");
        push(e);
        return;
      case 'F':
      case 'E':
      case 'D': {
        ++i_;
        e.op = c == 'F' ? Edit::F : c == 'E' ? Edit::E : Edit::D;
        e.w = required(1, fmt_detail::kMaxWidth, "width");
        skip();
        if (i_ == s_.size() || s_[i_] != '.') fail("'.' expected after the width", i_);
        ++i_;
        e.d = required(0, fmt_detail::kMaxWidth, "number of decimals");
        push(e);
        return;
      }
      default:
        if (c == ')' || c == ',') fail("edit descriptor expected", at);
        fail(std::string("unknown edit descriptor '") + s_[at] + "'", at);
    }
  }

  // A quoted text; a doubled quote inside stands for one quote.
  void literal(Edit& e) {
    char q = s_[i_];
    size_t start = i_;
    ++i_;
    e.op = Edit::Lit;
    e.lit = int(out_.literals.size());
    while (true) {
      if (i_ == s_.size()) fail("quoted text not closed", start);
      char c = s_[i_++];
      if (c == q) {
        if (i_ < s_.size() && s_[i_] == q) {
          out_.literals += q;
          ++i_;
          continue;
        }
        break;
      }
      out_.literals += c;
    }
    e.lit_len = int(out_.literals.size()) - e.lit;
    push(e);
  }

  std::string_view s_;
  Format::Impl& out_;
  size_t i_ = 0;
  int last_top_group_ = 0;
};

}  // namespace

bool Format::try_parse(std::string_view text, Format& out, FormatError& err) {
  auto impl = std::make_shared<Impl>();
  impl->text = std::string(text);
  try {
    Parser(impl->text, *impl).run();
  } catch (FormatError& e) {
    err = std::move(e);
    return false;
  }
  out.impl_ = std::move(impl);
  return true;
}

Format Format::parse(std::string_view text) {
  Format f;
  FormatError err;
  if (!try_parse(text, f, err)) throw err;
  return f;
}

Format::Format() = default;
Format::~Format() = default;
Format::Format(const Format&) = default;
Format& Format::operator=(const Format&) = default;
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;

const std::string& Format::text() const {
  static const std::string empty;
  return impl_ ? impl_->text : empty;
}

bool Format::has_bare_text_edit() const {
  if (!impl_) return false;
  for (const fmt_detail::Edit& e : impl_->edits)
    if (e.op == fmt_detail::Edit::A && !e.has_w) return true;
  return false;
}

}  // namespace rt
