#pragma once
// Tab-text tables (a heading line of names, then one line a row), as spreadsheets and the
// statistics systems write them: what the heading and row readers of both the list cards and
// the interface share.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct RunState;

namespace exchange {

// Reads one line through next (0 and a byte, or a status); the line end is not kept. Returns
// 0, or the status met before the line ended (then `line` holds what was read).
int text_line(const std::function<int(unsigned char&)>& next, std::string& line);

// text_line over the file of unit (11 to 14) from byte pos + 1, pos advanced over each byte.
int unit_line(RunState& rs, int unit, long& pos, std::string& line);

// A UTF-8 byte-order mark at the start of a heading is no part of the first name.
std::string_view without_bom(std::string_view heading);

// The cells of one line. With tabs (a heading that holds a tab), a tab alone ends a cell:
// blanks inside a cell are kept, those around it dropped, and two tabs in a row hold an empty
// cell. Without, blanks and tabs separate cells, a run of them counting once. A cell that
// begins with a double quote is the text up to the quote that closes it, separators included,
// a doubled quote inside standing for one (as statistics systems quote names and texts).
std::vector<std::string> tab_text_cells(std::string_view line, bool tabs);

// The note on a heading name longer than the eight characters kept, one per name: "" for a
// name that fits, else " caractère ignoré:" and the character dropped, or " caractères
// ignorés:" and the characters dropped (the first 16 of them, then their count).
std::string dropped_characters(std::string_view name);

// The number of the line of the file on unit that holds byte pos (from 1), a CR LF pair
// ending one line.
long line_number(RunState& rs, int unit, long pos);

// The refusal of a row whose cell count is not the heading's: the columns after it would be
// read under other names.
std::string cell_count_message(long line, std::size_t cells, int heading, const std::string& file);

}  // namespace exchange
