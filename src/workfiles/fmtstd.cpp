// The record formats of the standard work files.
#include "workfiles/fmtstd.h"

#include <array>

#include "cards/cards.h"

using namespace cards;

namespace workfiles {

namespace {

struct KindFormat {
  const char* kind;
  const char* format;
};

// Kinds read back by dedicated readers.
constexpr std::array<KindFormat, 3> READ_FORMATS = {{
    {"FACT", "(A4,5E15.8/(5E15.8))"},
    {"PCAH", "(4I5,E15.8)"},
    {"DIST", "(5E15.8)"},
}};

// Kinds written by the programs.
constexpr std::array<KindFormat, 7> WRITE_FORMATS = {{
    {"FACT", "(A4,5E15.8/(5E15.8))"},
    {"PCAH", "(4I5,E15.8)"},
    {"DIST", "(5E15.8)"},
    {"PART", "(A4,15I5/(16I5))"},
    {"LOGI", "(A4,76I1/(80I1))"},
    {"GRAV", "(I4,5E15.8/(5E15.8))"},
    {"INTE", "(20I4)"},
}};

constexpr std::size_t FORMAT_LENGTH = 80;

template <std::size_t N>
std::string_view find(const std::array<KindFormat, N>& table, std::string_view kind) {
  std::string k(kind.substr(0, std::min<std::size_t>(4, kind.size())));
  k.resize(4, ' ');
  for (const auto& e : table)
    if (k == e.kind) return e.format;
  return {};
}

template <std::size_t N>
int lookup(RunState& rs, const std::array<KindFormat, N>& table, std::string_view kind,
           std::string& fmt, int error_code) {
  const std::string_view found = find(table, kind);
  if (!found.empty()) {
    fmt = found;
    fmt.resize(FORMAT_LENGTH, ' ');
    return 0;
  }
  // An unknown kind is the program's own error: no format of another kind is handed out.
  ERRPRG(rs, error_code);
  fmt.assign(FORMAT_LENGTH, ' ');
  return 1;
}

}  // namespace

std::string_view standard_read_format(std::string_view kind) { return find(READ_FORMATS, kind); }
std::string_view standard_write_format(std::string_view kind) { return find(WRITE_FORMATS, kind); }

int FMTSTD(RunState& rs, std::string_view kind, std::string& fmt) {
  return lookup(rs, READ_FORMATS, kind, fmt, 4);
}

int FMTST7(RunState& rs, std::string_view kind, std::string& fmt) {
  return lookup(rs, WRITE_FORMATS, kind, fmt, 5);
}

}  // namespace workfiles
