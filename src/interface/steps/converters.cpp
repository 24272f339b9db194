// The data-set converters FICDAT, CVPCAH and CVPART, the format texts of the file kinds and
// the direct-access opener of the binary table.
#include "interface/steps/converters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "exchange/observations.h"
#include "exchange/tab_text.h"
#include "interface/interface.h"
#include "interface/steps/diagnostics.h"
#include "interface/steps/frame.h"
#include "opener/monitor_text.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "state/interface_messages.h"

using monitor_text::fit;
using monitor_text::trim_right;

namespace {

constexpr std::string_view kTabl = "(20A4)";
constexpr std::string_view kFact = "(A4,5E15.8/(5E15.8))";
constexpr std::string_view kPcah = "(4I5,E15.8)";
constexpr std::string_view kPart = "(A4,15I5,1X,/(16I5))";

// A write that did not reach its file ends the interface run: a converted table that lost
// rows must not be handed to the program.
void check_write(RunState& rs, int status, int unit) {
  if (status == 0) return;
  fatal_stop(rs,
             " ecriture impossible sur " + rs.units.name(unit) + ": " + rt::iostat_text(status));
}

// Truncation toward zero of a value that may lie beyond an int.
long long truncated(double v) {
  if (!(std::fabs(v) < 9.0e18)) return v < 0 ? -9000000000000000000LL : 9000000000000000000LL;
  return static_cast<long long>(v);
}

// A FACT record: identifier, inertia, weight, then the values.
void write_fact(RunState& rs, int unit, const rt::Format& fmt, const std::string& id,
                double inertia, double weight, const std::vector<double>& values, int first, int n,
                std::vector<rt::OutItem>& items) {
  items.clear();
  items.emplace_back(std::string_view(id));
  items.emplace_back(inertia);
  items.emplace_back(weight);
  for (int j = 0; j < n; ++j) items.emplace_back(values[static_cast<std::size_t>(first + j)]);
  check_write(rs, rt::write_unit(rs.units, unit, fmt, items), unit);
}

// Units from 1 to 99 only: the record counters are indexed by unit.
void check_unit(RunState& rs, int unit) {
  if (unit < 1 || unit > 99) fatal_stop(rs, " unite de conversion invalide");
}

}  // namespace

// The 4-character identifier of an observation: its rank, the value of a numeric identifier
// truncated toward zero (both right-aligned, "****" beyond 4 columns), or the first 4
// characters of a text identifier (zero bytes as blanks when `blank_zeros`).
std::string observation_identifier(int ITYPID, long rank, const Value8& v, bool blank_zeros) {
  if (ITYPID == 2) {
    std::string text(8, ' ');
    for (int k = 0; k < 8; ++k) {
      const char c = static_cast<char>(v[static_cast<std::size_t>(k)]);
      text[static_cast<std::size_t>(k)] = c == '\0' && blank_zeros ? ' ' : c;
    }
    // Without the blanks before it, as the tab-text reader reads a cell: a table and a tree
    // kept on different engines name their rows alike. A UTF-8 identifier is cut before a
    // character that its four bytes would split.
    const std::size_t first = text.find_first_not_of(' ');
    return rt::cut_text(first == std::string::npos ? text : text.substr(first), 4);
  }
  const long long n = ITYPID == 1 ? truncated(value_real(v)) : rank;
  return rt::int_field(n, 4);
}

void identifiers_note(RunState& rs, bool cut, int& level) {
  if (!cut) return;
  ERRPRC(rs, Note::IDS_OVER_9999, level);
  if (rs.iface.parsas.listing != rt::CONSOLE_UNIT) {
    rs.units.write_line(rt::CONSOLE_UNIT, " NOTE:" + std::string(errprc_text(Note::IDS_OVER_9999)));
  }
}

void CutIdentifiers::add(const Value8& v, const std::string& kept, long place) {
  std::string whole(v.size(), ' ');
  for (std::size_t k = 0; k < v.size(); ++k)
    if (v[k] != 0) whole[k] = static_cast<char>(v[k]);
  const std::size_t first = whole.find_first_not_of(' ');
  const std::string line =
      seen_.add(first == std::string::npos ? std::string_view() : std::string_view(whole).substr(first),
                kept, place, place_word_, [&] { return std::string(overflow_); });
  if (!line.empty()) rt::write_free(rs_.units, rs_.iface.parsas.listing, {line});
}

void TablWriter::row(int unit, const std::string& id, const std::vector<float>& values, int n) {
  bytes_.resize(static_cast<std::size_t>(n + 1) * 4);
  std::memcpy(bytes_.data(), id.data(), 4);
  for (int j = 0; j < n; ++j) {
    const auto word = std::bit_cast<std::array<std::byte, 4>>(values[static_cast<std::size_t>(j)]);
    std::memcpy(bytes_.data() + 4 * (j + 1), word.data(), 4);
  }
  long& counter = rs_.nenreg.count[static_cast<std::size_t>(unit)];
  for (int k = 0; k <= n; ++k) {
    check_write(rs_,
                rs_.units.write_direct(unit, counter + 1,
                                       std::span<const std::byte>(bytes_.data() + 4 * k, 4)),
                unit);
    ++counter;
  }
}

std::string FMTDEF(std::string_view kind) {
  const std::string k = fit(kind, 4);
  std::string_view text = kTabl;
  if (k == "FACT") text = kFact;
  if (k == "PCAH") text = kPcah;
  if (k == "PART") text = kPart;
  return fit(text, 80);
}

void OUVDIR(RunState& rs, int unit, const std::string& name) {
  check_unit(rs, unit);
  rt::OpenSpec spec;
  spec.file = trim_right(name);
  spec.status = rt::Status::Unknown;
  spec.action = rt::Action::ReadWrite;
  spec.form = rt::Form::Direct;
  spec.recl = 4;
  const int status = rs.units.open(unit, spec);
  if (status != 0)
    fatal_stop(rs, " ouverture impossible de " + spec.file + ": " + rt::iostat_text(status));
  rs.nenreg.count[static_cast<std::size_t>(unit)] = 0;
}

void ABUF() {}
void FBUF() {}

FicdatRequest one_sample_request(RunState& rs, int NI, int ITYPID) {
  const TABPRC& t = rs.iface.tabprc;
  FicdatRequest r;
  r.n_sample = NBVLIS(rs, VARTEST_LIST);
  r.L_sample = VARTEST_LIST;
  r.n_ident = NBVLIS(rs, IDEN_LIST);
  r.L_ident = IDEN_LIST;
  r.NOMISS = t.NOMISS;
  r.samples = 1;
  r.limits = {NI, 0, 0};
  r.limit = NI;
  r.ITYPID = ITYPID;
  r.IDRANG = t.IDRANG;
  return r;
}

void FICDAT(RunState& rs, FicdatRequest& r) {
  const int NJ = r.N1 + r.N3 + r.N2;
  r.format = FMTDEF(r.kind == 1 ? "FACT" : "TABL");
  r.error = 0;
  r.counts = {0, 0, 0};
  const int samples = std::clamp(r.samples, 1, 3);
  if (r.NOTOT > NJ + 1 || r.NOTOT < 0) fatal_stop(rs, " FICDAT: NOTOT incompatible");
  if (r.NOTOT > 0 || r.unit1 != 0) check_unit(rs, r.unit1);
  if (r.unit2 != 0) check_unit(rs, r.unit2);
  if (r.ident_unit != 0) check_unit(rs, r.ident_unit);
  const rt::Format fmt = rt::Format::parse(trim_right(r.format));
  rt::Format ident_fmt;
  if (r.ident_unit != 0) {
    rt::FormatError err;
    if (!rt::Format::try_parse(trim_right(r.ident_format), ident_fmt, err))
      fatal_stop(rs, " FICDAT: format du fichier des identificateurs invalide");
  }
  long read = 0, observation = 0;
  bool ids_cut = false;  // a numeric identifier beyond 4 columns
  CutIdentifiers texts_cut(rs);
  int previous = 1;
  SETDSN(rs, 1);
  // A character weight would be read as a number.
  if (r.n_weight > 0) {
    int level = 2;
    numeric_list(rs, r.L_weight, Note::VARPOI_NOT_NUMERIC, level);
  }
  ABUF();

  std::vector<double> X8(static_cast<std::size_t>(NJ) + 1), X(static_cast<std::size_t>(NJ) + 1);
  std::vector<float> row(static_cast<std::size_t>(std::max(r.NOTOT, 1)));
  std::vector<int> CID(static_cast<std::size_t>(std::max(r.n_clear, 0)), 8);
  std::vector<rt::OutItem> items;
  TablWriter tabl(rs);
  std::string BUF;
  for (;;) {
    Value8 V4{}, V5{}, V6{};
    int IEND = 0;
    DATLEX(rs,
           {.NJ = NJ,
            .N1 = r.N1,
            .N2 = r.N2,
            .N3 = r.N3,
            .K4 = r.n_sample,
            .K5 = r.n_weight,
            .K6 = r.n_ident,
            .K7 = r.n_clear,
            .NOMISS = r.NOMISS,
            .L1 = r.L1,
            .L2 = r.L2,
            .L3 = r.L3,
            .L4 = r.L_sample,
            .L5 = r.L_weight,
            .L6 = r.L_ident,
            .L7 = r.L_clear},
           CID, X8, X, BUF, V4, V5, V6, IEND);
    if (IEND == 1) break;
    if (read >= r.limit) break;
    ++observation;  // those NOMISS leaves out count: the user knows the data set's numbers
    if (IEND != 0) continue;
    ++read;
    const std::string id = observation_identifier(r.ITYPID, read, V6, true);
    ids_cut = ids_cut || identifier_cut(r.ITYPID, id);
    if (r.ITYPID == 2) texts_cut.add(V6, id, observation);
    int s = 1;
    if (r.n_sample > 0) {
      const long long t = truncated(r.n_sample > 0 ? value_real(V4) : 1.0);
      if (t < 1 || t > samples) continue;
      s = static_cast<int>(t);
      int& count = r.counts[static_cast<std::size_t>(s - 1)];
      if (count >= r.limits[static_cast<std::size_t>(s - 1)]) continue;
      ++count;
      if (s < previous) r.error = 1;
      previous = s;
    }
    const double weight =
        r.n_weight > 0 ? static_cast<double>(static_cast<float>(value_real(V5))) : 1.0;
    if (r.NOTOT > 0) {
      if (r.weighting == 1) X[static_cast<std::size_t>(r.NOTOT - 1)] = weight;
      const int unit = r.unit2 != 0 && s == 2 ? r.unit2 : r.unit1;
      if (r.kind == 1) {
        write_fact(rs, unit, fmt, id, X[static_cast<std::size_t>(r.NOTOT - 1)], weight, X, 0, r.N1,
                   items);
      } else {
        if (!rs.units.opened(unit)) {
          rt::write_free(rs.units, rs.iface.parsas.listing, {"ficdat pas ouvert fichier lect !!!"});
          ARRMES(rs, " ", 1, 1);
        }
        for (int j = 0; j < r.NOTOT; ++j)
          row[static_cast<std::size_t>(j)] = static_cast<float>(X[static_cast<std::size_t>(j)]);
        tabl.row(unit, id, row, r.NOTOT);
      }
    }
    if (r.ident_unit != 0) {
      items.clear();
      items.emplace_back(std::string_view(id));
      std::string clear;
      if (r.n_clear > 0) {
        clear =
            BUF.substr(0, std::min<std::size_t>(
                              BUF.size(), static_cast<std::size_t>(std::max(r.clear_chars, 0))));
        clear.resize(static_cast<std::size_t>(std::max(r.clear_chars, 0)), ' ');
        for (char& c : clear) items.emplace_back(std::string_view(&c, 1));
      }
      check_write(rs, rt::write_unit(rs.units, r.ident_unit, ident_fmt, items), r.ident_unit);
    }
  }
  FBUF();
  for (int unit : {r.unit1, r.unit2, r.ident_unit})
    if (unit != 0 && rs.units.opened(unit)) {
      check_write(rs, rs.units.written(unit), unit);
      rs.units.rewind(unit);
    }
  if (r.n_sample == 0) {
    long first = read;
    for (int s = 2; s <= samples; ++s) first -= r.limits[static_cast<std::size_t>(s - 1)];
    r.counts[0] = static_cast<int>(first);
    for (int s = 2; s <= samples; ++s)
      r.counts[static_cast<std::size_t>(s - 1)] = r.limits[static_cast<std::size_t>(s - 1)];
  }
  long total = 0;
  for (int s = 1; s <= samples; ++s) total += r.counts[static_cast<std::size_t>(s - 1)];
  if (total <= 0) {
    int level = 2;
    ERRPRC(rs, Note::DATA_EMPTY, level);
  }
  int level = 1;
  identifiers_note(rs, (read > 9999 && r.IDRANG != 0) || ids_cut, level);
  if (r.error == 1) ERRPRC(rs, Note::DATA_NOT_SORTED_BY_VARTEST, level);
}

namespace {

// The whole number a text holds between its blanks ("43", "  43", "-7", "0043"), if any.
std::optional<long long> whole_number(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  const std::size_t digits = text[0] == '-' ? 1 : 0;
  if (text.size() == digits || text.size() - digits > 18 ||
      text.find_first_not_of("0123456789", digits) != std::string_view::npos)
    return std::nullopt;
  long long n = 0;
  for (std::size_t k = digits; k < text.size(); ++k) n = n * 10 + (text[k] - '0');
  return digits == 1 ? -n : n;
}

// The text column of the tree data set (slot 2) where an element's record carries the
// element's identifier: _NOM for a tree made with a text IDEN variable, _NOMNUM for one made
// with a numeric one (the export names the column after the step that made the tree). For the
// time of the conversion, the identifier list (4) holds it, so that the readers give it as
// the identifier they read; the list is given back after. A tree made with IDRANG has its
// _NOM blank: a rank says where a row was, not who it is. What the names are is so decided by
// the step that made the tree, never by how they look.
class TreeNames {
 public:
  // table_type: how the step's table writes its identifiers for the program (the ITYPID of
  // its IDEN variable, 0 when the names are only looked at).
  TreeNames(RunState& rs, int table_type)
      : rs_(rs),
        table_type_(table_type),
        cut_(rs, "element de l'arbre",
             "(d'autres identificateurs des elements de l'arbre deviennent un seul: non dits)") {
    const int slot = 2;
    const int n = rs.extdic.NVADIC[slot - 1], base = rs.extdic.BASDIC[slot - 1];
    DEBSAS& d = rs.iface.debsas;
    for (int p = 1; p <= n && position_ == 0; ++p) {
      const std::size_t e = static_cast<std::size_t>(base + p - 1);
      if (e >= rs.dicext.NOMDIC.size() || rs.dicext.TYPDIC[e] == 'N') continue;
      const std::string name = fit(rs.dicext.NOMDIC[e], 8);
      if (name == fit("_NOM", 8) || name == fit("_NOMNUM", 8)) {
        position_ = p;
        numbers_ = name == fit("_NOMNUM", 8);
      }
    }
    if (position_ == 0 || d.total < 0 || d.total >= DEBSAS::INDEX_MAX) {
      position_ = 0;
      return;
    }
    start_ = d.starts[3];
    count_ = rs.iface.parsas.counts[3];
    held_ = d.index[static_cast<std::size_t>(d.total)];
    d.index[static_cast<std::size_t>(d.total)] = position_;
    d.starts[3] = d.total;
    rs.iface.parsas.counts[3] = 1;
  }
  ~TreeNames() {
    if (position_ == 0) return;
    DEBSAS& d = rs_.iface.debsas;
    d.index[static_cast<std::size_t>(d.total)] = held_;
    d.starts[3] = start_;
    rs_.iface.parsas.counts[3] = count_;
  }
  TreeNames(const TreeNames&) = delete;
  TreeNames& operator=(const TreeNames&) = delete;
  bool held() const { return position_ != 0; }
  // Whether a name was compared as a number that did not fit its 4 columns ("****" on both
  // sides, which proves nothing).
  bool unchecked() const { return unchecked_; }
  // The identifier of element `element` (from 1), just read (blank without the column), as
  // the step's table writes its own. The numbers of a numeric tree are written as the table
  // writes its numeric identifiers (right-aligned, "****" past 4 columns) or, against a table
  // of texts, from their first column; a text tree's names are its bytes, as the table writes
  // its texts (cut to their first 4 bytes, two made one so said), and are read as numbers
  // only against a table of numbers, which no other text could match.
  std::string current(long element) {
    if (position_ == 0) return std::string(4, ' ');
    std::vector<Value8> v(2, Value8{});
    UNIVAL(rs_, 4, v);
    std::string id = observation_identifier(2, 0, v[0], true);
    if (table_type_ == 0 || id.find_first_not_of(' ') == std::string::npos) return id;
    std::string text(8, ' ');
    for (std::size_t k = 0; k < 8; ++k)
      if (v[0][k] != 0) text[k] = static_cast<char>(v[0][k]);
    if (numbers_ || table_type_ == 1) {
      if (const std::optional<long long> n = whole_number(text)) {
        if (table_type_ == 1) {
          id = rt::int_field(*n, 4);
          unchecked_ = unchecked_ || identifier_cut(1, id);
        }
        return id;  // from its first column: the number as a table of texts holds it
      }
      // A number past 4 columns, written "****" by the program that made the tree.
      if (numbers_ || trim_right(text) == "****") unchecked_ = true;
      if (numbers_) return id;
    }
    cut_.add(v[0], id, element);
    return id;
  }

 private:
  RunState& rs_;
  int table_type_ = 0;
  bool numbers_ = false;  // the column is _NOMNUM
  bool unchecked_ = false;
  CutIdentifiers cut_;
  int position_ = 0;
  int start_ = 0, count_ = 0, held_ = 0;
};

}  // namespace

bool user_identifiers(const RunState& rs) {
  return NBVLIS(rs, IDEN_LIST) > 0 && rs.iface.tabprc.IDRANG == 0;
}

void CVPCAH(RunState& rs, int N, int /*list*/, int unit, int& records, int& error,
            TreeElements* elements, bool ids) {
  TreeElements own;
  TreeElements& found = elements ? *elements : own;
  found = {};
  std::string& mode = rs.iface.ficsas.MODLEC;
  error = 0;
  mode = "4I1F";
  records = 0;
  SETDSN(rs, 2);
  ABUF();
  if (N != 5) {
    int level = 1;
    ERRPRC(rs, Note::VARCAH_WRONG, level);
    error = 1;
    mode = "----";
    return;
  }
  check_unit(rs, unit);
  const rt::Format fmt = rt::Format::parse(kPcah);
  // An element's record carries its identifier in columns 40-43, as the programs write it.
  const rt::Format element_fmt = rt::Format::parse("(4I5,E15.8,4X,A4)");
  // The names are read whenever the data set has them, to tell whether it names its
  // elements; they go to the program only with ids, as the table writes its identifiers.
  int table_type = 0;
  if (ids) {
    SETDSN(rs, 1);
    std::string name;
    int length = 0;
    NAMES(rs, IDEN_LIST, 1, name, table_type, length);
    SETDSN(rs, 2);
  }
  TreeNames names(rs, ids ? (table_type == 1 ? 1 : 2) : 0);
  // The identifier column is text: the readers must not take it for a number.
  if (names.held()) mode = "----";
  std::vector<double> X8(5), X(5);
  std::vector<int> CID;
  std::string BUF;
  try {
    for (;;) {
      Value8 V4{}, V5{}, V6{};
      int IEND = 0;
      DATLEX(rs, {.NJ = N, .N1 = N, .L1 = VARCAH_LIST}, CID, X8, X, BUF, V4, V5, V6, IEND);
      if (IEND == 1) break;
      if (IEND != 0) continue;
      const bool element = truncated(X[0]) == 0;
      if (element) {
        ++found.count;
        found.last_row = static_cast<int>(std::clamp<long long>(truncated(X[2]), 0, INT32_MAX));
      } else {
        ++records;
      }
      const std::string id = element ? names.current(found.count) : std::string();
      const bool named = id.find_first_not_of(' ') != std::string::npos;
      if (named) found.names_given = true;
      // An element without identifier (or whose identifier the table cannot check) ends
      // at column 35, as a node does.
      if (named && ids) {
        ++found.named;
        check_write(rs,
                    rt::write_unit(rs.units, unit, element_fmt,
                                   {truncated(X[0]), truncated(X[1]), truncated(X[2]),
                                    truncated(X[3]), X[4], std::string_view(id)}),
                    unit);
        continue;
      }
      check_write(rs,
                  rt::write_unit(
                      rs.units, unit, fmt,
                      {truncated(X[0]), truncated(X[1]), truncated(X[2]), truncated(X[3]), X[4]}),
                  unit);
    }
  } catch (...) {
    mode = "----";
    throw;
  }
  FBUF();
  if (rs.units.opened(unit)) {
    check_write(rs, rs.units.written(unit), unit);
    rs.units.rewind(unit);
  }
  mode = "----";
  if (names.unchecked()) {
    // Numbers past 9999 are all "****" in the tree and in the table alike: they would pair
    // whatever rows they stand for.
    ECRMES(rs, " NOTE: DES NUMEROS DE L'ARBRE DEPASSENT 9999 (ECRITS ****):", 90);
    ECRMES(rs, "       LEUR APPARIEMENT AUX LIGNES NE PEUT ETRE VERIFIE", 90);
  }
  if (records == 0) {
    error = 3;
    int level = 2;
    ERRPRC(rs, Note::DATACAH_EMPTY, level);
  }
}

void CVPART(RunState& rs, CvpartRequest& r) {
  r.error = 0;
  r.part_format = FMTDEF("PART");
  r.second_format = FMTDEF(r.kind == 1 ? "FACT" : "TABL");
  r.rows = 0;
  r.largest.assign(static_cast<std::size_t>(std::max(r.N1, 0)), 0);
  const int NJ = r.N1 + r.N2 + r.N3;
  if (r.NJ < NJ) fatal_stop(rs, " CVPART: NJ incompatible");
  check_unit(rs, r.part_unit);
  check_unit(rs, r.second_unit);
  const rt::Format part_fmt = rt::Format::parse(kPart);
  const rt::Format fact_fmt = rt::Format::parse(kFact);
  long read = 0;
  bool ids_cut = false;  // a numeric identifier beyond 4 columns
  CutIdentifiers texts_cut(rs);
  SETDSN(rs, 1);
  ABUF();
  std::vector<double> X8(static_cast<std::size_t>(r.NJ) + 1), X(static_cast<std::size_t>(r.NJ) + 1);
  std::vector<int> CID;
  std::vector<float> row(static_cast<std::size_t>(std::max(r.N2, 1)));
  std::vector<rt::OutItem> items;
  TablWriter tabl(rs);
  std::string BUF;
  for (;;) {
    Value8 V4{}, V5{}, V6{};
    int IEND = 0;
    DATLEX(rs,
           {.NJ = r.NJ,
            .N1 = r.N1,
            .N2 = r.N2,
            .N3 = r.N3,
            .K4 = r.n_sample,
            .K5 = r.n_weight,
            .K6 = r.n_ident,
            .NOMISS = r.NOMISS,
            .L1 = r.L1,
            .L2 = r.L2,
            .L3 = r.L3,
            .L4 = r.L_sample,
            .L5 = r.L_weight,
            .L6 = r.L_ident},
           CID, X8, X, BUF, V4, V5, V6, IEND);
    if (IEND == 1) break;
    ++read;
    if (read > r.limit) break;
    if (IEND != 0) continue;
    if (r.n_sample > 0 && truncated(value_real(V4)) != 1) continue;
    ++r.rows;
    const std::string id = observation_identifier(r.ITYPID, read, V6, false);
    ids_cut = ids_cut || identifier_cut(r.ITYPID, id);
    if (r.ITYPID == 2) texts_cut.add(V6, id, read);
    const double weight =
        r.n_weight > 0 ? static_cast<double>(static_cast<float>(value_real(V5))) : 1.0;
    items.clear();
    items.emplace_back(std::string_view(id));
    for (int k = 0; k < r.N1; ++k) {
      const long long c = truncated(X[static_cast<std::size_t>(k)]);
      int& largest = r.largest[static_cast<std::size_t>(k)];
      if (c > largest) largest = static_cast<int>(std::min<long long>(c, INT32_MAX));
      if (c <= 0) r.error = 1;
      items.emplace_back(c);
    }
    check_write(rs, rt::write_unit(rs.units, r.part_unit, part_fmt, items), r.part_unit);
    if (r.kind == 1) {
      write_fact(rs, r.second_unit, fact_fmt, id, X[static_cast<std::size_t>(NJ - 1)], weight, X,
                 r.N1, r.N2, items);
    } else {
      if (!rs.units.opened(r.second_unit)) {
        rt::write_free(rs.units, rs.iface.parsas.listing, {"ficdat pas ouvert fichier lect !!!"});
        ARRMES(rs, " ", 1, 1);
      }
      for (int j = 0; j < r.N2; ++j)
        row[static_cast<std::size_t>(j)] =
            static_cast<float>(X[static_cast<std::size_t>(r.N1 + j)]);
      tabl.row(r.second_unit, id, row, r.N2);
    }
  }
  FBUF();
  for (int unit : {r.part_unit, r.second_unit})
    if (rs.units.opened(unit)) {
      check_write(rs, rs.units.written(unit), unit);
      rs.units.rewind(unit);
    }
  if (r.rows == 0) {
    int level = 2;
    ERRPRC(rs, Note::DATA_EMPTY, level);
  }
  int level = 1;
  identifiers_note(rs, (read > 9999 && r.IDRANG != 0) || ids_cut, level);
  if (r.error == 1) {
    const std::string note =
        " NOTE: DES CLASSES DES PARTITIONS ONT DES VALEURS NULLES OU NEGATIVES";
    ECRMES(rs, fit(note, 90), 90);
  }
}
