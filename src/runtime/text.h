#pragma once
// Texts as users' files hold them: UTF-8, or single bytes (Latin-1) where a file is not UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// True when text is well-formed UTF-8 (ASCII included). With `cut_end`, a sequence that the
// end of text cuts short is allowed: text may be the first bytes of a longer UTF-8 text.
bool is_utf8(std::string_view text, bool cut_end = false);

// How many of the first `bytes` bytes of text to keep: all of them, or for a UTF-8 text those
// before a character that would not fit whole.
std::size_t cut_length(std::string_view text, std::size_t bytes);

// The first `bytes` bytes of text, blank-padded: a UTF-8 text is cut before a character that
// would not fit whole; any other text keeps its bytes.
std::string cut_text(std::string_view text, std::size_t bytes);

// The text with its Latin letters in upper case (a to z and the accented letters of
// Latin-1), as UTF-8 or as single bytes.
std::string raised_latin(std::string_view text);

// True when a and b hold the same letters, the case of Latin letters aside: a to z, and the
// accented letters of Latin-1, as UTF-8 or as single bytes.
bool same_letters(std::string_view a, std::string_view b);

// A letter for a name: a to z, A to Z, or any byte beyond ASCII (a letter of another
// alphabet or an accented one, in UTF-8 or in a single-byte code).
inline bool name_letter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

}  // namespace rt
