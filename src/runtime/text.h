#pragma once
// Texts as users' files hold them: UTF-8, or the code page of the file where it is not UTF-8:
// their code, their characters and their cuts, byte by byte. Names compared as Unicode text
// (ICU) are runtime/unicode.h's.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// True when text is well-formed UTF-8 (ASCII included). With `cut_end`, a sequence that the
// end of text cuts short is allowed: text may be the first bytes of a longer UTF-8 text.
bool is_utf8(std::string_view text, bool cut_end = false);

// How a text's bytes make characters: ASCII alone, UTF-8, Shift-JIS (cp932), GBK (cp936) or
// EUC-KR (cp949, one or two bytes a character), or one byte a character (in a code page). A
// text that is not UTF-8 is taken as Shift-JIS when every byte of it stands in a character of
// that code and one of its two-byte characters has both bytes above 0x7F and a lead byte of
// 0x81 to 0x9F, as kana and most kanji have, other than two of Windows-1252's quotes and
// dashes (0x91 to 0x97), or two katakana of 0x83 and an ASCII byte (アイ); a one-byte text (Hérault, 421’878 with its 0x92, “ab”–x) does not
// read so. It is taken as EUC-KR when its bytes beyond ASCII pair (0xA1 to 0xFE each) into
// Hangul syllables, else as GBK when they pair so into Han characters, one byte of them at
// least below 0xC0 (one-byte Cyrillic and Greek words stand above it). With
// `cut_end`, the text may end inside a character. Big5 (cp950) is never read from the bytes
// alone: a list's words decide it (rt::code_named_by).
enum class TextCode : unsigned char { Ascii, Utf8, ShiftJis, OneByte, Gbk, EucKr, Big5 };
TextCode text_code(std::string_view text, bool cut_end = false);
// Whether the code makes characters of one or two bytes (Shift-JIS, GBK, EUC-KR, Big5).
inline bool double_byte(TextCode code) {
  return code == TextCode::ShiftJis || code == TextCode::Gbk || code == TextCode::EucKr ||
         code == TextCode::Big5;
}
// The code said in a message: "en UTF-8", "en Shift-JIS", "en GBK", "en EUC-KR", "en Big5",
// "en un octet par caractere (Latin-1, Windows-1252)", "en ASCII".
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
std::size_t characters_length(std::string_view text, std::size_t count, TextCode code);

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

// The text with its letters a to z in upper case, in its code: the second byte of a
// Shift-JIS character (ツ is 0x83 0x63) is no letter.
std::string raised_ascii(std::string_view text, TextCode code);

// A letter for a name: a to z, A to Z, or any byte beyond ASCII (a letter of another
// alphabet or an accented one, in UTF-8 or in a single-byte code).
inline bool name_letter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

}  // namespace rt
