#include "workfiles/hierarchy_file.h"

#include <algorithm>
#include <array>

#include "workfiles/fmtstd.h"
#include "workfiles/tables.h"
#include "opener/defuni.h"
#include "state/run_state.h"

namespace workfiles {

namespace {
bool blank(const std::string& rec) { return rec.find_first_not_of(" \t") == std::string::npos; }
}  // namespace

void Hierarchy::reset(int ni) {
  NI = ni;
  const size_t n = static_cast<size_t>(std::max(0, 2 * ni - 1)) + 1;
  A.assign(n, 0);
  B.assign(n, 0);
  P.assign(n, 0);
  LEVEL.assign(n, 0.0);
  rows.clear();
  ids.clear();
  for (int i = 1; i <= ni; ++i) P[static_cast<size_t>(i)] = 1;
}

void Hierarchy::members(int J, std::vector<int>& out, std::vector<int>& stack) const {
  // Depth-first: a node on top is replaced by its younger with its elder pushed above it.
  stack.clear();
  stack.push_back(J);
  while (!stack.empty()) {
    const int x = stack.back();
    if (x > NI) {
      stack.back() = B[static_cast<size_t>(x)];
      stack.push_back(A[static_cast<size_t>(x)]);
    } else {
      out.push_back(x);
      stack.pop_back();
    }
  }
}

int write_hierarchy_file(RunState& rs, const Hierarchy& t, std::span<const std::string> ids,
                         int unit) {
  std::string fmt;
  FMTST7(rs, "PCAH", fmt);
  for (int J = t.NI + 1; J <= t.N2(); ++J) {
    const size_t j = static_cast<size_t>(J);
    const std::array<int, 4> node = {J, t.P[j], t.A[j], t.B[j]};
    ECRCAH(rs, node, t.LEVEL[j], unit, fmt);
  }
  // An element's record carries its identifier in columns 40-43, after the fields of the
  // format, where a reader of the format alone (a tree read before identifiers were carried)
  // never looks, and where the front end's import of a tree reads a node's text column.
  const std::string element_fmt = fmt.substr(0, fmt.rfind(')')) + ",4X,A4)";
  const bool known = std::any_of(ids.begin(), ids.begin() + std::min<size_t>(ids.size(), t.NI),
                                 [](const std::string& id) { return !blank(id); });
  if (t.left_out() || known) {
    for (int e = 1; e <= t.NI; ++e) {
      const std::array<int, 4> element = {0, e, t.row(e), 0};
      std::string id =
          static_cast<size_t>(e) <= ids.size() ? ids[static_cast<size_t>(e - 1)] : std::string();
      id.resize(4, ' ');
      ECRCAH(rs, element, 0.0, unit, element_fmt, id);
    }
  }
  int ier = 0;
  DEFUNI(rs, "ECRI", "FERM", unit, 1, ier);
  return ier;
}

namespace {

// One integer of 5 columns of a record (cols from 0), blanks read as nothing; false when the
// field holds anything else.
bool field5(const std::string& rec, size_t from, int& value) {
  value = 0;
  bool digits = false, negative = false;
  for (size_t k = from; k < from + 5 && k < rec.size(); ++k) {
    const char ch = rec[k];
    if (ch == ' ') {
      if (digits) return false;
      continue;
    }
    if (ch == '-' && !digits && !negative) {
      negative = true;
      continue;
    }
    if (ch < '0' || ch > '9') return false;
    digits = true;
    value = value * 10 + (ch - '0');
  }
  if (negative) value = -value;
  return digits || !negative;
}

// The identifier an element's record carries in columns 40-43: blank in a record written
// before identifiers were carried. Records written for a while held it in columns 37-40
// (columns 37-39 not all blank, which they always are in a record of today).
std::string carried_id(const std::string& rec) {
  const bool earlier = rec.size() > 36 && !blank(rec.substr(36, 3));
  const size_t from = earlier ? 36 : 39;
  std::string id = rec.size() > from ? rec.substr(from, 4) : std::string();
  id.resize(4, ' ');
  return id;
}

// The records of the elements' rows after the root, when there are, blank lines before them
// passed over. A file of its own holds nothing else after the root: blank lines are passed
// over, and any other line, before the records, among them or after the last one, is damage.
// On the card input other cards or rows follow the tree: there, only a record of an element
// opens the block, and otherwise every line after the root is given back.
void read_element_rows(RunState& rs, int unit, Hierarchy& t, HierarchyRead& r) {
  rt::UnitTable::Place at;
  if (!rs.units.place(unit, at)) return;
  const bool own_file = unit != rs.unites.IENTR;
  std::string rec;
  rt::UnitTable::Place before = at;  // where the line last read begins
  int blanks = 0;                    // blank lines passed over by next()
  // The next line that is not blank; false at the end, which a DOS Ctrl-Z that is the
  // file's last byte marks too.
  auto next = [&] {
    for (;;) {
      if (!rs.units.place(unit, before)) return false;
      if (const int st = rs.units.read_line(unit, rec); st != 0) {
        // A line that cannot be read is named, never taken for the end of the tree.
        if (st != rt::IOSTAT_END) unreadable_line_error(rs, "TABCAH", unit, st);
        break;
      }
      if (blank(rec)) {
        ++blanks;
        continue;
      }
      if (rec != "\x1a") return true;
      std::string after;
      if (rs.units.read_line(unit, after) != 0) return false;
      rs.units.backspace(unit);
      return true;
    }
    return false;
  };
  int J = -1, e = 0, row = 0;
  if (!next()) {
    rs.units.read_again(unit, at);
    return;
  }
  if (!field5(rec, 0, J) || J != 0) {
    if (own_file) {
      r.status = HierarchyRead::BadElement;
      r.bad_record = t.NI;
      return;
    }
    // On the card input the rows that follow begin at this line: the blank lines before it
    // are no row.
    r.blank_lines = blanks;
    rs.units.read_again(unit, before);
    return;
  }
  for (int k = 1; k <= t.NI; ++k) {
    if (k > 1 && !next()) rec.clear();
    const bool ok = field5(rec, 0, J) && J == 0 && field5(rec, 5, e) && e == k &&
                    field5(rec, 10, row) && row >= k && (t.rows.empty() || row > t.rows.back());
    if (!ok) {
      r.status = HierarchyRead::BadElement;
      r.bad_record = t.NI - 1 + k;
      t.rows.clear();
      t.ids.clear();
      return;
    }
    t.rows.push_back(row);
    t.ids.push_back(carried_id(rec));
  }
  if (own_file && next()) {
    // A line after the last element's record: the file is not the tree written.
    r.status = HierarchyRead::BadElement;
    r.bad_record = 2 * t.NI;
    t.rows.clear();
    t.ids.clear();
  } else if (!own_file) {
    // The rows that follow on the card input begin at the next line that is not blank.
    blanks = 0;
    rt::UnitTable::Place after;
    if (rs.units.place(unit, after)) {
      if (next()) {
        r.blank_lines = blanks;
        rs.units.read_again(unit, before);
      } else {
        rs.units.read_again(unit, after);
      }
    }
  }
}

}  // namespace

HierarchyRead read_hierarchy_file(RunState& rs, int unit, Hierarchy& t) {
  HierarchyRead r;
  std::string fmt;
  FMTSTD(rs, "PCAH", fmt);
  const int NI = t.NI;
  std::vector<char> held(static_cast<size_t>(t.N2()) + 1, 0);
  for (int k = 1; k <= NI - 1; ++k) {
    std::array<int, 4> node{};
    double level = 0.0;
    int iend = 0;
    TABCAH(rs, node, level, unit, fmt, iend);
    if (iend != 0) {
      r.status = HierarchyRead::Short;
      return r;
    }
    if (node[0] == 0) {
      // The rows of the elements of a smaller tree, when the records before it end at that
      // tree's root; otherwise a record of an element stands among the nodes.
      r.status = k > 1 && r.last_node == 2 * k - 1 ? HierarchyRead::WrongCount
                                                   : HierarchyRead::MisplacedElement;
      r.bad_record = k;
      return r;
    }
    r.records = k;
    r.last_node = node[0];
    const int J = NI + k;
    const size_t j = static_cast<size_t>(J);
    t.A[j] = node[2];
    t.B[j] = node[3];
    t.LEVEL[j] = level;
    if (r.bad_record == 0) {
      bool fits = node[2] >= 1 && node[2] < J && node[3] >= 1 && node[3] < J && node[2] != node[3];
      if (fits) fits = !held[static_cast<size_t>(node[2])] && !held[static_cast<size_t>(node[3])];
      if (fits) {
        held[static_cast<size_t>(node[2])] = held[static_cast<size_t>(node[3])] = 1;
        t.P[j] = t.P[static_cast<size_t>(node[2])] + t.P[static_cast<size_t>(node[3])];
      } else {
        r.bad_record = k;
      }
    }
  }
  if (NI >= 2 && r.last_node != t.N2())
    r.status = HierarchyRead::WrongRoot;
  else if (r.bad_record != 0)
    r.status = HierarchyRead::BadNode;
  else
    read_element_rows(rs, unit, t, r);
  return r;
}

}  // namespace workfiles
