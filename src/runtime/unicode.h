#pragma once
// Names as Unicode text, by ICU (runtime/unicode.cpp): a file's names decoded from its code
// (UTF-8, a double-byte code or a one-byte code page decided once from its heading), in NFC
// and case folded, so that a name is found however the file writes it; the code pages of
// names; the upper case of card lines and the ASCII transliteration of names.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace rt {

// The one-byte code page a file's names are read in, decided once from its heading (or, for
// Windows-1258, by the words of a list: code_named_by).
enum class CodePage : unsigned char {
  W1252, W1250, W1251, W1253, W1254, W1257, W1255, W1256, W874, W1258
};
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
// A word of a list: as its user typed it and as the card reads it (named_entries).
struct ListWord {
  std::string_view typed, read;
};
// The code of a file's names whose bytes are no UTF-8, told by the words of a list that names
// them: `guessed` (what the bytes gave, code_page) where every word names a name in it; else,
// of the codes in which each character of the names beyond ASCII is a letter (the one-byte
// pages, Windows-1258 among them; Shift-JIS, whose half-width katakana take one byte; GBK,
// EUC-KR and Big5), the one in which every word names a name, or the first of several that
// read the names named alike; else `guessed`. A word names as named_entries has it, a word
// cut to four characters too where `four_characters`.
NameCode code_named_by(const std::vector<std::string>& names, NameCode guessed,
                       const std::vector<ListWord>& words, bool four_characters = true);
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

// A card line with its letters in upper case: a to z in any code, and in a UTF-8 line every
// letter whose capital has as many bytes (É, Ж, Σ); the bytes beyond ASCII of a line in one
// byte a character are kept as written, their code page being that of the file they name.
std::string raised_latin(std::string_view text);

// A name of a file with its letters in upper case in the file's code: a UTF-8 name as
// raised_latin raises it, a name in a code page where the page has the capital in as many
// bytes (ΠΌΛΗ from Windows-1253's Πόλη).
std::string raised_in(std::string_view text, NameCode code);

// The text in ASCII: each Latin letter as its letters without their marks (é e, ổ o, Ø O,
// ß ss, Œ OE, ǅ Dz), from UTF-8 or from a one-byte code (Latin-1, Windows-1252); a combining
// mark is dropped (e and U+0301 is e, as é is); '_' for any other character beyond ASCII.
std::string ascii_transliteration(std::string_view text);

}  // namespace rt
