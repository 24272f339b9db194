#pragma once
// A card's label as a program declares it: the card's name, its meaning in brackets, a colon,
// then the keywords of its values separated by commas,
//   "PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1".
// The card reader pads it to the 80 columns of a card line and reads the keywords from it. A
// label is checked when the program is built: the build refuses one wider than a card line,
// and the count of its keywords is taken from it, so that a keyword card's count and the
// array of its values follow the label and never lag behind it.
#include <cstddef>
#include <string_view>

namespace cards {

// The columns of a card line, and so of a label.
inline constexpr std::size_t LABEL_WIDTH = 80;

// The keywords after the label's colon: names separated by commas, blanks around them.
constexpr int label_keywords(std::string_view label) {
  const std::size_t colon = label.find(':');
  if (colon == std::string_view::npos) return 0;
  int count = 0;
  bool in_name = false;
  for (std::size_t k = colon + 1; k < label.size(); ++k) {
    const char c = label[k];
    if (c == ',') {
      in_name = false;
    } else if (c != ' ' && !in_name) {
      in_name = true;
      ++count;
    }
  }
  return count;
}

class CardLabel {
 public:
  // Built from a constant text only: a label past LABEL_WIDTH is not a constant expression,
  // and the program that declares it does not build.
  consteval CardLabel(std::string_view text) : text_(text), keywords_(label_keywords(text)) {
    if (text.size() > LABEL_WIDTH) throw "a card label holds at most 80 columns";
  }
  consteval CardLabel(const char* text) : CardLabel(std::string_view(text)) {}
  // A label not yet given (a program's parts filled one by one).
  constexpr CardLabel() : text_(), keywords_(0) {}

  constexpr std::string_view text() const { return text_; }
  // The count of values of a keyword card ("16I5", "8F10").
  constexpr int keywords() const { return keywords_; }

 private:
  std::string_view text_;
  int keywords_;
};

}  // namespace cards
