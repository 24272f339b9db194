// Replays fuzz inputs without libFuzzer: each argument is a file or a folder of files, and
// every file is handed to the target once. A crash, a sanitizer report or a hang (the test's
// time limit) fails the test; a file that runs through passes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

static void run_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "replay %s (%zu bytes)\n", file.c_str(), bytes.size());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

int main(int argc, char** argv) {
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    fs::path arg = argv[i];
    if (!fs::exists(arg)) continue;  // a target may have no reproducer yet
    if (fs::is_directory(arg)) {
      std::vector<fs::path> list;
      for (const auto& e : fs::directory_iterator(arg))
        if (e.is_regular_file()) list.push_back(e.path());
      std::sort(list.begin(), list.end());
      for (const auto& f : list) run_file(f), ++files;
    } else {
      run_file(arg), ++files;
    }
  }
  std::fprintf(stderr, "%d inputs replayed\n", files);
  return 0;
}
