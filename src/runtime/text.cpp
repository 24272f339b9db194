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

namespace {

bool sjis_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool sjis_trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Whether text reads as Shift-JIS with a character that only that code makes likely.
bool shift_jis(std::string_view text, bool cut_end) {
  bool telling = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 0x80) continue;
    if (!sjis_lead(c)) return false;  // half-width kana are letters of one-byte codes too
    if (k + 1 == text.size()) return cut_end && telling;
    const unsigned char d = static_cast<unsigned char>(text[++k]);
    if (!sjis_trail(d)) return false;
    telling = telling || (c <= 0x9F && d >= 0x80);
  }
  return telling;
}

// The length of the character of text that starts at byte k.
std::size_t character_at(std::string_view text, std::size_t k, TextCode code) {
  const unsigned char c = static_cast<unsigned char>(text[k]);
  std::size_t n = 1;
  if (code == TextCode::Utf8) {
    n = static_cast<std::size_t>(sequence_length(c));
    if (n == 0) n = 1;
  } else if (code == TextCode::ShiftJis && sjis_lead(c)) {
    n = 2;
  }
  return n;
}

// Latin letters of U+00C0 to U+017F as ASCII: two characters a letter, blanks after a single
// letter, "__" for what is no letter (the signs of multiplication and division).
constexpr const char* kLatin00C0 =
    "A A A A A A AEC E E E E I I I I D N O O O O O __O U U U U Y THss"
    "a a a a a a aec e e e e i i i i d n o o o o o __o u u u u y thy ";
constexpr const char* kLatin0100 =
    "A a A a A a C c C c C c C c D d D d E e E e E e E e E e G g G g G g G g H h H h "
    "I i I i I i I i I i IJijJ j K k k L l L l L l L l L l N n N n N n n N n O o O o "
    "O o OEoeR r R r R r S s S s S s S s T t T t T t U u U u U u U u U u U u W w Y y "
    "Y Z z Z z Z z s ";

void append_latin(std::string& out, unsigned code_point) {
  const char* pair = nullptr;
  if (code_point >= 0xC0 && code_point <= 0xFF) pair = kLatin00C0 + 2 * (code_point - 0xC0);
  if (code_point >= 0x100 && code_point <= 0x17F) pair = kLatin0100 + 2 * (code_point - 0x100);
  if (code_point >= 0x218 && code_point <= 0x21B) pair = "S s T t " + 2 * (code_point - 0x218);
  if (pair == nullptr || pair[0] == '_') {
    out.push_back('_');
    return;
  }
  out.push_back(pair[0]);
  if (pair[1] != ' ') out.push_back(pair[1]);
}

}  // namespace

TextCode text_code(std::string_view text, bool cut_end) {
  bool beyond = false;
  for (char c : text) beyond = beyond || static_cast<unsigned char>(c) >= 0x80;
  if (!beyond) return TextCode::Ascii;
  if (is_utf8(text, cut_end)) return TextCode::Utf8;
  return shift_jis(text, cut_end) ? TextCode::ShiftJis : TextCode::OneByte;
}

std::string code_words(TextCode code) {
  switch (code) {
    case TextCode::Ascii: return "en ASCII";
    case TextCode::Utf8: return "en UTF-8";
    case TextCode::ShiftJis: return "en Shift-JIS";
    case TextCode::OneByte: break;
  }
  return "en un octet par caractere (Latin-1, Windows-1252)";
}

std::size_t cut_length(std::string_view text, std::size_t bytes) {
  std::size_t keep = text.size() < bytes ? text.size() : bytes;
  if (keep == text.size()) return keep;
  const TextCode code = text_code(text, true);
  if (code == TextCode::Utf8) {
    // Back to the start of the character that the cut would split.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  } else if (code == TextCode::ShiftJis) {
    std::size_t k = 0;
    while (k < keep) {
      const std::size_t n = character_at(text, k, code);
      if (k + n > keep) break;
      k += n;
    }
    keep = k;
  }
  return keep;
}

std::size_t characters_length(std::string_view text, std::size_t count) {
  const TextCode code = text_code(text, true);
  std::size_t k = 0;
  for (std::size_t i = 0; i < count && k < text.size(); ++i)
    k += character_at(text, k, code);
  return k < text.size() ? k : text.size();
}

std::string_view whole_characters(std::string_view text) {
  const TextCode code = text_code(text, true);
  if (code == TextCode::Utf8 && !is_utf8(text)) {
    std::size_t k = text.size();
    while (k > 0 && (static_cast<unsigned char>(text[k - 1]) & 0xC0) == 0x80) --k;
    const std::size_t lead = k > 0 ? k - 1 : 0;
    // A last byte alone (Gen\xE8) is as likely a one-byte text's letter: it is dropped only
    // where the text shows UTF-8 before it, or two bytes of the character are there.
    bool utf8_before = false;
    for (std::size_t i = 0; i < lead; ++i) utf8_before = utf8_before || static_cast<unsigned char>(text[i]) >= 0x80;
    if (utf8_before || text.size() - lead >= 2) return text.substr(0, lead);
    return text;
  }
  if (code == TextCode::ShiftJis) {
    std::size_t k = 0;
    while (k < text.size()) {
      const std::size_t n = character_at(text, k, code);
      if (k + n > text.size()) return text.substr(0, k);
      k += n;
    }
  }
  return text;
}

std::string ascii_transliteration(std::string_view text) {
  std::string out;
  const TextCode code = text_code(text);
  for (std::size_t k = 0; k < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++k;
      continue;
    }
    const std::size_t n = character_at(text, k, code);
    unsigned point = 0;
    if (code == TextCode::Utf8) {
      point = n == 2 ? (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[k + 1]) & 0x3Fu) : 0;
    } else if (code == TextCode::OneByte) {
      // Windows-1252's letters among 0x80-0x9F, then Latin-1.
      switch (c) {
        case 0x8A: point = 0x160; break;
        case 0x8C: point = 0x152; break;
        case 0x8E: point = 0x17D; break;
        case 0x9A: point = 0x161; break;
        case 0x9C: point = 0x153; break;
        case 0x9E: point = 0x17E; break;
        case 0x9F: point = 0x178; break;
        default: point = c;
      }
    }
    append_latin(out, point);
    k += n;
  }
  return out;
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
