#pragma once
// Texts as users' files hold them: UTF-8, or the code page of the file where it is not UTF-8.
// Names are compared as Unicode text (ICU): decoded from their code, in NFC, case folded.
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
// `cut_end`, the text may end inside a character.
enum class TextCode : unsigned char { Ascii, Utf8, ShiftJis, OneByte, Gbk, EucKr };
TextCode text_code(std::string_view text, bool cut_end = false);
// Whether the code makes characters of one or two bytes (Shift-JIS, GBK, EUC-KR).
inline bool double_byte(TextCode code) {
  return code == TextCode::ShiftJis || code == TextCode::Gbk || code == TextCode::EucKr;
}
// The code said in a message: "en UTF-8", "en Shift-JIS", "en GBK", "en EUC-KR", "en un octet
// par caractere (Latin-1, Windows-1252)", "en ASCII".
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

// The text in ASCII: each Latin letter as its letters without their marks (é e, ổ o, Ø O,
// ß ss, Œ OE, ǅ Dz), from UTF-8 or from a one-byte code (Latin-1, Windows-1252); a combining
// mark is dropped (e and U+0301 is e, as é is); '_' for any other character beyond ASCII.
std::string ascii_transliteration(std::string_view text);

// The text with its letters a to z in upper case, in its code: the second byte of a
// Shift-JIS character (ツ is 0x83 0x63) is no letter.
std::string raised_ascii(std::string_view text, TextCode code);

// A card line with its letters in upper case: a to z in any code, and in a UTF-8 line every
// letter whose capital has as many bytes (É, Ж, Σ); the bytes beyond ASCII of a line in one
// byte a character are kept as written, their code page being that of the file they name.
std::string raised_latin(std::string_view text);

// Forward declaration for raised_in.
struct NameCode;
// A name of a file with its letters in upper case in the file's code: a UTF-8 name as
// raised_latin raises it, a name in a code page where the page has the capital in as many
// bytes (ΠΌΛΗ from Windows-1253's Πόλη).
std::string raised_in(std::string_view text, NameCode code);

// The one-byte code page a file's names are read in, decided once from its heading.
enum class CodePage : unsigned char { W1252, W1250, W1251, W1253, W1254, W1257, W1255, W1256, W874 };
// The page of a heading in one byte a character: of the pages in which its bytes beyond
// ASCII are all letters (else those with fewest others), Windows-1252 first, then 1250,
// 1257, 1254, 1251, 1253, 1256, 1255 and 874; but, when a word of the heading has two letters
// or more beyond ASCII and none of a to z, another script first: Thai (874) where such a word
// has two bytes of 0xA1 to 0xBF; Hebrew (1255) where such words hold only 0xE0 to 0xFA, the
// final letters ending them and no other letter of a final form doing so; Arabic (1256) where
// a byte of 0xE0 or more stands before one of 0xC0 to 0xDF in such a word and none of them
// holds a byte that is no Arabic letter (à, â, ç to ë, î, ï, ô, ù, û, ü); else Cyrillic or
// Greek (1251 or 1253, Greek where a word has an accented Greek vowel and no а, я nor т inside
// it). Turkish (1254) first when ı or İ stands beside ş or ğ.
CodePage code_page(std::string_view heading);
// The page said in a message: "Latin-1, Windows-1252", "Windows-1251", ...
std::string page_words(CodePage page);
// The code of a file said in a message, with its page in one byte a character: "en un octet
// par caractere (Windows-1253)".
std::string code_words(TextCode code, CodePage page);

// How a file writes its names: its code, and its page in one byte a character, decided once
// from all of its names.
struct NameCode {
  TextCode code = TextCode::Ascii;
  CodePage page = CodePage::W1252;
};
NameCode name_code(std::string_view names);
// A name as Unicode text, in UTF-8: decoded from the file's code (a word that is whole UTF-8
// as UTF-8, a card's word of a one-byte protocol in the file's page), trailing blanks
// dropped, in NFC (a decomposed Vietnamese or Korean name is its composed one).
std::string name_text(std::string_view name, NameCode code);
// The same, case folded in full (ß, ẞ and ss are one; ǅ is dž), ı and İ taken as i: the key
// of names equal case aside.
std::string name_key(std::string_view name, NameCode code);

// The names of a file made ready once for the names of lists: each as written (Unicode
// text), case folded, and its first four characters case folded.
struct NameKeys {
  std::vector<std::string> text, key, four;
};
NameKeys name_keys(const std::vector<std::string>& names, NameCode code);
// The key of a name's first four characters (decoded, case folded): the names that a word
// cut to four characters names.
std::string four_key(std::string_view name, NameCode code);
// What a word of a list names (entries from 0). The word is compared with each name as the
// file writes it: as its user typed it (`typed`, before the card reader raised its letters;
// empty: as read), then as the card reads it (`read`); else the names equal to it case
// aside. One name found is read; several (a name written twice, or names equal case aside
// and none written as the word) are refused. Only a word that is no whole name is taken as
// its first four characters (`four_characters`) and names every name that begins so
// (`cut`): its caller reads the first and says so. A blank name is never named.
struct Naming {
  std::vector<int> entries;
  bool cut = false;
  bool ambiguous() const { return entries.size() > 1 && !cut; }
};
Naming named_entries(const NameKeys& names, std::string_view typed, std::string_view read,
                     NameCode code, bool four_characters = true);

// True when a and b are the same name case aside (their keys are equal), read in `code` and,
// in one byte a character, in `page` (the code and page of the file the names come from,
// decided once from its heading).
bool same_letters(std::string_view a, std::string_view b, TextCode code, CodePage page);
// The same, the code and page decided from the two texts.
bool same_letters(std::string_view a, std::string_view b);
// The key of a name as `same_letters` matches it (name_key).
std::string folded_letters(std::string_view text, TextCode code, CodePage page);

// A letter for a name: a to z, A to Z, or any byte beyond ASCII (a letter of another
// alphabet or an accented one, in UTF-8 or in a single-byte code).
inline bool name_letter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

}  // namespace rt
