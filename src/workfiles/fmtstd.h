#pragma once
// The record formats of the standard work files (FACT, PCAH, DIST, PART, LOGI, GRAV, INTE).
#include <string>
#include <string_view>

struct RunState;

namespace workfiles {

// FMTSTD: the read format of a work-file kind, 80 characters, blank-padded. Only FACT, PCAH
// and DIST are read back by dedicated readers. Returns 0, or 1 for a kind that is not in the
// table: the program-error line (code 4) is written and fmt comes back blank, so that no
// record is ever read under a format of another kind.
int FMTSTD(RunState& rs, std::string_view kind, std::string& fmt);
// The read format of a work-file kind as FMTSTD gives it, unpadded; empty for an unknown kind.
std::string_view standard_read_format(std::string_view kind);

// FMTST7: the write format of a work-file kind, 80 characters, blank-padded. Returns 0, or 1
// for an unknown kind (program-error line with code 5, fmt blank).
int FMTST7(RunState& rs, std::string_view kind, std::string& fmt);
// The write format of a work-file kind as FMTST7 gives it, unpadded; empty for an unknown kind.
std::string_view standard_write_format(std::string_view kind);

}  // namespace workfiles
