// DATLEX: one observation of the current data-set slot spread over the caller's arrays, with
// the interface's missing-value rule.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/observations.h"
#include "runtime/format.h"
#include "state/interface_state.h"
#include "state/run_state.h"

namespace {

// The number of variables of list `list` (0 for a list outside the tables).
int list_length(const RunState& rs, int list) {
  if (list < 1 || list > 10) return 0;
  return rs.iface.parsas.counts[static_cast<std::size_t>(list - 1)];
}

bool tracing(const RunState& rs) { return (rs.iface.debsas.debug & 1) != 0; }

void trace(RunState& rs, std::initializer_list<rt::OutItem> items) {
  if (tracing(rs)) rt::write_free(rs.units, rs.iface.parsas.listing, items);
}

// The 8 bytes of a value as four 16-bit integers, least significant byte first.
int word16(const Value8& v, int k) {
  const auto lo = static_cast<unsigned>(v[static_cast<std::size_t>(2 * k)]);
  const auto hi = static_cast<unsigned>(v[static_cast<std::size_t>(2 * k + 1)]);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

// The first value of list `list` into v; true when it is missing (v is then zero).
bool single_value(RunState& rs, int list, Value8& v, std::vector<Value8>& work) {
  UNIVAL(rs, list, work);
  v = work[0];
  if (!is_missing_value(v)) return false;
  v = Value8{};
  return true;
}

}  // namespace

bool is_missing_value(const Value8& v) {
  if (v[6] == 255 && v[7] == 255) {
    const int h = static_cast<int16_t>(static_cast<uint16_t>(v[4] | (v[5] << 8)));
    const int c = -(h / 256);
    if (c == 47 || (c >= 66 && c <= 91)) return true;
  }
  return !std::isfinite(value_real(v));
}

void DATLEX(RunState& rs, const DatlexRequest& request, std::span<const int> CID,
            std::span<double> X8, std::span<double> X, std::string& BUF, Value8& V4, Value8& V5,
            Value8& V6, int& IEND) {
  const int NJ = request.NJ, N1 = request.N1, N2 = request.N2, N3 = request.N3;
  const int K4 = request.K4, K5 = request.K5, K6 = request.K6, K7 = request.K7;
  const int NOMISS = request.NOMISS;
  const int L1 = request.L1, L2 = request.L2, L3 = request.L3, L4 = request.L4, L5 = request.L5,
            L6 = request.L6, L7 = request.L7;
  IEND = 0;
  UNILEC(rs, IEND);
  if (IEND != 0) {
    IEND = 1;
    return;
  }
  trace(rs, {"DATLEX - 2"});
  // The values of the three lists, one after the other; a list is read whole even when the
  // caller counts fewer of its values.
  std::vector<Value8> values;
  auto fetch = [&](int list, int n, int at) {
    if (n <= 0) return;
    values.assign(static_cast<std::size_t>(std::max(n, list_length(rs, list))) + 1, Value8{});
    UNIVAL(rs, list, values);
    for (int k = 0; k < n && at + k < static_cast<int>(X8.size()); ++k)
      X8[static_cast<std::size_t>(at + k)] = value_real(values[static_cast<std::size_t>(k)]);
  };
  fetch(L1, N1, 0);
  fetch(L2, N2, N1);
  fetch(L3, N3, N1 + N2);
  trace(rs, {"DATLEX - 2a"});
  if (tracing(rs)) trace(rs, {"DATLEX - 3 : nj=", NJ});
  const int n = std::min({NJ, static_cast<int>(X8.size()), static_cast<int>(X.size())});
  for (int j = 0; j < n; ++j) {
    const Value8 v = real_value(X8[static_cast<std::size_t>(j)]);
    const bool missing = is_missing_value(v);
    if (tracing(rs)) {
      const std::string note = missing ? " non reponse" : "";
      trace(rs, {" ** j=", j + 1, word16(v, 0), word16(v, 1), word16(v, 2), word16(v, 3),
                 std::string_view(note)});
    }
    if (missing) {
      X[static_cast<std::size_t>(j)] = 0.0;
      if (NOMISS == 1) {
        IEND = 2;
        return;
      }
    } else {
      X[static_cast<std::size_t>(j)] = X8[static_cast<std::size_t>(j)];
    }
  }
  trace(rs, {"DATLEX - 2b"});
  std::vector<Value8> work(1);
  if (K4 != 0) {
    work.assign(static_cast<std::size_t>(std::max(1, list_length(rs, L4))) + 1, Value8{});
    single_value(rs, L4, V4, work);
  }
  if (K5 != 0) {
    work.assign(static_cast<std::size_t>(std::max(1, list_length(rs, L5))) + 1, Value8{});
    if (single_value(rs, L5, V5, work) && NOMISS == 1) {
      IEND = 3;
      return;
    }
  }
  if (K6 == 0) return;
  work.assign(static_cast<std::size_t>(std::max(1, list_length(rs, L6))) + 1, Value8{});
  if (single_value(rs, L6, V6, work) && NOMISS == 1) {
    IEND = 4;
    return;
  }
  if (K7 == 0) return;
  BUF.clear();
  for (int k = 1; k <= K7; ++k) {
    Value8 slot;
    slot.fill(' ');
    UNICOL(rs, L7, k, slot);
    const int width = k <= static_cast<int>(CID.size()) ? CID[static_cast<std::size_t>(k - 1)] : 0;
    // A column holds 8 characters: a wider request is blank beyond them.
    for (int c = 0; c < width; ++c)
      BUF.push_back(c < 8 ? static_cast<char>(slot[static_cast<std::size_t>(c)]) : ' ');
  }
}
