// The parsed-step tables: their accessors and their reset at the start of a step.
#include <climits>
#include <cmath>

#include "interface/interface.h"

namespace {

bool slot_param(int j, int i) {
  return j >= 1 && j <= PARSAS::PARAMS && i >= 1 && i <= PARSAS::SLOTS;
}

// The interface's banner, written once on the interface listing.
const char* const kInterfaceBanner = " DUDIDAVE: interface SAS --> ZEVAN --> SAS   version 1993";

}  // namespace

// PARVAL: parameter j of statement slot i, as its 8 bytes.
Value8 PARVAL(const RunState& rs, int j, int i) {
  if (!slot_param(j, i)) return MISSING_VALUE;
  const PARSAS& p = rs.iface.parsas;
  if (p.is_text[j - 1][i - 1]) return text_value(p.texts[i - 1][j - 1]);
  return real_value(p.values[j - 1][i - 1]);
}

// PARVA1: parameter j of the PROC statement.
Value8 PARVA1(const RunState& rs, int j) { return PARVAL(rs, j, 1); }

// PARINT: a table value as an integer, with a default for a value not given.
void PARINT(int& ires, const Value8& v, int idef) {
  ires = idef;
  if (v == text_value("")) return;
  const double x = value_real(v);
  if (!std::isfinite(x) || std::fabs(x) < 1.0e-30) return;
  const double t = std::trunc(x);
  ires = t >= INT_MAX ? INT_MAX : t <= INT_MIN ? INT_MIN : static_cast<int>(t);
}

// NOMPAR: the name of statement slot i.
std::string NOMPAR(const RunState& rs, int i) {
  if (i < 1 || i > 100) return std::string(8, ' ');
  return rs.iface.parsas.names[static_cast<std::size_t>(i - 1)];
}

// NBVLIS: the number of variables of list k.
int NBVLIS(const RunState& rs, int k) {
  if (k < 1 || k > 10) return 0;
  return rs.iface.parsas.counts[static_cast<std::size_t>(k - 1)];
}

// SETDSN: the data-set slot the list reader and the readers work on.
void SETDSN(RunState& rs, int s) { rs.iface.debsas.DSNCOU = s; }

// INIFVS: the banner on the first step; the step's tables back to their empty state.
void INIFVS(RunState& rs, int& /*status*/) {
  InterfaceState& st = rs.iface;
  const bool first = st.ficsas.step <= 1;
  if (first) {
    st.lexsas.end_of_input = false;
    rs.units.write_line(st.parsas.listing, kInterfaceBanner);
    st.lexsas.lines = 0;
  }
  st.debsas.starts.fill(0);
  st.debsas.total = 0;
  rs.units.write_line(st.parsas.listing, "");
  if (first) {
    st.lexsas.column = 999;
    st.debsas.librefs = 0;
    st.debsas.files_used.clear();
    st.debsas.first_parts.fill(std::string(8, ' '));
  }
  st.parsas.counts.fill(0);
  st.debsas.members.fill(std::string(8, ' '));
  st.parsas.slot = 0;
  st.clear_slots();
}
