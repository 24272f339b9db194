#pragma once
// Reading the observations of the data set of a procedure step, whatever its engine: the
// record reader UNIV with its three fronts, and the observation reader DATLEX over them.
// The data set is the one of the current data-set slot (DEBSAS.DSNCOU: 1 DATA=, 2
// DATACAH=); its dictionary reader has loaded its variables and left in the slot what is
// needed to find the observations again. Values travel as 8-byte slots (Value8): a double,
// or up to 8 characters left-justified.
#include <span>
#include <string>

#include "state/interface_state.h"

struct RunState;

// UNIV: op 1 reads the next observation of the current slot's data set (flag 0, or 1 when
// there is none); op 2 puts the values of the variables of list `list`, in list order, into
// values; op 3 (the text of a column) is supplied by no engine; any other op is op 1.
// count is not used. Fatal errors stop the process through ARRMES.
void UNIV(RunState& rs, int op, int& flag, std::span<Value8> values, int count, int list);
// UNILEC: the next observation; iend 0 read, 1 none left.
void UNILEC(RunState& rs, int& iend);
// UNIVAL: the values of list `list` into values (values[0] is cleared first).
void UNIVAL(RunState& rs, int list, std::span<Value8> values);
// UNICOL: the text of column k of list `list` into slot (no engine supplies it: blank).
void UNICOL(RunState& rs, int list, int k, Value8& slot);

// The interface's missing-value rule on an 8-byte value: the missing codes that SAS 6.03
// data sets pass through ("." and ".A" to ".Z"). Values that are not finite numbers count as
// missing too: they are never data.
bool is_missing_value(const Value8& v);

// What DATLEX takes from an observation: the lists of the slot and how many values of each.
struct DatlexRequest {
  int NJ = 0;      // values of X8 and X: N1 + N2 + N3
  int N1 = 0;      // values of list L1
  int N2 = 0;      // values of list L2
  int N3 = 0;      // values of list L3
  int K4 = 0;      // the first value of list L4 is asked (V4)
  int K5 = 0;      // the first value of list L5 is asked (V5)
  int K6 = 0;      // the first value of list L6 is asked (V6)
  int K7 = 0;      // columns of list L7 spread into BUF
  int NOMISS = 0;  // 1 rejects an observation with a missing value
  int L1 = 0;      // lists of the slot, 0 when not used
  int L2 = 0;
  int L3 = 0;
  int L4 = 0;
  int L5 = 0;
  int L6 = 0;
  int L7 = 0;
};

// DATLEX: reads one observation of the current slot and spreads it: the N1, N2, N3 values of
// lists L1, L2, L3 into X8 (as fetched) and X (missing values 0), the first value of lists L4,
// L5, L6 into V4, V5, V6 when K4, K5, K6 ask for them, and CID(k) characters of column k of
// list L7, k = 1 to K7, into BUF (only when K6 is asked). IEND: 0 delivered, 1 no more
// observations, 2 / 3 / 4 rejected under NOMISS 1 for a missing value among the lists, in V5,
// in V6. X8 and X hold at least NJ = N1 + N2 + N3 values.
void DATLEX(RunState& rs, const DatlexRequest& request, std::span<const int> CID,
            std::span<double> X8, std::span<double> X, std::string& BUF, Value8& V4, Value8& V5,
            Value8& V6, int& IEND);
