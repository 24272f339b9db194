#pragma once
// Texts as users' files hold them: UTF-8, or single bytes (Latin-1) where a file is not UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// True when text is well-formed UTF-8 (ASCII included). With `cut_end`, a sequence that the
// end of text cuts short is allowed: text may be the first bytes of a longer UTF-8 text.
bool is_utf8(std::string_view text, bool cut_end = false);

// How a text's bytes make characters: ASCII alone, UTF-8, Shift-JIS (cp932, one or two bytes
// a character), or one byte a character (Latin-1, Windows-1252). A text that is not UTF-8 is
// taken as Shift-JIS when every byte of it stands in a character of that code and one of its
// two-byte characters has both bytes above 0x7F and a lead byte of 0x81 to 0x9F, as kana and
// most kanji have, other than two of Windows-1252's quotes and dashes (0x91 to 0x97); a
// one-byte text (Hérault, 421’878 with its 0x92, “ab”–x) does not read so. With
// `cut_end`, the text may end inside a character.
enum class TextCode : unsigned char { Ascii, Utf8, ShiftJis, OneByte };
TextCode text_code(std::string_view text, bool cut_end = false);
// The code said in a message: "en UTF-8", "en Shift-JIS", "en un octet par caractere
// (Latin-1, Windows-1252)", "en ASCII".
std::string code_words(TextCode code);

// How many of the first `bytes` bytes of text to keep: all of them, or for a UTF-8 or
// Shift-JIS text those before a character that would not fit whole.
std::size_t cut_length(std::string_view text, std::size_t bytes);
// The same in a code the caller has decided from the whole file (a name cut from a heading
// in one byte a character keeps its bytes, whatever its last one looks like).
std::size_t cut_length(std::string_view text, std::size_t bytes, TextCode code);

// The first `bytes` bytes of text, blank-padded: a UTF-8 or Shift-JIS text is cut before a
// character that would not fit whole; any other text keeps its bytes.
std::string cut_text(std::string_view text, std::size_t bytes);
std::string cut_text(std::string_view text, std::size_t bytes, TextCode code);

// The bytes of the first `count` characters of text, in its code.
std::size_t characters_length(std::string_view text, std::size_t count);

// The length of the UTF-8 sequence that lead byte c starts: 1 for ASCII, 0 for a byte that
// starts none (a continuation byte, C0, C1, F5 to FF).
int utf8_sequence_length(unsigned char c);

// The text without a last character that its end cuts short (a field of fixed width that
// ended inside a character): the lead bytes of that character are dropped. A last byte
// alone that may begin a UTF-8 character is kept unless UTF-8 shows before it: Gen\xE8 is
// Latin-1's Genè as much as a cut UTF-8 text.
std::string_view whole_characters(std::string_view text);

// Whether a UTF-8 text has a combining accent (U+0300 to U+036F, a decomposed name's as
// macOS writes it) at byte k.
bool combining_at(std::string_view text, std::size_t k);

// The text in ASCII: each accented Latin letter as its letter without the accent (é e, Ø O,
// ß ss, Œ OE), from UTF-8 or from a one-byte code (Latin-1, Windows-1252); a combining accent
// is dropped (e and U+0301 is e, as é is); '_' for any other character beyond ASCII.
std::string ascii_transliteration(std::string_view text);

// The text with its Latin letters in upper case (a to z and the accented letters of
// Latin-1), as UTF-8 or as single bytes.
std::string raised_latin(std::string_view text);

// The one-byte code page a file's names are read in, decided once from its heading.
enum class CodePage : unsigned char { W1252, W1250, W1251, W1253, W1254, W1257 };
// The page of a heading in one byte a character: of the pages in which its bytes beyond
// ASCII are all letters (else those with fewest others), Windows-1252 first, then 1250,
// 1257, 1254, 1251 and 1253; but Cyrillic or Greek (1251 or 1253, Greek where a word has
// an accented Greek vowel and no а, я nor т inside it) first when a word of the heading has
// two letters or more beyond ASCII and none of a to z, and Turkish (1254) first when ı or İ
// stands beside ş or ğ.
CodePage code_page(std::string_view heading);

// True when a and b hold the same letters, case aside, read in `code` and, in one byte a
// character, in `page` (the code and page of the file the names come from, decided once from
// its heading): in UTF-8 the Latin letters of Latin-1 and Latin Extended-A (and Romanian's
// comma letters), Greek (accented capitals too: Ό and ό) and Cyrillic; in one byte the
// letters of the page (Windows-1252 (Latin-1), 1250, 1251, 1253, 1254 (ı and İ as I) or
// 1257). ASCII letters in any code.
bool same_letters(std::string_view a, std::string_view b, TextCode code, CodePage page);
// The same, the code and page decided from the two texts: UTF-8 when both are whole UTF-8,
// else one byte a character (or Shift-JIS).
bool same_letters(std::string_view a, std::string_view b);
// The text with its letters in upper case as `same_letters` matches them: a key that finds
// names equal case aside.
std::string folded_letters(std::string_view text, TextCode code, CodePage page);

// A letter for a name: a to z, A to Z, or any byte beyond ASCII (a letter of another
// alphabet or an accented one, in UTF-8 or in a single-byte code).
inline bool name_letter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

}  // namespace rt
