#include "monitor/includes.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "opener/monitor_text.h"
#include "monitor/ruvoru.h"
#include "state/run_state.h"

namespace {

constexpr int MAX_DEPTH = 9;
constexpr int FIRST_UNIT = 50;  // the include at depth d is read on unit 50 + d

// The listing when a program has it open, else the trace: includes are pushed while no
// listing is open, between steps and while a step's own lines are read.
int listing_or_trace(RunState& rs) {
  return rs.units.opened(rs.unites.IIMPR) ? rs.unites.IIMPR : rs.entmon.ITRACE;
}

// The file named by an include line: between double quotes when it begins with one,
// else up to its first blank.
std::string include_name(std::string_view field) {
  std::string arg = monitor_text::fit(field, 75);
  if (arg[0] == '"') {
    size_t close = arg.find('"', 1);
    if (close != std::string::npos) return arg.substr(1, close - 1);
    return std::string(monitor_text::trim_right(arg.substr(1)));
  }
  return arg.substr(0, arg.find(' '));
}

}  // namespace

void EMPINC(RunState& rs, std::string_view command, std::string_view name, int& unit, int& status) {
  std::string cmd = monitor_text::fit(command, 5);
  if (cmd[4] != '=' && cmd[4] != '<') {
    int out = listing_or_trace(rs);
    rs.units.write_line(out, "ERREUR: commande invalide: " + cmd);
    rs.units.write_line(out, "        formes possibles: $INC=... ou $INC<...");
    status = -1;
    return;
  }
  if (rs.entmon.NIVINC >= MAX_DEPTH) {
    rs.units.write_line(listing_or_trace(rs), "ERREUR: plus de 9 $INC= imbriques");
    status = -1;
    return;
  }
  ENTMON& e = rs.entmon;
  e.NIVINC += 1;
  e.PILINC[e.NIVINC - 1] = unit;
  unit = FIRST_UNIT + e.NIVINC;

  std::string file = include_name(name);
  if (rs.accent.LONUSR > 0) {
    file = rs.accent.REPUSR.substr(0, static_cast<size_t>(rs.accent.LONUSR)) + file;
  }
  int st = rs.units.open(unit, {file, rt::Status::Old, rt::Action::Read, rt::Form::Formatted, 0});
  if (st != 0) {
    rs.units.write_line(e.ITRACE, "zavovo89: ERREUR: ouverture fichier $INC=" + file);
    unit = e.PILINC[e.NIVINC - 1];  // the caller ends the run reading where it was
    e.NIVINC -= 1;
    status = -1;
    return;
  }
  rs.units.write_line(e.ITRACE,
                      "$INC<" + std::string(monitor_text::trim_right(monitor_text::fit(name, 75))));
  e.IUCOUR = unit;
}

void DEPINC(RunState& rs, int& unit) {
  ENTMON& e = rs.entmon;
  if (e.NIVINC < 1) {  // nothing pushed: stay on the unit being read
    unit = e.IUCOUR;
    return;
  }
  rs.units.close(e.IUCOUR);
  unit = e.PILINC[e.NIVINC - 1];
  e.NIVINC -= 1;
  e.IUCOUR = unit;
}

namespace {

// Cuts the bytes `fill` gives block after block (none at the end) into lines ended by LF,
// CRLF or a lone CR, as the monitor reads them: a protocol written with CR line ends is
// seen line by line.
template <typename Fill>
class BlockLines {
 public:
  explicit BlockLines(Fill fill) : fill_(std::move(fill)), block_(64 * 1024) {}

  bool next(std::string& line) {
    line.clear();
    for (;;) {
      if (next_ == have_) {
        if (ended_) return !line.empty();
        fill_(block_, have_);
        next_ = 0;
        ended_ = have_ == 0;
        continue;
      }
      const char* p = reinterpret_cast<const char*>(block_.data()) + next_;
      const std::size_t left = have_ - next_;
      if (after_cr_) {  // the LF of a CRLF cut between two blocks
        after_cr_ = false;
        if (*p == '\n') {
          ++next_;
          continue;
        }
      }
      std::size_t len = 0;
      while (len < left && p[len] != '\n' && p[len] != '\r') ++len;
      line.append(p, len);
      next_ += len;
      if (len < left) {
        after_cr_ = p[len] == '\r';
        ++next_;
        return true;
      }
    }
  }

 private:
  Fill fill_;
  std::vector<std::byte> block_;
  std::size_t have_ = 0, next_ = 0;
  bool ended_ = false, after_cr_ = false;
};

// Walks a protocol file and the files it includes, calling `named` with every file name a
// step's $F line, a $CAT> or a $INC gives, its folder prefix ($USR, $WRK) put in front as
// the step monitor puts it; stops when `named` returns true.
class ProtocolWalk {
 public:
  template <typename Named>
  bool walk(const std::string& file, int depth, const Named& named) {
    // An include that is not a regular file (a pipe) is not opened here: that would take
    // its lines from the run, or wait for a writer.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    BlockLines lines([&](std::vector<std::byte>& block, std::size_t& have) {
      in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
      have = static_cast<std::size_t>(in.gcount());
    });
    return walk_lines([&](std::string& l) { return lines.next(l); }, depth, named);
  }

  // The lines next_line gives, one by one, until it returns false.
  template <typename Lines, typename Named>
  bool walk_lines(const Lines& next_line, int depth, const Named& named) {
    std::string line;
    while (next_line(line)) {
      if (line.empty() || line[0] != '$') continue;
      const std::string cmd = monitor_text::raised(monitor_text::fit(line, 5));
      const std::string field = monitor_text::fit(line.size() > 5 ? line.substr(5) : "", 75);
      const std::string name = include_name(field);
      if (cmd.starts_with("$RUN")) {
        user_.clear();  // each step starts without folders
        work_.clear();
      } else if (cmd.starts_with("$USR")) {
        user_ = folder(field);
      } else if (cmd.starts_with("$WRK")) {
        work_ = folder(field);
      } else if (cmd.starts_with("$INC")) {
        const std::string included = relative(name) ? user_ + name : name;
        if (named(included)) return true;
        if (depth < MAX_DEPTH && walk(included, depth + 1, named)) return true;
      } else if (cmd.starts_with("$CAT>")) {
        if (named(name)) return true;
      } else if (cmd.starts_with("$F") || cmd == "$PAR=" || cmd == "$PRT=") {
        if (name.empty() || name == "." || name.back() == ':') continue;  // in line, a device
        int unit = 0;
        monitor_text::read_int_field(cmd.substr(2, 2), unit);
        const std::string& prefix = unit >= 16 && unit <= 20 ? work_ : user_;
        if (named(relative(name) ? prefix + name : name)) return true;
      }
    }
    return false;
  }

 private:
  static bool relative(const std::string& name) {
    return name.empty() || (name[0] != '/' && (name.size() < 2 || name[1] != ':'));
  }
  // The folder a $USR or $WRK line gives: its text, without double quotes.
  static std::string folder(const std::string& field) { return include_name(field); }

  std::string user_, work_;
};

}  // namespace

std::string protocol_file_named(RunState& rs, int protocol_unit, const std::string& target) {
  const std::string id = file_identity(target);
  if (id.empty()) return "";
  std::string found;
  auto same = [&](const std::string& name) {
    if (file_identity(name) != id) return false;
    found = name;
    return true;
  };
  if (same(rs.units.name(protocol_unit))) return found;
  // The protocol's bytes from its start, in blocks, cut into lines.
  long long at = 0;
  BlockLines lines([&](std::vector<std::byte>& block, std::size_t& have) {
    if (rs.units.read_bytes(protocol_unit, at, block, have) != 0) have = 0;
    at += static_cast<long long>(have);
  });
  auto next_line = [&](std::string& line) { return lines.next(line); };
  ProtocolWalk().walk_lines(next_line, 1, same);
  return found;
}
