// Observations of the interface's data sets: every observation of a base read through
// DATLEX and the record reader of its engine. The first bytes choose the engine, the
// variables (type and length), NOMISS and, for a SPAD base, its two start positions; the
// rest is the base file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/interface/steps/slot_fixture.h"
#include "exchange/observations.h"
#include "fuzz_support.h"
#include "runtime/stop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  static const char* const kEngines[] = {"ZEVANXCL", "SASV5XPT", "PCV603", "SPADV3"};
  const unsigned engine = in.byte() % 4;
  const int nvar = static_cast<int>(in.byte() % 8) + 1;
  const int nomiss = static_cast<int>(in.byte() % 2);
  std::vector<interface_test::Variable> vars;
  int position = 1;
  for (int k = 0; k < nvar; ++k) {
    const unsigned b = in.byte();
    const char type = (b & 1) ? 'A' : 'N';
    const int length = static_cast<int>((b >> 1) % 12) + 1;  // up to 12: longer than a slot
    vars.push_back({"V" + std::to_string(k), type, length, position});
    position += length;
  }
  const long individuals = static_cast<long>(in.byte());
  const long matrix = static_cast<long>(in.byte()) + individuals;

  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  RunState rs(units);
  rs.iface.parsas.no_prompt = true;
  rs.etamon.DIASUP = true;
  const std::string path = fuzz::put_file("base", in.rest);
  interface_test::set_slot(rs, 1, kEngines[engine], path, vars);
  BaseSlot& slot = rs.iface.bases.slot(1);
  slot.records = 0;
  slot.LONOBS = position - 1;
  slot.individuals = individuals;
  slot.matrix = matrix;
  std::vector<int> all;
  for (int k = 1; k <= nvar; ++k) all.push_back(k);
  interface_test::set_list(rs, 1, all);
  interface_test::set_list(rs, 4, {1});
  interface_test::set_list(rs, 5, {nvar});
  interface_test::set_list(rs, 6, {1});
  interface_test::set_list(rs, 7, {1});
  rs.iface.debsas.DSNCOU = 1;
  if (engine == 2) rs.iface.bases.DSNOUV = 0;

  std::vector<double> X8(static_cast<std::size_t>(nvar)), X(static_cast<std::size_t>(nvar));
  const std::vector<int> cid{8};
  std::string buf;
  Value8 V4{}, V5{}, V6{};
  try {
    for (int n = 0; n < 100000; ++n) {
      int iend = 0;
      DATLEX(rs,
             {.NJ = nvar,
              .N1 = nvar,
              .K4 = 1,
              .K5 = 1,
              .K6 = 1,
              .K7 = 1,
              .NOMISS = nomiss,
              .L1 = 1,
              .L4 = 4,
              .L5 = 5,
              .L6 = 6,
              .L7 = 7},
             cid, X8, X, buf, V4, V5, V6, iend);
      if (iend == 1) break;
    }
  } catch (const rt::ProcessStop&) {
  }
  units.close_all();
  return 0;
}
