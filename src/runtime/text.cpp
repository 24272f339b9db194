#include "runtime/text.h"

namespace rt {

namespace {

// Length of the UTF-8 sequence that lead byte c starts, 0 for a byte that starts none.
int sequence_length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Latin-1 letters: lower case 0xE0-0xFE but 0xF7, upper case 0xC0-0xDE but 0xD7.
unsigned char upper_latin1(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

// The text with its Latin letters in upper case, as UTF-8 (U+00E0-U+00FE are C3 A0-BE) or
// as single bytes.
std::string upper_latin(std::string_view text) {
  std::string out(text);
  if (is_utf8(text, true)) {
    for (std::size_t k = 0; k < out.size(); ++k) {
      unsigned char c = static_cast<unsigned char>(out[k]);
      if (c >= 'a' && c <= 'z') {
        out[k] = static_cast<char>(c - 32);
      } else if (c == 0xC3 && k + 1 < out.size()) {
        const unsigned char d = static_cast<unsigned char>(out[k + 1]);
        if (d >= 0xA0 && d <= 0xBE && d != 0xB7) out[k + 1] = static_cast<char>(d - 32);
        ++k;
      }
    }
  } else {
    for (char& ch : out) ch = static_cast<char>(upper_latin1(static_cast<unsigned char>(ch)));
  }
  return out;
}

}  // namespace

bool is_utf8(std::string_view text, bool cut_end) {
  std::size_t k = 0;
  while (k < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    const int n = sequence_length(c);
    if (n == 0) return false;
    if (n == 1) {
      ++k;
      continue;
    }
    for (int i = 1; i < n; ++i) {
      if (k + i >= text.size()) return cut_end;
      const unsigned char d = static_cast<unsigned char>(text[k + i]);
      if ((d & 0xC0) != 0x80) return false;
      // Overlong forms and surrogates are no characters.
      if (i == 1 && ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) ||
                     (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F)))
        return false;
    }
    k += static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t cut_length(std::string_view text, std::size_t bytes) {
  std::size_t keep = text.size() < bytes ? text.size() : bytes;
  if (keep < text.size() && is_utf8(text, true)) {
    // Back to the start of the character that the cut would split.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  }
  return keep;
}

std::string cut_text(std::string_view text, std::size_t bytes) {
  std::string out(text.substr(0, cut_length(text, bytes)));
  out.resize(bytes, ' ');
  return out;
}

std::string raised_latin(std::string_view text) { return upper_latin(text); }

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  return upper_latin(a) == upper_latin(b);
}

}  // namespace rt
