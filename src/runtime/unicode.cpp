// Names as Unicode text, through ICU: the code pages of files, their letters, the keys of
// names compared case aside, and names made ASCII.
#include <unicode/errorcode.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "runtime/threads.h"
#include "runtime/unicode.h"

namespace rt {

namespace {

constexpr CodePage kPages[] = {CodePage::W1252, CodePage::W1250, CodePage::W1251,
                               CodePage::W1253, CodePage::W1254, CodePage::W1257,
                               CodePage::W1255, CodePage::W1256, CodePage::W874,
                               CodePage::W1258};
constexpr int kPageCount = static_cast<int>(std::size(kPages));

const char* converter_name(CodePage page) {
  switch (page) {
    case CodePage::W1252: return "windows-1252";
    case CodePage::W1250: return "windows-1250";
    case CodePage::W1251: return "windows-1251";
    case CodePage::W1253: return "windows-1253";
    case CodePage::W1254: return "windows-1254";
    case CodePage::W1257: return "windows-1257";
    case CodePage::W1255: return "windows-1255";
    case CodePage::W1256: return "windows-1256";
    case CodePage::W874: return "windows-874";
    case CodePage::W1258: return "windows-1258";
  }
  return "windows-1252";
}

const char* converter_name(TextCode code, CodePage page) {
  switch (code) {
    case TextCode::Ascii:
    case TextCode::Utf8: return "UTF-8";
    case TextCode::ShiftJis: return "windows-31j";
    case TextCode::Gbk: return "GBK";
    case TextCode::EucKr: return "windows-949";
    case TextCode::Big5: return "windows-950";
    case TextCode::OneByte: break;
  }
  return converter_name(page);
}

icu::UnicodeString decoded(std::string_view bytes, const char* code) {
  return icu::UnicodeString(bytes.data(), static_cast<int32_t>(bytes.size()), code);
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The bytes beyond ASCII that are letters (or marks that go with letters) in each page, read
// once from the converters.
struct PageLetters {
  std::array<std::array<bool, 256>, kPageCount> letter{};
  std::array<std::array<UChar32, 256>, kPageCount> point{};
  PageLetters() {
    for (int p = 0; p < kPageCount; ++p) {
      for (int c = 0x80; c < 0x100; ++c) {
        const char byte = static_cast<char>(c);
        const icu::UnicodeString u = decoded(std::string_view(&byte, 1), converter_name(kPages[p]));
        const UChar32 point_c = u.length() > 0 ? u.char32At(0) : 0xFFFD;
        point[p][c] = point_c;
        const int8_t type = u_charType(point_c);
        letter[p][c] = point_c != 0xFFFD && point_c != 0x1A &&
                       (u_isalpha(point_c) || type == U_NON_SPACING_MARK ||
                        type == U_COMBINING_SPACING_MARK);
      }
    }
  }
};

const PageLetters& page_letters() {
  static const PageLetters letters;
  return letters;
}

int page_index(CodePage page) {
  for (int p = 0; p < kPageCount; ++p)
    if (kPages[p] == page) return p;
  return 0;
}

bool high(unsigned char c) { return c >= 0x80; }
bool ascii_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The facts of one word of a heading (a run of letters, ASCII or beyond) that tell the scripts
// of the one-byte pages apart.
struct WordFacts {
  std::size_t beyond = 0, latin = 0;
  bool greek = false, cyrillic = false, dotless = false, turkish = false;
  bool not_arabic = false, arabic_pair = false;  // 1256
  bool hebrew_form = true;                        // 1255
  bool thai_form = true;                          // 874
};

bool thai_consonant(unsigned char c) { return c >= 0xA1 && c <= 0xCE; }
bool thai_mark(unsigned char c) { return c == 0xD1 || (c >= 0xD4 && c <= 0xDA) || (c >= 0xE7 && c <= 0xEE); }
bool thai_leading(unsigned char c) { return c >= 0xE0 && c <= 0xE4; }

WordFacts word_facts(std::string_view word) {
  WordFacts f;
  for (std::size_t k = 0; k < word.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(word[k]);
    const unsigned char next = k + 1 < word.size() ? static_cast<unsigned char>(word[k + 1]) : 0;
    const unsigned char before = k > 0 ? static_cast<unsigned char>(word[k - 1]) : 0;
    (high(c) ? f.beyond : f.latin) += 1;
    switch (c) {
      case 0xA2: case 0xB8: case 0xB9: case 0xBA: case 0xBC: case 0xBE: case 0xBF:
      case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFC: case 0xFD: case 0xFE:
        f.greek = true;
        break;
      case 0xC0: case 0xE0: case 0xFF:
        f.cyrillic = true;
        break;
      case 0xF2:
        f.cyrillic = f.cyrillic || next != 0;
        break;
      default: break;
    }
    f.dotless = f.dotless || c == 0xDD || c == 0xFD;
    f.turkish = f.turkish || c == 0xDE || c == 0xFE || c == 0xD0 || c == 0xF0;
    // Windows-1256: its Latin letters (à, â, ç to ë, î, ï, ô, ù, û, ü) are in no Arabic word,
    // and its letters stand on both sides of 0xE0, where a one-byte Cyrillic or Greek word
    // has its small letters after its capitals.
    switch (c) {
      case 0xE0: case 0xE2: case 0xE7: case 0xE8: case 0xE9: case 0xEA: case 0xEB:
      case 0xEE: case 0xEF: case 0xF4: case 0xF9: case 0xFB: case 0xFC:
        f.not_arabic = true;
        break;
      default: break;
    }
    f.arabic_pair = f.arabic_pair || (c >= 0xE0 && next >= 0xC0 && next <= 0xDB);
    // Windows-1255: letters 0xE0 to 0xFA; the final forms (ך ם ן ף ץ) end a word, and the
    // letters that have one (כ מ נ פ צ) do not.
    if (high(c)) {
      const bool last = next == 0 || !high(next);
      const bool final_form = c == 0xEA || c == 0xED || c == 0xEF || c == 0xF3 || c == 0xF5;
      const bool has_final = c == 0xEB || c == 0xEE || c == 0xF0 || c == 0xF4 || c == 0xF6;
      if (c < 0xE0 || c > 0xFA || (final_form && !last) || (has_final && last)) f.hebrew_form = false;
      // Windows-874: a vowel sign or tone mark follows a consonant or another mark, a vowel
      // written first comes before a consonant.
      if (thai_mark(c) && !(thai_consonant(before) || thai_mark(before))) f.thai_form = false;
      if (thai_leading(c) && !thai_consonant(next)) f.thai_form = false;
      if (c > 0xFB || (c >= 0xDB && c <= 0xDE)) f.thai_form = false;
    }
  }
  return f;
}

}  // namespace

CodePage code_page(std::string_view heading) {
  const PageLetters& letters = page_letters();
  // The bytes beyond ASCII that are no letter in each Latin, Cyrillic and Greek page: the
  // pages with fewest of them (none, for a heading of names) may be the file's. The pages of
  // other scripts are taken from their words alone.
  int fewest = 1 << 30;
  bool may[kPageCount] = {};
  for (int p = 0; p < 6; ++p) {
    int others = 0;
    for (char ch : heading) {
      const unsigned char c = static_cast<unsigned char>(ch);
      others += high(c) && !letters.letter[p][c] ? 1 : 0;
    }
    if (others < fewest) std::fill(std::begin(may), std::end(may), false), fewest = others;
    may[p] = others == fewest;
  }
  // A word of two letters or more beyond ASCII and none of a to z is of another script.
  // Greek: an accented vowel (ά to ί, ό to ώ and their capitals); Cyrillic: а and А (Greek's
  // rare ΰ and ΐ), я, or т inside a word (Greek's final ς ends one). Turkish: ı or İ beside
  // ş, Ş, ğ or Ğ (which Windows-1252 reads as ý, Ý, þ, Þ, ð and Ð).
  bool other_script = false, greek = false, cyrillic = false, dotless = false, turkish = false;
  bool arabic = false, not_arabic = false, hebrew = true, thai = true;
  for (std::size_t k = 0; k < heading.size();) {
    const unsigned char c = static_cast<unsigned char>(heading[k]);
    if (!high(c) && !ascii_letter(c)) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < heading.size() && (high(static_cast<unsigned char>(heading[end])) ||
                                    ascii_letter(static_cast<unsigned char>(heading[end]))))
      ++end;
    const WordFacts f = word_facts(heading.substr(k, end - k));
    greek = greek || f.greek;
    cyrillic = cyrillic || f.cyrillic;
    dotless = dotless || f.dotless;
    turkish = turkish || f.turkish;
    if (f.beyond >= 2 && f.latin == 0) {
      other_script = true;
      arabic = arabic || f.arabic_pair;
      not_arabic = not_arabic || f.not_arabic;
      hebrew = hebrew && f.hebrew_form;
      thai = thai && f.thai_form;
    } else if (f.beyond > 0) {
      hebrew = hebrew && f.hebrew_form;
      thai = thai && f.thai_form;
    }
    k = end;
  }
  if (other_script) {
    if (thai) return CodePage::W874;
    if (hebrew) return CodePage::W1255;
    if (arabic && !not_arabic) return CodePage::W1256;
    const bool greek_first = greek && !cyrillic;
    const CodePage first[] = {greek_first ? CodePage::W1253 : CodePage::W1251,
                              greek_first ? CodePage::W1251 : CodePage::W1253};
    for (CodePage page : first)
      if (may[page_index(page)]) return page;
  }
  if (turkish && dotless && may[page_index(CodePage::W1254)]) return CodePage::W1254;
  for (CodePage page : {CodePage::W1252, CodePage::W1250, CodePage::W1257, CodePage::W1254,
                        CodePage::W1251, CodePage::W1253})
    if (may[page_index(page)]) return page;
  return CodePage::W1252;
}

std::string page_words(CodePage page) {
  if (page == CodePage::W1252) return "Latin-1, Windows-1252";
  std::string name = converter_name(page);
  return "Windows-" + name.substr(name.find('-') + 1);
}

std::string code_words(TextCode code, CodePage page) {
  if (code != TextCode::OneByte) return code_words(code);
  return "en un octet par caractere (" + page_words(page) + ")";
}

TextCode cjk_code(std::string_view text) {
  // Every byte beyond ASCII pairs with the next, and one of them at least is below 0xC0.
  bool low = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (!high(c)) continue;
    // The pairs of both codes' common characters (GB2312's, KS X 1001's): 0xA1 to 0xFE each;
    // GBK's others (a second byte of 0x40 to 0xA0) are rare, and as likely two letters of a
    // one-byte page (Windows-1250's íž).
    if (k + 1 == text.size() || c < 0xA1 || c == 0xFF) return TextCode::OneByte;
    const unsigned char d = static_cast<unsigned char>(text[++k]);
    if (d < 0xA1 || d == 0xFF) return TextCode::OneByte;
    low = low || c < 0xC0 || d < 0xC0;
  }
  if (!low) return TextCode::OneByte;
  auto all_of = [&](const char* code, auto&& wanted) {
    const icu::UnicodeString u = decoded(text, code);
    bool any = false;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
      const UChar32 p = u.char32At(i);
      if (p < 0x80) continue;
      if (!wanted(p)) return false;
      any = true;
    }
    return any;
  };
  if (all_of("windows-949", [](UChar32 p) { return p >= 0xAC00 && p <= 0xD7A3; }))
    return TextCode::EucKr;
  UErrorCode status = U_ZERO_ERROR;
  if (all_of("GBK", [&](UChar32 p) { return uscript_getScript(p, &status) == USCRIPT_HAN; }))
    return TextCode::Gbk;
  return TextCode::OneByte;
}

namespace {

// ı and the dot of İ's folding (i and U+0307) are i: the names of a Windows-1254 file, whose
// page may be read as 1252, match the card's whatever their dots.
icu::UnicodeString folded(const icu::UnicodeString& text) {
  icu::UnicodeString out(text);
  out.foldCase(U_FOLD_CASE_DEFAULT);
  icu::UnicodeString kept;
  for (int32_t i = 0; i < out.length(); ++i) {
    const char16_t c = out.charAt(i);
    if (c == 0x0131) {
      kept.append(static_cast<char16_t>('i'));
    } else if (c == 0x0307 && kept.length() > 0 && kept.charAt(kept.length() - 1) == 'i') {
      continue;
    } else {
      kept.append(c);
    }
  }
  return kept;
}

// A name in its file's code, or a card's word read as UTF-8 (`as_utf8`), trailing blanks
// dropped, in NFC.
icu::UnicodeString unicode_name(std::string_view name, NameCode code, bool as_utf8 = false) {
  const std::size_t last = name.find_last_not_of(' ');
  name = last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
  as_utf8 = as_utf8 || code.code == TextCode::Utf8 || code.code == TextCode::Ascii;
  icu::UnicodeString u = decoded(name, as_utf8 ? "UTF-8" : converter_name(code.code, code.page));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status) && !nfc->isNormalized(u, status)) {
    status = U_ZERO_ERROR;
    icu::UnicodeString normal = nfc->normalize(u, status);
    if (U_SUCCESS(status)) u = normal;
  }
  return u;
}

// The readings of a card's word: in the file's code, and as UTF-8 too where the word is
// whole UTF-8 and the file is not (a UTF-8 protocol naming a one-byte file's columns).
std::vector<icu::UnicodeString> word_readings(std::string_view word, NameCode code) {
  std::vector<icu::UnicodeString> readings{unicode_name(word, code)};
  if (code.code != TextCode::Utf8 && code.code != TextCode::Ascii &&
      text_code(word) == TextCode::Utf8)
    readings.push_back(unicode_name(word, code, true));
  return readings;
}

// The first four characters of a name or word, decoded (a UTF-8 Длина and a Windows-1251
// one both keep Длин), case folded.
std::string four_key(const icu::UnicodeString& u) {
  return utf8(folded(u.tempSubString(0, u.moveIndex32(0, 4))));
}

}  // namespace

NameCode name_code(std::string_view names) {
  NameCode code;
  code.code = text_code(names);
  if (code.code == TextCode::OneByte) code.page = code_page(names);
  return code;
}

namespace {

bool same_code(NameCode a, NameCode b) {
  return a.code == b.code && (a.code != TextCode::OneByte || a.page == b.page);
}

// Whether every character of the names beyond ASCII reads in `code` as a letter (or a mark
// that goes with one), none of them a byte the code does not read.
bool letters_in(const std::vector<std::string>& names, NameCode code) {
  if (code.code == TextCode::OneByte) {
    const std::array<bool, 256>& letter = page_letters().letter[page_index(code.page)];
    for (const std::string& name : names)
      for (char ch : name)
        if (high(static_cast<unsigned char>(ch)) && !letter[static_cast<unsigned char>(ch)])
          return false;
    return true;
  }
  const char* converter = converter_name(code.code, code.page);
  for (const std::string& name : names) {
    auto beyond = [](char ch) { return high(static_cast<unsigned char>(ch)); };
    if (std::none_of(name.begin(), name.end(), beyond)) continue;
    const icu::UnicodeString u = decoded(name, converter);
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
      const UChar32 p = u.char32At(i);
      if (p >= 0x20 && p < 0x7F) continue;
      const int8_t type = u_charType(p);
      if (p == 0xFFFD || !(u_isalpha(p) || type == U_NON_SPACING_MARK ||
                           type == U_COMBINING_SPACING_MARK))
        return false;
    }
  }
  return true;
}

}  // namespace

NameCode code_named_by(const std::vector<std::string>& names, NameCode guessed,
                       const std::vector<ListWord>& words, bool four_characters) {
  if (guessed.code == TextCode::Ascii || guessed.code == TextCode::Utf8 || words.empty())
    return guessed;
  // Whether every word names a name in `code` (names equal to it case aside too, which the
  // list then refuses); the entries named and their text in `named`.
  auto names_all = [&](NameCode code, std::vector<std::string>* named) {
    const NameKeys keys = name_keys(names, code);
    for (const ListWord& w : words) {
      const Naming n = named_entries(keys, w.typed, w.read, code, four_characters);
      if (n.entries.empty()) return false;
      if (named != nullptr)
        for (int e : n.entries) named->push_back(std::to_string(e) + ' ' + keys.text[e]);
    }
    return true;
  };
  if (names_all(guessed, nullptr)) return guessed;
  std::vector<NameCode> codes;
  for (CodePage page : kPages) codes.push_back({TextCode::OneByte, page});
  for (TextCode code : {TextCode::ShiftJis, TextCode::Gbk, TextCode::EucKr, TextCode::Big5})
    codes.push_back({code, CodePage::W1252});
  bool found = false, alike = true;
  NameCode chosen = guessed;
  std::vector<std::string> chosen_named;
  for (const NameCode code : codes) {
    if (same_code(code, guessed) || !letters_in(names, code)) continue;
    std::vector<std::string> named;
    if (!names_all(code, &named)) continue;
    if (!found) {
      found = true;
      chosen = code;
      chosen_named = std::move(named);
    } else {
      alike = alike && named == chosen_named;
    }
  }
  return found && alike ? chosen : guessed;
}

std::string name_text(std::string_view name, NameCode code) { return utf8(unicode_name(name, code)); }

std::string name_key(std::string_view name, NameCode code) {
  return utf8(folded(unicode_name(name, code)));
}

NameKeys name_keys(const std::vector<std::string>& names, NameCode code) {
  NameKeys keys;
  keys.text.reserve(names.size());
  keys.key.reserve(names.size());
  keys.four.reserve(names.size());
  for (const std::string& name : names) {
    const icu::UnicodeString u = unicode_name(name, code);
    keys.text.push_back(utf8(u));
    keys.key.push_back(utf8(folded(u)));
    keys.four.push_back(four_key(u));
  }
  return keys;
}

std::string four_key(std::string_view name, NameCode code) {
  return four_key(unicode_name(name, code));
}

Naming named_entries(const NameKeys& names, std::string_view typed, std::string_view read,
                     NameCode code, bool four_characters) {
  Naming named;
  std::vector<int>& found = named.entries;
  if (typed.find_first_not_of(' ') == std::string_view::npos) typed = read;
  const std::vector<icu::UnicodeString> as_typed = word_readings(typed, code);
  const std::vector<icu::UnicodeString> as_read = word_readings(read, code);
  if (as_read.front().isEmpty()) return named;
  const int count = static_cast<int>(names.text.size());
  // The names whose key (text, folded text or first four characters) is that of a reading
  // (two for a file that writes a name twice: refused as names equal case aside are).
  auto find_in = [&](const std::vector<icu::UnicodeString>& readings,
                     const std::vector<std::string>& keys, auto&& key_of) {
    for (const icu::UnicodeString& u : readings) {
      const std::string key = key_of(u);
      if (key.empty()) continue;
      for (int e = 0; e < count; ++e) {
        if (names.key[e].empty() || keys[e] != key) continue;
        found.push_back(e);
      }
      if (!found.empty()) return true;
    }
    return false;
  };
  auto text_of = [](const icu::UnicodeString& u) { return utf8(u); };
  // The word as its user typed it, then as the card reader raised it, then case aside.
  if (find_in(as_typed, names.text, text_of) || find_in(as_read, names.text, text_of) ||
      find_in(as_typed, names.key, [](const icu::UnicodeString& u) { return utf8(folded(u)); }) ||
      !four_characters)
    return named;
  // Only a word that is no whole name: its first four characters.
  named.cut =
      find_in(as_typed, names.four, [](const icu::UnicodeString& u) { return four_key(u); });
  return named;
}

std::string folded_letters(std::string_view text, TextCode code, CodePage page) {
  return name_key(text, NameCode{code, page});
}

bool same_letters(std::string_view a, std::string_view b, TextCode code, CodePage page) {
  if (a == b) return true;
  const NameCode c{code, page};
  const std::string key = name_key(a, c);
  for (const icu::UnicodeString& u : word_readings(b, c))
    if (utf8(folded(u)) == key) return true;
  return false;
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a == b) return true;
  std::string both(a);
  both.append(1, ' ').append(b);
  const NameCode code = name_code(both);
  return same_letters(a, b, code.code, code.page);
}

std::string raised_latin(std::string_view text) {
  const TextCode code = text_code(text, true);
  if (code != TextCode::Utf8) return raised_ascii(text, code);
  std::string out;
  for (std::size_t k = 0; k < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    std::size_t n = static_cast<std::size_t>(utf8_sequence_length(c));
    if (n == 0 || k + n > text.size()) n = 1;
    const std::string_view one = text.substr(k, n);
    k += n;
    if (n == 1) {
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c));
      continue;
    }
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(one.data(), static_cast<int32_t>(one.size())));
    const UChar32 up = u_toupper(u.char32At(0));
    const std::string raised = utf8(icu::UnicodeString(up));
    out.append(raised.size() == one.size() ? raised : std::string(one));
  }
  return out;
}

std::string raised_in(std::string_view text, NameCode code) {
  if (code.code == TextCode::Utf8 || code.code == TextCode::Ascii) return raised_latin(text);
  const char* page = converter_name(code.code, code.page);
  const icu::UnicodeString u = decoded(text, page);
  auto encoded = [&](UChar32 p) {
    const icu::UnicodeString one(p);
    char buf[8];
    const int32_t n = one.extract(0, one.length(), buf, sizeof buf, page);
    return n > 0 && n <= static_cast<int32_t>(sizeof buf) ? std::string(buf, static_cast<std::size_t>(n))
                                                          : std::string();
  };
  std::string out;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    const UChar32 p = u.char32At(i);
    const std::string own = encoded(p);
    const UChar32 up = u_toupper(p);
    const std::string raised = up == p ? own : encoded(up);
    // A capital that the page lacks (it would come back as its substitute) leaves the letter.
    const bool kept = raised.empty() || raised.size() != own.size() || raised == "\x1A";
    out += kept ? own : raised;
  }
  // Bytes the page does not read are kept as they are.
  return out.size() == text.size() ? out : std::string(text);
}

namespace {

// Latin-ASCII, made once a thread: a transliterator is not shared between threads.
struct LatinAscii {
  LatinAscii() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
    if (U_SUCCESS(status)) t = std::move(made);
  }
  std::unique_ptr<icu::Transliterator> t;
};

const icu::Transliterator* latin_ascii() {
  thread_local rt::ThreadKept<LatinAscii> kept;
  return kept.get().t.get();
}

// One Latin letter in ASCII letters: its marks dropped (NFD), else as Latin-ASCII spells it
// (ß ss, Æ AE, ǅ Dz, Ø O); empty where nothing of it is a letter.
std::string ascii_letter_of(UChar32 p) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString u(p);
  if (U_SUCCESS(status)) u = nfd->normalize(u, status);
  std::string out;
  bool ascii = true;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    const UChar32 q = u.char32At(i);
    if (u_charType(q) == U_NON_SPACING_MARK) continue;
    if (q < 0x80) {
      out.push_back(static_cast<char>(q));
    } else {
      ascii = false;
    }
  }
  if (ascii) return out;
  const icu::Transliterator* t = latin_ascii();
  if (t == nullptr) return std::string();
  icu::UnicodeString spelt(p);
  t->transliterate(spelt);
  out.clear();
  for (int32_t i = 0; i < spelt.length(); ++i) {
    const char16_t q = spelt.charAt(i);
    if (q < 0x80 && ascii_letter(static_cast<unsigned char>(q))) out.push_back(static_cast<char>(q));
  }
  return out;
}

}  // namespace

std::string ascii_transliteration(std::string_view text) {
  const TextCode code = text_code(text);
  if (code == TextCode::Ascii) return std::string(text);
  // A text that is not UTF-8 is read in Windows-1252 (its letters among 0x80-0x9F, then
  // Latin-1), as its Latin letters are.
  const icu::UnicodeString u =
      decoded(text, code == TextCode::Utf8 ? "UTF-8" : converter_name(code, CodePage::W1252));
  std::string out;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    const UChar32 p = u.char32At(i);
    if (p < 0x80) {
      out.push_back(static_cast<char>(p));
      continue;
    }
    // A combining mark (a name decomposed, as macOS writes it) leaves its letter bare.
    if (u_charType(p) == U_NON_SPACING_MARK) continue;
    UErrorCode status = U_ZERO_ERROR;
    std::string letters;
    if (uscript_getScript(p, &status) == USCRIPT_LATIN && u_isalpha(p)) letters = ascii_letter_of(p);
    out.append(letters.empty() ? std::string("_") : letters);
  }
  return out;
}

}  // namespace rt
