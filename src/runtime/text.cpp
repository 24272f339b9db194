#include "runtime/text.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace rt {

// A text of no other code as GBK or EUC-KR when its bytes read so, else one byte a character
// (unicode.cpp: it reads the text through the converters).
TextCode cjk_code(std::string_view text);

int utf8_sequence_length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

bool is_utf8(std::string_view text, bool cut_end) {
  std::size_t k = 0;
  while (k < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    const int n = utf8_sequence_length(c);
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
  int katakana = 0;  // 0x83 and a letter: a katakana (ア is 0x83 0x41), or Windows-1252's ƒA
  for (std::size_t k = 0; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 0x80) continue;
    if (!sjis_lead(c)) return false;  // half-width kana are letters of one-byte codes too
    if (k + 1 == text.size()) return cut_end && telling;
    const unsigned char d = static_cast<unsigned char>(text[++k]);
    if (!sjis_trail(d)) return false;
    // Windows-1252's curly quotes, bullet and dashes (0x91 to 0x97) side by side (”–) are
    // no sign of Shift-JIS.
    const bool punctuation = c >= 0x91 && c <= 0x97 && d >= 0x91 && d <= 0x97;
    telling = telling || (c <= 0x9F && d >= 0x80 && !punctuation);
    katakana += c == 0x83 && d < 0x80 ? 1 : 0;
  }
  // Two katakana of ASCII second bytes (アイ) tell it too: ƒ twice before a letter is no
  // one-byte text's.
  return telling || katakana >= 2;
}

// The length of the character of text that starts at byte k.
std::size_t character_at(std::string_view text, std::size_t k, TextCode code) {
  const unsigned char c = static_cast<unsigned char>(text[k]);
  std::size_t n = 1;
  if (code == TextCode::Utf8) {
    n = static_cast<std::size_t>(utf8_sequence_length(c));
    if (n == 0) n = 1;
  } else if (code == TextCode::ShiftJis ? sjis_lead(c) : double_byte(code) && c >= 0x81 && c <= 0xFE) {
    n = 2;
  }
  return n;
}

}  // namespace

TextCode text_code(std::string_view text, bool cut_end) {
  bool beyond = false;
  for (char c : text) beyond = beyond || static_cast<unsigned char>(c) >= 0x80;
  if (!beyond) return TextCode::Ascii;
  if (is_utf8(text, cut_end)) return TextCode::Utf8;
  if (shift_jis(text, cut_end)) return TextCode::ShiftJis;
  return cjk_code(text);
}

std::string code_words(TextCode code) {
  switch (code) {
    case TextCode::Ascii: return "en ASCII";
    case TextCode::Utf8: return "en UTF-8";
    case TextCode::ShiftJis: return "en Shift-JIS";
    case TextCode::Gbk: return "en GBK";
    case TextCode::EucKr: return "en EUC-KR";
    case TextCode::Big5: return "en Big5";
    case TextCode::OneByte: break;
  }
  return "en un octet par caractere (Latin-1, Windows-1252)";
}

std::size_t cut_length(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text.size();
  return cut_length(text, bytes, text_code(text, true));
}

std::size_t cut_length(std::string_view text, std::size_t bytes, TextCode code) {
  std::size_t keep = text.size() < bytes ? text.size() : bytes;
  if (keep == text.size()) return keep;
  if (code == TextCode::Utf8) {
    // Back to the start of the character that the cut would split.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  } else if (double_byte(code)) {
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
  return characters_length(text, count, text_code(text, true));
}

std::size_t characters_length(std::string_view text, std::size_t count, TextCode code) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < count && k < text.size(); ++i)
    k += character_at(text, k, code);
  return k < text.size() ? k : text.size();
}

bool combining_at(std::string_view text, std::size_t k) {
  if (k + 1 >= text.size()) return false;
  const unsigned char c = static_cast<unsigned char>(text[k]);
  const unsigned char d = static_cast<unsigned char>(text[k + 1]);
  return d >= 0x80 && ((c == 0xCC && d <= 0xBF) || (c == 0xCD && d <= 0xAF));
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
  if (double_byte(code)) {
    std::size_t k = 0;
    while (k < text.size()) {
      const std::size_t n = character_at(text, k, code);
      if (k + n > text.size()) return text.substr(0, k);
      k += n;
    }
  }
  return text;
}

std::string raised_ascii(std::string_view text, TextCode code) {
  std::string out(text);
  for (std::size_t k = 0; k < out.size();) {
    const std::size_t n = character_at(out, k, code);
    if (n == 1 && out[k] >= 'a' && out[k] <= 'z') out[k] = static_cast<char>(out[k] - 32);
    k += n;
  }
  return out;
}

std::string cut_text(std::string_view text, std::size_t bytes) {
  std::string out(text.substr(0, cut_length(text, bytes)));
  out.resize(bytes, ' ');
  return out;
}

std::string cut_text(std::string_view text, std::size_t bytes, TextCode code) {
  std::string out(text.substr(0, cut_length(text, bytes, code)));
  out.resize(bytes, ' ');
  return out;
}

}  // namespace rt
