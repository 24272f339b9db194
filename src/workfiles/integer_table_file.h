#pragma once
// Integer tables written as work files: the LOGI file of a 0/1 table, "(A4,76I1/(80I1))", and
// integer tables in the PART record format "(A4,15I5/(16I5))", each followed on the listing
// by the text of a LISTE card that reads the file back.
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct RunState;

namespace workfiles {

// Fills row i's identifier and its values; called for i = 0 ... NI-1 in order.
using RowSource = std::function<void(int i, std::string& ident, std::span<int> values)>;

// Writes one record of the kind ("PART" or "LOGI") per row i < NI: ids[i] and the NJ values
// table[j * ld + i] (the table is stored by columns with row dimension ld), then closes the
// unit, keeping the file. Returns the close's error word (0, or -1).
int write_integer_rows(RunState& rs, std::string_view kind, std::span<const std::string> ids,
                       std::span<const int> table, int NI, int NJ, int ld, int unit);

// The same with the rows given one at a time: row_of(i, ident, values) fills row i's
// identifier and its NJ values, for i = 0 ... NI-1 in order.
int write_integer_rows(RunState& rs, std::string_view kind, int NI, int NJ, int unit,
                       const RowSource& row_of);

// DJECRI: the LOGI file of the table on unit (opened by the caller), then its heading and
// LISTE text on the listing; nothing is printed when the unit cannot be closed.
void DJECRI(RunState& rs, int NI, int NJ, std::span<const std::string> names,
            std::span<const std::string> ids, std::span<const int> table, int ld, int unit);
// The same with the rows given one at a time, so that no whole table need be held.
void DJECRI(RunState& rs, int NI, int NJ, std::span<const std::string> names, int unit,
            const RowSource& row_of);
// DDECRI: the same in the PART record format.
void DDECRI(RunState& rs, int NI, int NJ, std::span<const std::string> names,
            std::span<const std::string> ids, std::span<const int> table, int ld, int unit);

}  // namespace workfiles
