#include "runtime/text.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace rt {

int utf8_sequence_length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

namespace {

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
  }
  return telling;
}

// The length of the character of text that starts at byte k.
std::size_t character_at(std::string_view text, std::size_t k, TextCode code) {
  const unsigned char c = static_cast<unsigned char>(text[k]);
  std::size_t n = 1;
  if (code == TextCode::Utf8) {
    n = static_cast<std::size_t>(utf8_sequence_length(c));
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
  if (bytes >= text.size()) return text.size();
  return cut_length(text, bytes, text_code(text, true));
}

std::size_t cut_length(std::string_view text, std::size_t bytes, TextCode code) {
  std::size_t keep = text.size() < bytes ? text.size() : bytes;
  if (keep == text.size()) return keep;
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
      // A combining accent (a name decomposed, as macOS writes it) leaves its letter bare.
      if (combining_at(text, k)) {
        k += n;
        continue;
      }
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

std::string cut_text(std::string_view text, std::size_t bytes, TextCode code) {
  std::string out(text.substr(0, cut_length(text, bytes, code)));
  out.resize(bytes, ' ');
  return out;
}

std::string raised_latin(std::string_view text) { return upper_latin(text); }

namespace {

// Each one-byte code page names are read in, as the upper case of its bytes and the bytes
// that are letters in it.
struct PageTable {
  unsigned char up[256];
  bool letter[256];
};

PageTable make_page(CodePage page) {
  PageTable t{};
  for (int c = 0; c < 256; ++c) t.up[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t.up[c] = static_cast<unsigned char>(c - 32);
  auto pair = [&](int lower, int upper) { t.up[lower] = static_cast<unsigned char>(upper); };
  auto block = [&](int from, int to, int skip) {
    for (int c = from; c <= to; ++c)
      if (c != skip) pair(c, c - 0x20);
  };
  // Letters that have no other case: µ everywhere, ß, ª and º, ƒ, Greek ΐ and ΰ.
  std::array<int, 5> alone{0xB5, 0xB5, 0xB5, 0xB5, 0xB5};
  switch (page) {
    case CodePage::W1252:
      block(0xE0, 0xFE, 0xF7);
      pair(0x9A, 0x8A), pair(0x9C, 0x8C), pair(0x9E, 0x8E), pair(0xFF, 0x9F);
      alone = {0xB5, 0x83, 0xAA, 0xBA, 0xDF};
      break;
    case CodePage::W1250:
      block(0xE0, 0xFE, 0xF7);
      pair(0x9A, 0x8A), pair(0x9C, 0x8C), pair(0x9D, 0x8D), pair(0x9E, 0x8E), pair(0x9F, 0x8F);
      pair(0xB3, 0xA3), pair(0xB9, 0xA5), pair(0xBA, 0xAA), pair(0xBE, 0xBC), pair(0xBF, 0xAF);
      alone[1] = 0xDF;
      break;
    case CodePage::W1251:
      block(0xE0, 0xFF, -1);
      pair(0x90, 0x80), pair(0x83, 0x81), pair(0x9A, 0x8A), pair(0x9C, 0x8C), pair(0x9D, 0x8D);
      pair(0x9E, 0x8E), pair(0x9F, 0x8F), pair(0xA2, 0xA1), pair(0xBC, 0xA3), pair(0xB4, 0xA5);
      pair(0xB8, 0xA8), pair(0xBA, 0xAA), pair(0xBF, 0xAF), pair(0xB3, 0xB2), pair(0xBE, 0xBD);
      break;
    case CodePage::W1253:
      block(0xE1, 0xF9, 0xF2);
      pair(0xF2, 0xD3);  // final sigma
      pair(0xDC, 0xA2), pair(0xDD, 0xB8), pair(0xDE, 0xB9), pair(0xDF, 0xBA);
      pair(0xFC, 0xBC), pair(0xFD, 0xBE), pair(0xFE, 0xBF), pair(0xFA, 0xDA), pair(0xFB, 0xDB);
      alone = {0xB5, 0x83, 0xC0, 0xE0, 0xB5};
      break;
    case CodePage::W1254:
      block(0xE0, 0xFE, 0xF7);
      pair(0x9A, 0x8A), pair(0x9C, 0x8C), pair(0xFF, 0x9F);
      // Dotless ı and dotted İ are I and i in capitals or small letters: all of them match.
      pair('i', 'I'), pair(0xFD, 'I'), pair(0xDD, 'I');
      alone = {0xB5, 0x83, 0xAA, 0xBA, 0xDF};
      break;
    case CodePage::W1257:
      block(0xE0, 0xFE, 0xF7);
      pair(0xB8, 0xA8), pair(0xBA, 0xAA), pair(0xBF, 0xAF);
      alone[1] = 0xDF;
      break;
  }
  for (int c = 0; c < 256; ++c)
    if (t.up[c] != c) t.letter[c] = t.letter[t.up[c]] = true;
  for (int c : alone) t.letter[c] = true;
  return t;
}

const PageTable& page_table(CodePage page) {
  static const PageTable tables[] = {make_page(CodePage::W1252), make_page(CodePage::W1250),
                                     make_page(CodePage::W1251), make_page(CodePage::W1253),
                                     make_page(CodePage::W1254), make_page(CodePage::W1257)};
  return tables[static_cast<int>(page)];
}

std::string page_upper(std::string_view text, CodePage page) {
  const PageTable& t = page_table(page);
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(t.up[static_cast<unsigned char>(ch)]);
  return out;
}

// The capital of a code point of two UTF-8 bytes at most, or the point itself.
unsigned upper_point(unsigned p) {
  if (p >= 'a' && p <= 'z') return p - 32;
  if (p >= 0xE0 && p <= 0xFE && p != 0xF7) return p - 0x20;
  if (p == 0xFF) return 0x178;
  // Latin Extended-A: pairs of capital and small letter (ı, ĸ, ŉ, ſ stand alone).
  if ((p >= 0x100 && p <= 0x12F) || (p >= 0x132 && p <= 0x137) || (p >= 0x14A && p <= 0x177))
    return p & ~1u;
  if ((p >= 0x139 && p <= 0x148) || (p >= 0x179 && p <= 0x17E)) return (p & 1u) ? p : p - 1;
  if (p >= 0x218 && p <= 0x21F) return p & ~1u;  // Ș ș Ț ț
  // Greek, with the accented letters and the final sigma.
  if (p >= 0x3B1 && p <= 0x3C9) return p == 0x3C2 ? 0x3A3 : p - 0x20;
  switch (p) {
    case 0x3AC: return 0x386;
    case 0x3AD: return 0x388;
    case 0x3AE: return 0x389;
    case 0x3AF: return 0x38A;
    case 0x3CC: return 0x38C;
    case 0x3CD: return 0x38E;
    case 0x3CE: return 0x38F;
    case 0x3CA: return 0x3AA;
    case 0x3CB: return 0x3AB;
    default: break;
  }
  // Cyrillic.
  if (p >= 0x430 && p <= 0x44F) return p - 0x20;
  if (p >= 0x450 && p <= 0x45F) return p - 0x50;
  if ((p >= 0x460 && p <= 0x481) || (p >= 0x48A && p <= 0x4BF) || (p >= 0x4D0 && p <= 0x52F))
    return p & ~1u;
  if (p >= 0x4C1 && p <= 0x4CE) return (p & 1u) ? p : p - 1;
  if (p == 0x4CF) return 0x4C0;
  return p;
}

// A UTF-8 text with its letters in capitals; a capital has as many bytes as its small letter.
std::string utf8_upper(std::string_view text) {
  std::string out(text);
  for (std::size_t k = 0; k < out.size();) {
    const unsigned char c = static_cast<unsigned char>(out[k]);
    const int n = utf8_sequence_length(c);
    if (n == 1) {
      if (c >= 'a' && c <= 'z') out[k] = static_cast<char>(c - 32);
      ++k;
      continue;
    }
    if (n == 2 && k + 1 < out.size()) {
      const unsigned p = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(out[k + 1]) & 0x3Fu);
      const unsigned u = upper_point(p);
      out[k] = static_cast<char>(0xC0 | (u >> 6));
      out[k + 1] = static_cast<char>(0x80 | (u & 0x3F));
    }
    k += n > 0 ? static_cast<std::size_t>(n) : 1;
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  return out;
}

}  // namespace

CodePage code_page(std::string_view heading) {
  constexpr CodePage kPages[] = {CodePage::W1252, CodePage::W1250, CodePage::W1251,
                                 CodePage::W1253, CodePage::W1254, CodePage::W1257};
  auto high = [](unsigned char c) { return c >= 0x80; };
  auto ascii_letter = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  // The bytes beyond ASCII that are no letter in each page: the pages with fewest of them
  // (none, for a heading of names) may be the file's.
  int fewest = 1 << 30;
  bool may[6] = {};
  for (CodePage page : kPages) {
    const PageTable& t = page_table(page);
    int others = 0;
    for (char ch : heading) {
      const unsigned char c = static_cast<unsigned char>(ch);
      others += high(c) && !t.letter[c] ? 1 : 0;
    }
    const int p = static_cast<int>(page);
    if (others < fewest) std::fill(std::begin(may), std::end(may), false), fewest = others;
    may[p] = others == fewest;
  }
  // The facts of the words (runs of letters, ASCII or beyond) that tell the scripts apart:
  // a word of two letters or more beyond ASCII and none of a to z is Cyrillic or Greek. Greek:
  // an accented vowel (ά to ί, ό to ώ and their capitals); Cyrillic: а and А (Greek's rare ΰ
  // and ΐ), я, or т inside a word (Greek's final ς ends one). Turkish: ı or İ beside ş, Ş, ğ
  // or Ğ (which Windows-1252 reads as ý, Ý, þ, Þ, ð and Ð).
  bool other_script = false, greek = false, cyrillic = false, dotless = false, turkish = false;
  std::size_t beyond = 0, latin = 0;
  for (std::size_t k = 0; k <= heading.size(); ++k) {
    const unsigned char c = k < heading.size() ? static_cast<unsigned char>(heading[k]) : 0;
    if (high(c) || ascii_letter(c)) {
      (high(c) ? beyond : latin) += 1;
      const unsigned char next =
          k + 1 < heading.size() ? static_cast<unsigned char>(heading[k + 1]) : 0;
      switch (c) {
        case 0xA2: case 0xB8: case 0xB9: case 0xBA: case 0xBC: case 0xBE: case 0xBF:
        case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFC: case 0xFD: case 0xFE:
          greek = true;
          break;
        case 0xC0: case 0xE0: case 0xFF:
          cyrillic = true;
          break;
        case 0xF2:
          cyrillic = cyrillic || high(next) || ascii_letter(next);
          break;
        default: break;
      }
      dotless = dotless || c == 0xDD || c == 0xFD;
      turkish = turkish || c == 0xDE || c == 0xFE || c == 0xD0 || c == 0xF0;
      continue;
    }
    other_script = other_script || (beyond >= 2 && latin == 0);
    beyond = latin = 0;
  }
  turkish = turkish && dotless;
  const bool greek_first = greek && !cyrillic;
  const CodePage first[] = {greek_first ? CodePage::W1253 : CodePage::W1251,
                            greek_first ? CodePage::W1251 : CodePage::W1253};
  if (other_script)
    for (CodePage page : first)
      if (may[static_cast<int>(page)]) return page;
  if (turkish && may[static_cast<int>(CodePage::W1254)]) return CodePage::W1254;
  for (CodePage page : {CodePage::W1252, CodePage::W1250, CodePage::W1257, CodePage::W1254,
                        CodePage::W1251, CodePage::W1253})
    if (may[static_cast<int>(page)]) return page;
  return CodePage::W1252;
}

std::string folded_letters(std::string_view text, TextCode code, CodePage page) {
  switch (code) {
    case TextCode::Utf8: return utf8_upper(text);
    case TextCode::OneByte: return page_upper(text, page);
    case TextCode::Ascii:
    case TextCode::ShiftJis: break;
  }
  return ascii_upper(text);
}

bool same_letters(std::string_view a, std::string_view b, TextCode code, CodePage page) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  return folded_letters(a, code, page) == folded_letters(b, code, page);
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  std::string both(a);
  both.append(1, ' ').append(b);
  const TextCode code = text_code(both);
  // The page matters to a text in one byte a character only.
  const CodePage page = code == TextCode::OneByte ? code_page(both) : CodePage::W1252;
  return same_letters(a, b, code, page);
}

}  // namespace rt
