#pragma once
// Helpers shared by the card reader's files: line reading, comment blanking and the
// listing layouts of numbers.
#include <span>
#include <string>
#include <string_view>

#include "cards/card_state.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"

struct RunState;

namespace cards {

namespace cards_detail {

constexpr int LINE_LENGTH = 80;

// Status of read_card_line for a line with text beyond column 80.
constexpr int LINE_TOO_LONG = -2;

// Reads one line of the card input as 80 characters (a shorter line blank-padded). Returns
// 0, rt::IOSTAT_END, LINE_TOO_LONG when a character other than a blank stands beyond
// column 80 (line then holds the whole line as read), or the unit's error number.
int read_card_line(RunState& rs, int unit, std::string& line);

// Writes on iimpr the lines of a card line that could not be read: st is a status of
// read_card_line other than 0 and end of input, `reader` names the routine that read it;
// a line refused for its length is shown as read.
void report_line_error(RunState& rs, int iimpr, std::string_view reader, int st, int unit,
                       std::string_view line);

// Blanks the "/*" ... "*/" comments of an 80-column line; the open-comment flag carries
// from one line to the next.
void blank_comments(CardState& cs, std::string& line);

// Writes one record on a unit.
void put(RunState& rs, int unit, std::string_view record);

// Numbers in fixed columns, as the formats' Iw and Fw.d edits write them.
using rt::fixed_field;
using rt::int_field;
// Text cut or blank-padded to n characters.
std::string padded(std::string_view s, std::size_t n);
// Copies s into text, blank-padding text's first n characters (at most its size).
void fill_text(std::span<char> text, std::string_view s, std::size_t n);

}  // namespace cards_detail

}  // namespace cards
