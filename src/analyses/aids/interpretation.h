#pragma once
// What the two interpretation-aid programs share: the request planner, the selections of
// extreme or most contributing elements, and the vertical duzeriram of one factor.
// Element positions are 1-based within one element set.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct RunState;

namespace aids {

// A RESUME or RECAPI request (RECAPI leaves CLAIR 0).
struct AidRequest {
  int KF = 0;     // ordering axis
  int ORDRE = 0;  // 1 entry order, 2 coordinates, 3 signed contributions
  int GI = 0;     // rows: 0 none, 1 active, 2 supplementary, 3 both
  int GJ = 0;     // columns, likewise
  int CLAIR = 0;  // identifiers in clear wanted when positive
  int NBRE = 0;   // extremes per side (ORDRE 2) or percentage (ORDRE 3); 0 all
};

// A DUZERI request.
struct HistRequest {
  int KF = 0;     // axis
  int NPAGE = 0;  // pages (0 means 1)
  int GI = 0;
  int GJ = 0;
};

// The per-factor request flags: axis f (1..NF), set code s (1..6: rows active,
// supplementary, all, then the same for the columns), slot k (1..8).
class RequestFlags {
 public:
  void reset(int nf) {
    nf_ = nf;
    v_.assign(static_cast<size_t>(nf > 0 ? nf : 0) * 48, 0);
  }
  int& at(int f, int s, int k) { return v_[index(f, s, k)]; }
  int at(int f, int s, int k) const { return v_[index(f, s, k)]; }
  int NF() const { return nf_; }

 private:
  size_t index(int f, int s, int k) const {
    return (static_cast<size_t>(f - 1) * 6 + static_cast<size_t>(s - 1)) * 8 +
           static_cast<size_t>(k - 1);
  }
  int nf_ = 0;
  std::vector<int> v_;
};

// One summary table planned for an element set.
struct SummaryEntry {
  int set_code = 0;  // 1 active, 2 supplementary; negative when names in clear are asked
  int kind = 0;      // 1 entry order, 2 coordinates, 3 signed contributions, 4 extremes, 5 cumul
  int axis = 0;      // ordering axis (kinds 2 to 5)
  int first = 0;     // first axis shown
  int last = 0;      // last axis shown
  int count1 = 0;    // kind 4: positive extremes; kind 5: the percentage
  int count2 = 0;    // kind 4: negative extremes
};

// The summary tables of the two sets (rows, columns), at most 20 each.
using SummaryList = std::array<std::vector<SummaryEntry>, 2>;

// What PLADEM plans from: the numbers of requests of each kind and the table's counts.
struct AidPlan {
  int NTF = 0;  // recapitulative table requests (recap)
  int NTR = 0;  // summary table requests (resume)
  int NHI = 0;  // duzeriram requests (hist)
  int NF = 0;   // factors computed
  int NI2 = 0;  // supplementary rows
  int NJ2 = 0;  // supplementary columns
};

// PLADEM: plans the tables of the requests: the per-factor flags of the recapitulative
// tables and duzerirams, their presence per set, and the summary-table list. Writes back
// into the requests: a DUZERI NPAGE of 0 becomes 1; a summary GI (GJ) becomes 1 when the
// set has no supplementary element. A request whose axis, set choice or order is out of
// range is skipped with a message on the listing.
void PLADEM(RunState& rs, const AidPlan& plan, std::span<AidRequest> recap,
            std::span<AidRequest> resume, std::span<HistRequest> hist, int& NTI, int& NTJ,
            int& present_i, int& present_j, RequestFlags& flags, SummaryList& list);

// EXTREM: keeps, of a list sorted by ascending keys (IDX the positions, KEY the keys), the
// K most negative and the M largest positive entries; zero keys are never kept. The last
// negative entry is negated as the mark between the sides. N, M and K come back as the
// numbers kept. W is work of N entries.
void EXTREM(std::span<int> IDX, std::span<const int> KEY, std::span<int> W, int& N, int& M, int& K);

// CUMCTR: keeps, from the largest contribution down, the entries whose contributions reach
// P per cent of the total (the one that passes it included), each side then completed to 5
// entries where there are that many; SIGN (by element position) gives the side, and an
// entry of sign 0 is never kept. Returns the negatives by decreasing contribution, the last
// marked, then the positives by increasing contribution.
void CUMCTR(std::span<int> IDX, std::span<const int> KEY, std::span<int> W,
            std::span<const int> SIGN, int& N, int P, int& NPOS, int& NNEG);

// HISFAC: the vertical duzeriram of one factor: the N values V (thousandths) in
// 53 * NPAGE + 1 lines from the least to the greatest, each line listing the identifiers of
// its elements, the line of the origin marked 0. NPAGE comes back as the number of lines.
// No element prints the heading alone; equal values put every element on one line.
void HISFAC(RunState& rs, std::span<const int> V, std::span<const std::string> ident, int N,
            int factor, int& NPAGE, std::string_view set, std::string_view kind);

}  // namespace aids
