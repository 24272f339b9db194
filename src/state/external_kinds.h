#pragma once
// The kinds of external bases that a list card names, and the kinds of rows that their readers
// deliver: named once, from the card's word or the list's letter where they are read, and
// switched on everywhere else (the compiler says a switch that forgets one).
#include <string_view>

// The base a list card names in place of LIST.
enum class BaseKind : unsigned char {
  None,         // no external base
  Spreadsheet,  // "EXCE": a spreadsheet saved as tab text
  Portable,     // "SPSS": a portable file
  Transport,    // "SASX": a transport library
};

// The word of a list card (its first four characters) as a base: None for any other word.
inline BaseKind base_kind_of_word(std::string_view word) {
  if (word == "EXCE") return BaseKind::Spreadsheet;
  if (word == "SPSS") return BaseKind::Portable;
  if (word == "SASX") return BaseKind::Transport;
  return BaseKind::None;
}

// The letter that a resolved list ("#*#E", "#*#S", "#*#X") gives its base: the fourth of the
// card's word.
inline BaseKind base_kind_of_letter(char letter) {
  switch (letter) {
    case 'E': return BaseKind::Spreadsheet;
    case 'S': return BaseKind::Portable;
    case 'X': return BaseKind::Transport;
    default: return BaseKind::None;
  }
}

// The card's word of the base, four blanks for none.
inline std::string_view base_word(BaseKind kind) {
  switch (kind) {
    case BaseKind::Spreadsheet: return "EXCE";
    case BaseKind::Portable: return "SPSS";
    case BaseKind::Transport: return "SASX";
    case BaseKind::None: break;
  }
  return "    ";
}

// What a reader of a table asks of each row of an external base.
enum class RowKind : unsigned char {
  Reals,             // "AF": the identifier and reals
  Integers,          // "AI": the identifier and integers
  IdentAndLetter,    // "AA": the identifier and single characters
  IdentOnly,         // "A0": the identifier alone
  Letters,           // "A1": single characters, no identifier
};

// The kind's name, as messages say it.
inline std::string_view row_kind_word(RowKind kind) {
  switch (kind) {
    case RowKind::Reals: return "AF";
    case RowKind::Integers: return "AI";
    case RowKind::IdentAndLetter: return "AA";
    case RowKind::IdentOnly: return "A0";
    case RowKind::Letters: return "A1";
  }
  return "";
}
