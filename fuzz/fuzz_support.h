#pragma once
// What the fuzz targets share: a scratch directory of the process, removed at exit, and
// small helpers to cut an input into its parts.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// A directory of this process, made on first use and removed when the process ends: under
// TMPDIR when it is set, else in memory (/dev/shm) where there is one, since every run
// writes and truncates files and a disk's discards would make that the run's main cost.
inline const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ec) &&
        ::access("/dev/shm", W_OK) == 0)
      base = "/dev/shm";
    std::string templ = (base / "zevan_fuzz_XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch_dir(), ec);
    });
    return std::filesystem::path(templ);
  }();
  return dir;
}

// Writes a file of the scratch directory and returns its path.
inline std::string put_file(const std::string& name, std::string_view bytes) {
  std::string path = (scratch_dir() / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Reads input front to back: single bytes for choices, then lines, then the rest.
struct Input {
  std::string_view rest;
  Input(const std::uint8_t* data, std::size_t size)
      : rest(reinterpret_cast<const char*>(data), size) {}
  // The next byte, 0 when the input is used up.
  unsigned byte() {
    if (rest.empty()) return 0;
    unsigned b = static_cast<unsigned char>(rest.front());
    rest.remove_prefix(1);
    return b;
  }
  // Up to the next end of line (dropped), or all that is left.
  std::string_view line() {
    std::size_t end = rest.find('\n');
    std::string_view l = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return l;
  }
};

// True for an input that must not run: "$DOS" in any case (also as "DOS" after any
// prefix), "..", a backslash, a "/" that could start a path.
inline bool unsafe(std::string_view text) {
  if (text.find("..") != std::string_view::npos) return true;
  if (text.find('\\') != std::string_view::npos) return true;
  for (std::size_t k = 0; k < text.size(); ++k) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
    if (c == 'D' && k + 2 < text.size() &&
        std::toupper(static_cast<unsigned char>(text[k + 1])) == 'O' &&
        std::toupper(static_cast<unsigned char>(text[k + 2])) == 'S')
      return true;
    if (text[k] == '/' && (k == 0 || !(std::isalnum(static_cast<unsigned char>(text[k - 1])) ||
                                       text[k - 1] == ')' || text[k - 1] == '_')))
      return true;
  }
  return false;
}

// Empties the scratch directory, the working directory of the whole runs.
inline void clear_dir() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(scratch_dir(), ec))
    std::filesystem::remove_all(e.path(), ec);
}

}  // namespace fuzz
