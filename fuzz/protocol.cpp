// The whole protocol run: a protocol text run by the main routine with -R, in a scratch
// directory, the keyboard at its end of input, the programs of the shipped build.
//   the input  the protocol file; a line "#FILE name" starts another file of the run
//              directory (data tables, card files), up to the next such line
// Inputs that could reach outside the scratch directory are passed over: a command for the
// system's interpreter, a file name with "..", or an absolute one.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz_support.h"
#include "exchange/exchange.h"
#include "monitor/main_routine.h"
#include "runtime/stop.h"
#include "runtime/units.h"
#include "zevan/programs.h"

namespace {

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (fuzz::unsafe(text)) return 0;
  static const bool ready = [] {
    ::setenv("ZEVAN_CLOCK", "2026-01-02 10:20:30.40", 1);
    return ::chdir(fuzz::scratch_dir().c_str()) == 0;
  }();
  if (!ready) std::abort();
  fuzz::clear_dir();

  // The protocol, then the other files.
  std::string name = "prot.par";
  std::string contents;
  std::vector<std::pair<std::string, std::string>> files;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos + 1);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (line.substr(0, 6) == "#FILE ") {
      files.emplace_back(name, contents);
      std::string next;
      for (char c : line.substr(6))
        if (name_char(c)) next += c;
      name = next.empty() ? "data" : next;
      contents.clear();
    } else {
      contents += line;
    }
  }
  files.emplace_back(name, contents);
  for (const auto& [file, bytes] : files) fuzz::put_file(file, bytes);

  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  static const MonitorSetup setup{shipped_programs(), {}, exchange_readers()};
  try {
    zevan_main(units, {"-R", "prot.par"}, setup);
  } catch (const rt::ProcessStop&) {
  }
  return 0;
}
