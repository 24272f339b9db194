#pragma once
// A card's label as a program declares it: the card's name, its meaning in brackets, a colon,
// then the keywords of its values separated by commas,
//   "PARAM (PARAMETRES GENERAUX) : NI,NP,LECAH,LECNI,STAF1".
// The card reader pads it to the 80 columns of a card line and reads the keywords from it. A
// label is checked when the program is built: the build refuses one wider than a card line,
// and the count of its keywords is taken from it, so that a keyword card's count and the
// array of its values follow the label and never lag behind it.
//
// A keyword card's label names the programs that read the card, and only they may read it or
// have it written for them: a program reads its keyword cards as itself
// (program::read_keywords<PROGRAM>), and the front end writes a step's cards as the step's
// program (card_keywords). A label read or written as another program's stops the build.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "state/program.h"

namespace cards {

// The columns of a card line, and so of a label.
inline constexpr std::size_t LABEL_WIDTH = 80;

// The name of the next program of a blank-separated list, from `from`; empty past the last.
constexpr std::string_view next_program(std::string_view list, std::size_t& from) {
  while (from < list.size() && list[from] == ' ') ++from;
  const std::size_t start = from;
  while (from < list.size() && list[from] != ' ') ++from;
  return list.substr(start, from - start);
}

// Whether every program of `some` is one of `all` (blank-separated names).
constexpr bool programs_within(std::string_view some, std::string_view all) {
  std::size_t k = 0;
  for (std::string_view name = next_program(some, k); !name.empty(); name = next_program(some, k)) {
    std::size_t j = 0;
    bool found = false;
    for (std::string_view other = next_program(all, j); !other.empty();
         other = next_program(all, j))
      found = found || other == name;
    if (!found) return false;
  }
  return true;
}

// One or more programs of the table of programs by their names, blank-separated ("ZOZEVA",
// "CNCACR CNCACP"): the programs a keyword card is read by, or the program that reads it
// here. A name the table lacks stops the build. It is a template argument as it stands:
// read_keywords<PROGRAM>, StepFor<"CAH2CO">.
struct Programs {
  static constexpr std::size_t SIZE = 48;
  char text[SIZE] = {};  // the names and a terminating 0, as compilers print a template argument

  template <std::size_t N>
  consteval Programs(const char (&names)[N]) {
    static_assert(N <= SIZE, "at most 48 characters of program names");
    for (std::size_t k = 0; k + 1 < N; ++k) text[k] = names[k];
    std::size_t from = 0;
    const std::string_view list = view();
    if (next_program(list, from).empty()) throw "no program named";
    from = 0;
    for (std::string_view name = next_program(list, from); !name.empty();
         name = next_program(list, from))
      (void)program_code(name);
  }
  constexpr std::string_view view() const {
    std::size_t n = 0;
    while (n < SIZE && text[n] != 0) ++n;
    return {text, n};
  }
  // The code of the first program, as the card reader is handed it.
  consteval int code() const {
    std::size_t from = 0;
    return program_code(next_program(view(), from));
  }
  friend constexpr bool operator==(const Programs&, const Programs&) = default;
};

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
  // A keyword card's label, with the programs that read the card ("CNCACR CNCACP").
  template <std::size_t N>
  consteval CardLabel(const char (&readers)[N], std::string_view text) : CardLabel(text) {
    (void)Programs(readers);  // every name a program of the table
    readers_ = readers;
  }
  // A label not yet given (a program's parts filled one by one).
  constexpr CardLabel() : text_(), keywords_(0) {}

  constexpr std::string_view text() const { return text_; }
  // The programs that read the card, blank-separated (empty for a label of a program's own
  // file, which names no keyword card).
  constexpr std::string_view readers() const { return readers_; }
  // Whether every program of `programs` reads the card.
  constexpr bool read_by(const Programs& programs) const {
    return !readers_.empty() && programs_within(programs.view(), readers_);
  }
  // Taken when the program is built: a card read or written as a program its label does not
  // name stops the build.
  consteval void check_read_by(const Programs& programs) const {
    if (!read_by(programs)) throw "the card's label is another program's";
  }
  // The count of values of a keyword card ("16I5", "8F10").
  constexpr int keywords() const { return keywords_; }
  // The name of the keyword at place k (from 0), blanks off; empty past the last one.
  constexpr std::string_view keyword(int k) const {
    const std::size_t colon = text_.find(':');
    if (colon == std::string_view::npos || k < 0) return {};
    std::size_t from = colon + 1;
    for (int n = 0;; ++n) {
      std::size_t to = text_.find(',', from);
      if (to == std::string_view::npos) to = text_.size();
      std::string_view name = text_.substr(from, to - from);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      if (!name.empty() && n == k) return name;
      if (name.empty()) --n;
      if (to == text_.size()) return {};
      from = to + 1;
    }
  }
  // Whether the label holds a keyword of that name.
  constexpr bool holds(std::string_view name) const {
    for (int k = 0; k < keywords_; ++k)
      if (keyword(k) == name) return true;
    return false;
  }
  // The place (from 0) of a keyword named in the label. Taken when the program is built: a
  // name the label does not hold, or holds twice, stops the build, so that a keyword added to
  // or moved in a label can never hand its place to another.
  consteval int place(std::string_view name) const { return checked_place(name); }
  // The same, for the constant evaluations that check a whole card at once (written_places):
  // a name the label lacks or holds twice stops the evaluation, and so the build.
  constexpr int checked_place(std::string_view name) const {
    int found = -1;
    for (int k = 0; k < keywords_; ++k)
      if (keyword(k) == name) {
        if (found >= 0) throw "a keyword stands twice in the card's label";
        found = k;
      }
    if (found < 0) throw "no keyword of that name in the card's label";
    return found;
  }

 private:
  std::string_view text_;
  std::string_view readers_;
  int keywords_;
};

// A keyword's name as a template argument: values.get<"LECAH">(). It keeps the name's closing
// zero, so that the compiler prints the name whole where it shows the argument.
template <std::size_t N>
struct KeywordName {
  char text[N > 0 ? N : 1] = {};
  consteval KeywordName(const char (&name)[N]) {
    for (std::size_t k = 0; k + 1 < N; ++k) text[k] = name[k];
  }
  constexpr std::string_view view() const { return {text, N > 1 ? N - 1 : 0}; }
};

// The place of a keyword written by its name in a program's code. A name the label lacks (or
// holds twice) stops the build in this function, whose argument, in the compiler's message,
// is the name as written: keyword_in_label<LABEL, KeywordName<6>{"IRAPX"}>.
template <const CardLabel& Label, KeywordName Written>
constexpr int keyword_in_label() {
  return Label.checked_place(Written.view());
}

// The values of a keyword card, one for each keyword of its label and taken by the keyword's
// name: `cards::Keywords<PARAM_LABEL> v; ... int NP = v.get<"NP">();`. The array is as long
// as the label and each place is found in the label when the program is built, so that a
// label's change either moves every read with it or stops the build.
template <const CardLabel& Label, typename Value = int>
class Keywords {
 public:
  static constexpr const CardLabel& label = Label;
  static constexpr int size = Label.keywords();

  // Every value, in the label's order, for the card reader.
  std::span<Value> values() { return values_; }
  std::span<const Value> values() const { return values_; }

  template <KeywordName Name>
  Value& get() {
    constexpr int k = keyword_in_label<Label, Name>();
    return values_[k];
  }
  template <KeywordName Name>
  const Value& get() const {
    constexpr int k = keyword_in_label<Label, Name>();
    return values_[k];
  }
  // The value, or `otherwise` where the card leaves it 0 (or blank): a reading switch whose 0
  // is its first choice, a count whose 0 stands for another: v.get_or<"LECAH">(1).
  template <KeywordName Name>
  Value get_or(Value otherwise) const {
    const Value given = get<Name>();
    return given == Value{} ? otherwise : given;
  }
  // The name of the value at place k, for the messages of a check run over every value.
  static constexpr std::string_view name(int k) { return Label.keyword(k); }

 private:
  std::array<Value, static_cast<std::size_t>(size)> values_{};
};

// A value of a keyword card that a program's cards are written with, given by its keyword's
// name: cards::keyword<"NI">(NI), cards::keyword<"RAYON">(0.5).
template <KeywordName Name, typename Value = int>
struct KeywordValue {
  Value value;
};
template <KeywordName Name, typename Value>
constexpr KeywordValue<Name, Value> keyword(Value value) {
  return {value};
}

// The places in the label of the keywords a card is written with, in the order they are
// given. Taken when the program is built: a name the label lacks, a name given twice, or a
// keyword of the label left out before the last one given stops the build, so that a keyword
// inserted in a label before a writer's last value must be given its value by that writer.
// Keywords after the last one given are left blank, as a card typed by hand leaves them.
template <const CardLabel& Label, KeywordName... Names>
consteval std::array<int, sizeof...(Names)> written_places() {
  const std::array<int, sizeof...(Names)> found{keyword_in_label<Label, Names>()...};
  std::array<int, sizeof...(Names)> places{};
  std::array<bool, sizeof...(Names)> given{};
  for (std::size_t k = 0; k < found.size(); ++k) {
    const int p = found[k];
    places[k] = p;
    if (p >= static_cast<int>(places.size()))
      throw "a keyword before the last one written is not written";
    if (given[static_cast<std::size_t>(p)]) throw "a keyword is written twice on the card";
    given[static_cast<std::size_t>(p)] = true;
  }
  return places;
}

// The values of a keyword card in the label's order, from values given by name (all of one
// type: the integers of a 16I5 card, the reals of an 8F10 card).
template <const CardLabel& Label, typename Value, KeywordName... Names>
constexpr std::array<Value, sizeof...(Names)> written_values(KeywordValue<Names, Value>... given) {
  constexpr std::array<int, sizeof...(Names)> places = written_places<Label, Names...>();
  std::array<Value, sizeof...(Names)> row{};
  std::size_t k = 0;
  ((row[static_cast<std::size_t>(places[k++])] = given.value), ...);
  return row;
}

}  // namespace cards
