#include "listing/table.h"

#include <algorithm>

namespace listing {

std::vector<Band> bands(int columns, int per) {
  std::vector<Band> out;
  if (columns <= 0) return out;
  per = std::max(per, 1);
  out.reserve(static_cast<std::size_t>((columns + per - 1) / per));
  for (int first = 0; first < columns; first += std::min(per, columns - first))
    out.push_back({first, first + std::min(per, columns - first)});
  return out;
}

std::vector<std::string> refusal(std::initializer_list<std::string_view> lines) {
  std::vector<std::string> out(lines.begin(), lines.end());
  out.emplace_back(STOP_LINE);
  return out;
}

std::vector<std::string> refusal(const std::vector<std::string>& lines) {
  std::vector<std::string> out = lines;
  out.emplace_back(STOP_LINE);
  return out;
}

}  // namespace listing
