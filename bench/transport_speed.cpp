// Timing driver of bench/transport_speed.sh: a 100000 x 21 transport member converted to a TABL file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include "../tests/interface/steps/slot_fixture.h"
#include "interface/steps/converters.h"
// Fills slot 1 by hand rather than from the file's descriptors, then times the opening of the
// output, FICDAT and the close. argv[1] is the row limit, argv[2] the library; the output takes
// its name plus ".tab".
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::ostringstream console;
  std::istringstream keyboard;
  rt::UnitTable units(console, keyboard);
  RunState rs(units);
  rs.iface.parsas.no_prompt = true;
  std::vector<interface_test::Variable> vars;
  for (int k = 0; k < 21; ++k) vars.push_back({"V", 'N', 8, 1 + 8 * k});
  interface_test::set_slot(rs, 1, "SASV5XPT", argv[2], vars);
  rs.iface.bases.slot(1).records = 46;  // the library header, member header and 21 descriptors
  // 21 variables of 8 bytes: the last starts at 1 + 8 * 20 = 161 and ends at 168.
  rs.iface.bases.slot(1).LONOBS = 168;
  std::vector<int> all;
  // Variable 1 is left out, as list 4 holds it; the 20 left must agree with NOTOT and N1.
  for (int k = 2; k <= 21; ++k) all.push_back(k);
  interface_test::set_list(rs, 1, all);
  interface_test::set_list(rs, 4, {1});
  auto t0 = std::chrono::steady_clock::now();
  OUVDIR(rs, 21, std::string(argv[2]) + ".tab");
  FicdatRequest r;
  r.NOTOT = 20;
  r.N1 = 20;
  r.L1 = 1;
  r.unit1 = 21;
  r.n_ident = 1;
  r.L_ident = 4;
  r.ITYPID = 1;
  r.limit = std::atoi(argv[1]);
  FICDAT(rs, r);
  // Closed before the second clock reading, so that output still pending counts in the time.
  units.close(21);
  auto t1 = std::chrono::steady_clock::now();
  std::printf("rows %d seconds %.3f\n", r.counts[0],
              std::chrono::duration<double>(t1 - t0).count());
}
