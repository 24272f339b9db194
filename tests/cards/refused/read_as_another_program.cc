// A program that reads its PARAM card under another program's label (ZOZEVA's card under
// NUEDYN's, whose keywords stand at other places): each value would be taken from another
// keyword's columns.
// The build stops with: "the card's label is another program's"
#include "cards/labels_classification.h"
#include "program/frame.h"
namespace {
constexpr cards::Programs PROGRAM = "ZOZEVA";
using cards::labels::nuedyn::PARAM_LABEL;
}  // namespace
int read_param(program::Frame& f) {
  cards::Keywords<PARAM_LABEL> v;
  if (program::read_keywords<PROGRAM>(f, "16I5", 2, v) != 0) return -1;
  return v.get<"NI">();
}
int main() {}
