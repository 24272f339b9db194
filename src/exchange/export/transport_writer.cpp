// The transport library of one member: headers, variable descriptors, observations of the
// identifier and N numbers in the hexadecimal floating point of the format.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange.h"
#include "exchange/export/export_file.h"
#include "monitor/progstart.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace zvsxpt {

namespace {

constexpr int kRecord = 80;
constexpr int kDescriptor = 140;
const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", ((v % 100) + 100) % 100);
  return b;
}

// The export moment in the manner of "03OCT93:23:07:21".
std::string export_moment() {
  int day, month, year, hour, minute, second, hundredths;
  HEUDAT(day, month, year, hour, minute, second, hundredths);
  const char* mon = month >= 1 && month <= 12 ? kMonths[month - 1] : "JAN";
  return two(day) + mon + two(year) + ":" + two(hour) + ":" + two(minute) + ":" + two(second);
}

std::string header(const char* kind) {
  return std::string("HEADER RECORD*******") + kind + " HEAD" + "ER RECORD!!!!!!!0000000000000000";
}

void put_big_endian(unsigned char* at, int bytes, long value) {
  for (int k = bytes - 1; k >= 0; --k, value >>= 8)
    at[k] = static_cast<unsigned char>(value & 0xff);
}

// Blanks up to the end of the current 80-byte record.
void fill_record(ExportFile& out) {
  const long rest = out.pos % kRecord;
  if (rest != 0) ECROCT(out, std::string(static_cast<std::size_t>(kRecord - rest), ' '));
}

}  // namespace

int write_transport(ExportFile& out, const Layout& t) {
  RunState& rs = *out.rs;
  out.wrap = false;
  const std::string moment = export_moment();
  const std::string win = "WIN" + std::string(29, ' ');
  ECROCT(out, header("LIBRARY") + "00000000000000  ");
  ECROCT(out, "SAS     SAS     SASLIB  6.08    " + win + moment);
  ECROCT(out, moment + std::string(64, ' '));
  ECROCT(out, header("MEMBER ") + "01600000000140  ");
  ECROCT(out, header("DSCRPTR") + "00000000000000  ");
  ECROCT(out, "SAS     " + t.member + "ZEVAN 93N2      " + win + moment);
  ECROCT(out, moment + std::string(64, ' '));
  const int nvar = t.N + 1;
  std::string names_header = header("NAMESTR") + "00000000000000  ";
  char count[12];
  std::snprintf(count, sizeof count, "%04d", nvar);
  names_header.replace(54, 4, count);
  ECROCT(out, names_header);
  for (int k = 1; k <= nvar; ++k) {
    unsigned char d[kDescriptor] = {};
    const bool text = k == 1;
    put_big_endian(d, 2, text ? 2 : 1);
    put_big_endian(d + 4, 2, text ? 4 : 8);
    put_big_endian(d + 6, 2, k);
    std::string name = k <= static_cast<int>(t.names.size()) ? t.names[k - 1] : "";
    name.resize(8, ' ');
    std::memcpy(d + 8, name.data(), 8);
    std::memset(d + 16, ' ', 40);  // label: a name that kept no letter of its own
    if (k <= static_cast<int>(t.labels.size())) {
      const std::string& label = t.labels[static_cast<std::size_t>(k - 1)];
      std::memcpy(d + 16, label.data(), std::min<std::size_t>(label.size(), 40));
    }
    std::memset(d + 56, ' ', 8);   // format name
    std::memset(d + 72, ' ', 8);   // informat name
    put_big_endian(d + 84, 4, text ? 0 : 4 + 8 * (k - 2));
    ECROCT(out, std::string_view(reinterpret_cast<const char*>(d), kDescriptor));
  }
  fill_record(out);
  ECROCT(out, header("OBS    ") + "00000000000000  ");

  Row row;
  std::string buffer;
  long rows = 0;
  int status = 0;
  for (;;) {
    status = read_row(rs, t, RowShape::Transport, row, buffer);
    if (status != 0) break;
    ++rows;
    // A character that the identifier's four bytes cut short is left out.
    std::string obs(rt::whole_characters(row.ident));
    obs.resize(4, ' ');
    for (double v : row.values) {
      unsigned char b[8];
      if (!double_to_ibm(v, b)) {
        // Beyond the largest number of the format: written as a missing value.
        rt::write_free(rs.units, rs.unites.IIMPR,
                       {"valeur hors limites xport, ecrite manquante: ", v, " ligne", rows});
        std::memset(b, 0, 8);
        b[0] = '.';
      } else if (v != 0.0 && std::all_of(b, b + 8, [](unsigned char c) { return c == 0; })) {
        // Below the smallest number of the format: written as zero.
        rt::write_free(rs.units, rs.unites.IIMPR,
                       {"valeur trop petite pour xport, ecrite zero: ", v, " ligne", rows});
      }
      obs.append(reinterpret_cast<const char*>(b), 8);
    }
    ECROCT(out, obs);
  }
  fill_record(out);
  if (status == rt::IOSTAT_END) return 0;
  row_error(rs, status, t.partition ? 15 : 16);
  return status;
}

}  // namespace zvsxpt
