#pragma once
// State of the LISTE reader and the run-time formats.
#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/format.h"

namespace cards {

// Length of every run-time format text written by a list card.
constexpr int FMTLEC_LENGTH = 1200;

struct ListeState {
  // The three run-time formats of the run: the first for every program's data table, the
  // second and third for the programs that read or write more tables.
  std::array<std::string, 3> FMTLEC{std::string(FMTLEC_LENGTH, ' '),
                                    std::string(FMTLEC_LENGTH, ' '),
                                    std::string(FMTLEC_LENGTH, ' ')};

  // Parsed record formats, keyed by the text up to and with its closing parenthesis, so that
  // a table's format is parsed once and not once per row. Anything after the closing
  // parenthesis does not take part in the key, as the format engine ignores it.
  struct CachedFormat {
    std::string key;
    bool prefix = true;  // the key ends at the closing parenthesis: it matches as a prefix
    rt::Format format;
  };
  std::vector<CachedFormat> formats;
  static constexpr std::size_t max_cached_formats = 16;

  // The record being read by a table reader, kept from row to row so that a row costs no
  // allocation.
  std::string record_buffer;

  // How the records of a factor file lie, decided on the first record read from the unit
  // and kept for the file: each record is `lines` non-empty lines holding `values` reals
  // (inertia, weight, the stored factors) after its identifier.
  struct FactorLayout {
    int unit = 0;
    std::string file;
    int lines = 0;
    int values = 0;
  };
  std::vector<FactorLayout> factor_layouts;

  // Called before every program run, a re-run included.
  void start_program() {
    formats.clear();
    factor_layouts.clear();
  }
};

}  // namespace cards
