// ZVSXPT: the export program. Its card input holds quoted key and value pairs taken by their
// place; it reads the table with the run-time format they give and writes one export file.
#include "exchange/export/zvsxpt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/export/export_file.h"
#include "exchange/export/library_file.h"
#include "monitor/progstart.h"
#include "runtime/cleanup.h"
#include "runtime/format.h"
#include "runtime/replace.h"
#include "runtime/stop.h"
#include "runtime/units.h"
#include "state/run_state.h"

namespace {

using zvsxpt::ExportFile;
using zvsxpt::Layout;

constexpr int kMaxVariables = 1000;
constexpr const char* kSiteText = "Zevan, programme ZVSXPT";
constexpr const char* kProductText = "Interface zevan vesr spss (93L7)";

std::string trimmed(const std::string& s) {
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::string raised(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The parameter lines as the program reads them, one list-directed record a line.
class ParameterLines {
 public:
  explicit ParameterLines(RunState& rs) : rs_(rs) {}
  int phase = 1;

  // Reads a key and a text; false after the message of a line that ends or cannot be read.
  bool text(std::string& key, std::string& value) {
    key.assign(8, ' ');
    value.assign(80, ' ');
    return read({rt::InItem(key, 8), rt::InItem(value, 80)});
  }
  bool count(std::string& key, int& value) {
    key.assign(8, ' ');
    value = 0;
    return read({rt::InItem(key, 8), rt::InItem(value)});
  }
  bool read(std::vector<rt::InItem> items) {
    const int st = rt::read_free(
        items, [&](std::string& r) { return rs_.units.read_line(rs_.unites.IENTR, r); });
    if (st == 0) return true;
    if (st == rt::IOSTAT_END) {
      listing({"fichier troncque lecture phase:", phase});
    } else {
      listing({"erreur de lecture en 300 phase=", phase});
    }
    return false;
  }
  void listing(std::initializer_list<rt::OutItem> items) {
    rt::write_free(rs_.units, rs_.unites.IIMPR, items);
  }

 private:
  RunState& rs_;
};

// The end of a program run that failed after its message: the step's units are closed and
// the program ends without its normal end, so that the run ends on an error while the steps
// after it still run; a cut or missing export never passes for a complete one.
void error_end(RunState& rs, int& status) {
  rs.units.close(11);
  rs.units.close(21);
  FINPRG(rs, 1);
  status = 0;
}

[[noreturn]] void stop_process() { throw rt::ProcessStop{1}; }

// The file that path names once its links are followed, so that the export replaces that file
// and leaves the links as they are; empty when the links go round.
std::string link_target(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> to(static_cast<std::size_t>(PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size() - 1);
    if (n < 0) return path;
    const std::string link(to.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.find_last_of('/');
    path = link.starts_with('/') || slash == std::string::npos ? link
                                                               : path.substr(0, slash + 1) + link;
  }
  return {};
}

// The new content of an export file, made by begin_replacement (runtime/replace.h) for the
// file it replaces; removed unless it took that file's place.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    rt::drop_replacement(r_, false);
  }
  std::string failure;  // why commit failed

  // Makes the file, open for reading and writing; false when the target cannot be replaced
  // (not a regular file, a file this user may not write, a folder where nothing can be made).
  bool create(const std::string& target) {
    return rt::begin_replacement(target, false, r_, fd_) == 0;
  }
  const std::string& name() const { return r_.temp; }
  int fd() const { return fd_; }

  // Puts the file in the place of its target; locked: the target's lock is held already.
  // What the new file could not be given (an ACL, an extended attribute) is in notes.
  bool commit(bool locked, const rt::LockWaiting& waiting, std::vector<std::string>& notes) {
    const int closed = fd_ >= 0 && ::close(fd_) != 0 ? errno : 0;
    fd_ = -1;
    const int e = closed != 0 ? closed : rt::put_in_place(r_, notes, locked, waiting);
    if (e != 0) failure = std::strerror(e);
    return e == 0;
  }

 private:
  rt::Replacement r_;
  int fd_ = -1;
};

// A library that the export merges its member into, open for reading since its members were
// found, so that they are copied from the file that was read.
struct OldLibrary {
  int fd = -1;
  std::int64_t size = 0;
  std::vector<zvsxpt::LibraryMember> members;
  ~OldLibrary() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

void ZVSXPT(RunState& rs, int& MEMOIR, int& status) {
  bool batch = true;
  DEBPRG(rs, batch, rs.unites.IENTR, rs.unites.IIMPR);
  ParameterLines in(rs);
  in.listing({"Conversion sortie Zevan sas xport / transport SPSS / pour excel"});
  ExportFile out;
  out.rs = &rs;
  Layout t;
  std::string key, value;

  // First and second places: the export path and the engine, whatever their keys.
  in.phase = 1;
  if (!in.text(key, value)) return error_end(rs, status);
  const std::string path = trimmed(value);
  in.listing({"file      : ", path});
  in.phase = 2;
  if (!in.text(key, value)) return error_end(rs, status);
  const std::string engine_read = value;
  in.listing({"engine    : ", trimmed(engine_read)});
  const std::string engine_word = trimmed(engine_read);
  if (engine_word == "ZEVANXCL" || engine_word == "zevanxcl") {
    in.listing({"demande sortie excel"});
  } else if (engine_word == "ZVSPSS" || engine_word == "zvspss") {
    in.listing({"demande sortie transport SPSS"});
    out.product = kProductText;
    out.author = kSiteText;
  }

  // Third place: any number of site, version, ligne and prologue lines.
  in.phase = 3;
  for (;;) {
    if (!in.text(key, value)) return error_end(rs, status);
    if (key == "site    ") {
      in.listing({"site :", trimmed(value)});
      out.author = value;
    } else if (key == "version ") {
      in.listing({"version :", trimmed(value)});
      out.product = value;
    } else if (key == "ligne   ") {
      in.listing({"ligne :", trimmed(value)});
      if (value.compare(0, 5, "0D0A ") == 0) {
        out.eol = "\r\n";
      } else if (value.compare(0, 3, "0D ") == 0) {
        out.eol = "\r";
      } else if (value.compare(0, 3, "0A ") == 0) {
        out.eol = "\n";
      } else {
        in.listing({"fin de ligne non supportee"});
        stop_process();
      }
    } else if (key == "prologue") {
      in.listing({"prologue :", trimmed(value)});
      in.listing({"$$$$$$$$$$$$$$$$$$$$ prologue non supporte"});
      stop_process();
    } else {
      break;
    }
  }
  // Fourth place: the member name.
  // The member's name made ASCII as a transport variable's is (Города is ______), in
  // capitals, eight characters.
  t.member = trimmed(value).empty()
                 ? std::string(8, ' ')
                 : raised(zvsxpt::form_name(value, zvsxpt::NameForm::Transport, 1));
  t.member.resize(8, ' ');
  const std::string engine = raised(engine_read.substr(0, 8));
  in.listing({"table     : ", t.member});
  in.phase = 5;
  if (!in.text(key, value)) return error_end(rs, status);
  const std::string infile = trimmed(value);
  in.listing({"infile    : ", infile});

  // Sixth place: the counts.
  in.phase = 6;
  int n = 0;
  if (!in.count(key, n)) return error_end(rs, status);
  t.N = n;
  if (key == "nva     ") {
    t.T = n;
    if (!in.count(key, n)) return error_end(rs, status);
    if (key != "nvf     ") {
      in.listing({"NVA doit etre suivi de NVF"});
      stop_process();
    }
    t.F = t.N = n;
  } else if (key == "nvpar   ") {
    in.listing({"zvsxpt detecte partition"});
    t.partition = true;
    t.T = 1;
    t.P = n;
  }
  in.listing({"nva       : ", t.T});
  in.listing({"nvf       : ", t.F});
  const long total = static_cast<long>(t.T) + t.P + t.F;
  if (t.T < 0 || t.P < 0 || t.F < 0 || t.N < 0 || total > kMaxVariables || t.N >= kMaxVariables) {
    in.listing({"nombre de variables hors limites (0 a", kMaxVariables, "):", total});
    return error_end(rs, status);
  }

  in.phase = 7;
  if (!in.text(key, value)) return error_end(rs, status);
  const std::string format_text = trimmed(value);
  in.listing({"format    : ", format_text});
  rt::FormatError fe;
  if (!rt::Format::try_parse(format_text, t.format, fe)) {
    in.listing({"format illisible: ", fe.message, " a la position", fe.offset + 1});
    return error_end(rs, status);
  }

  // The variables line: a key, then name, type, width and decimals of each variable.
  const int nv = static_cast<int>(total);
  rt::write_free(rs.units, rt::CONSOLE_UNIT, {"lire les nb noms =", nv, t.T, t.P, t.F});
  in.phase = 8;
  // A name is read whole (up to a text's 80 bytes), so that its first eight characters, and
  // not eight bytes, are kept, and an accented letter is written without its accent whole.
  constexpr std::size_t kNameRead = 80;
  std::vector<std::string> names(static_cast<std::size_t>(nv), std::string(kNameRead, ' '));
  std::vector<int> numbers(static_cast<std::size_t>(3 * nv), 0);
  {
    std::vector<rt::InItem> items;
    items.reserve(static_cast<std::size_t>(4 * nv + 1));
    items.emplace_back(key, 8);
    for (int k = 0; k < nv; ++k) {
      items.emplace_back(names[static_cast<std::size_t>(k)], static_cast<int>(kNameRead));
      for (int j = 0; j < 3; ++j) items.emplace_back(numbers[static_cast<std::size_t>(3 * k + j)]);
    }
    if (!in.read(std::move(items))) return error_end(rs, status);
  }
  in.phase = 0;
  in.listing({"variables : "});
  for (int k = 0; k < nv; ++k) {
    const bool text = numbers[static_cast<std::size_t>(3 * k)] == 1;
    std::string shown = zvsxpt::given_name(names[static_cast<std::size_t>(k)]);
    shown.resize(std::max<std::size_t>(shown.size(), 8), ' ');
    in.listing({k + 1, text ? "A " : "F ", shown});
  }
  t.names = names;

  // The table file, then the export file created anew.
  rt::OpenSpec table;
  table.file = infile;
  table.status = rt::Status::Old;
  table.action = rt::Action::Read;
  // A name the file's form does not take (a transport or portable name is ASCII letters,
  // digits and _) is written in that form, and two names that are one (names cut to eight
  // characters meet) would make one column of two for the reader: the later one takes a name
  // of its own in every form. The listing says each change.
  {
    const zvsxpt::NameForm form = engine == "ZVSPSS  "   ? zvsxpt::NameForm::Portable
                                  : engine == "ZEVANXCL" ? zvsxpt::NameForm::Text
                                                         : zvsxpt::NameForm::Transport;
    std::vector<std::string> formed;
    for (int k = 0; k < nv; ++k)
      formed.push_back(zvsxpt::form_name(t.names[static_cast<std::size_t>(k)], form, k + 1));
    std::vector<int> clashes;
    const std::vector<std::string> written = zvsxpt::unique_names(formed, &clashes);
    const char* const rule =
        form == zvsxpt::NameForm::Portable
            ? "un nom de fichier portable a au plus 8 lettres ASCII, chiffres, _ et ., une lettre "
              "en tete, et n'est pas un mot reserve"
            : "un nom de librairie xport a au plus 8 lettres ASCII, chiffres et _, sans chiffre "
              "en tete";
    // The first ten of each kind are said, then how many more.
    constexpr int kNotes = 10;
    int notes = 0, changes = 0;
    for (std::size_t k = 0; k < written.size(); ++k) {
      const std::string given = zvsxpt::given_name(t.names[k]);
      const std::string label =
          form == zvsxpt::NameForm::Text ? std::string() : zvsxpt::name_label(t.names[k]);
      t.labels.push_back(label);
      if (formed[k] != given && ++changes <= kNotes)
        in.listing({"nom " + given + " de la variable " + std::to_string(k + 1) +
                    ": ecrite sous le nom " + written[k] + " (" + rule + ")" +
                    (label.empty() ? "" : ", le nom garde en libelle")});
      if (clashes[k] < 0 || ++notes > kNotes) continue;
      in.listing({"nom " + formed[k] + " de la variable " + std::to_string(k + 1) +
                  " deja pris par la variable " + std::to_string(clashes[k] + 1) +
                  ": ecrite sous le nom " + written[k]});
    }
    if (changes > kNotes)
      in.listing({"(" + std::to_string(changes - kNotes) + " autres noms ecrits sous une autre "
                  "forme: non dits)"});
    if (notes > kNotes)
      in.listing({"(" + std::to_string(notes - kNotes) +
                  " autres noms deja pris, ecrits sous un nom finissant par un nombre: non dits)"});
    t.names = written;
  }

  // A factor file that its program opened and then left on an error holds no results of
  // that run (it is empty, or as an earlier run left it): the export refuses it and keeps
  // the file it would replace.
  {
    const std::string reached = rt::reached_file(rt::resolve_existing(infile));
    const std::vector<std::string>& failed = rs.program_end.failed_outputs;
    if (std::find(failed.begin(), failed.end(), reached) != failed.end()) {
      in.listing({"ZVSXPT: " + infile + " vient d'une etape terminee sur une erreur: " + path +
                  " non remplace"});
      return error_end(rs, status);
    }
  }
  if (int st = rs.units.open(t.table_unit, table); st != 0) {
    in.listing({"en ouverture fichier facteur zevan:", infile});
    in.listing({"erreur fortran: ", st});
    return error_end(rs, status);
  }
  // The export is written beside the file it replaces, under a name of its own, and takes
  // that file's place only once complete: an export that fails leaves the old file whole. A
  // link is written through: its target is the file replaced.
  const bool library = engine == "XPORT   " || engine == "SASV5XPT";
  const std::string target = path.empty() ? path : link_target(rt::resolve_existing(path));
  struct stat target_stat {};
  bool target_exists = !target.empty() && ::stat(target.c_str(), &target_stat) == 0;
  if (!path.empty() && (target.empty() || (target_exists && !S_ISREG(target_stat.st_mode)))) {
    in.listing({"ZVSXPT: " + path +
                " n'est pas un fichier ordinaire (repertoire, peripherique, tube ou lien en "
                "boucle): non remplace"});
    return error_end(rs, status);
  }
  // Another run that writes this file waits, and is said to wait.
  const rt::LockWaiting waiting = [&](const std::string& shown) {
    rt::write_free(rs.units, rt::CONSOLE_UNIT,
                   {shown + " est en cours d'ecriture par une autre execution: on attend sa fin"});
    rs.units.flush(rt::CONSOLE_UNIT);
  };
  // A library in place keeps its other members: it must read as a whole library first. It
  // stays locked from that read until the merged library is in place, so that another run
  // adding a member to it waits and then merges into this one's result.
  rt::FileLock lock;
  if (library && !path.empty() && !target.empty()) {
    if (lock.take(target, true, path, waiting) != 0) {
      in.listing({"erreur ouverrture creation ", path});
      return error_end(rs, status);
    }
    target_exists = ::stat(target.c_str(), &target_stat) == 0;
  }
  OldLibrary old;
  if (library && target_exists) {
    old.fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    std::string reason;
    if (old.fd < 0 || ::fstat(old.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      reason = old.fd < 0 ? std::strerror(errno) : "fichier non ordinaire";
    } else if ((old.size = st.st_size) > 0) {
      // An empty file holds no member to keep; any other must parse whole.
      zvsxpt::scan_library(old.fd, old.size, old.members, reason);
    }
    if (!reason.empty()) {
      in.listing({"ZVSXPT: " + path + " n'est pas une librairie xport de version 5: non remplace"});
      in.listing({"ZVSXPT: " + reason});
      return error_end(rs, status);
    }
  }
  PendingFile pending;
  rt::OpenSpec exported;
  exported.status = rt::Status::Replace;
  exported.action = rt::Action::ReadWrite;
  exported.form = rt::Form::Direct;
  exported.recl = 1;
  if (path.empty() || !pending.create(target) ||
      (exported.file = pending.name(), rs.units.open(out.unit, exported) != 0)) {
    in.listing({"erreur ouverrture creation ", path});
    return error_end(rs, status);
  }

  int read_status = 0;
  if (library) {
    read_status = zvsxpt::write_transport(out, t);
  } else if (engine == "ZEVANXCL") {
    read_status = zvsxpt::write_spreadsheet(out, t);
  } else if (engine == "ZVSPSS  ") {
    read_status = zvsxpt::write_portable(out, t);
  } else {
    in.listing({"engine non programme:", trimmed(engine_read)});
    status = -1;
    return;
  }
  rs.units.close(t.table_unit);
  int closed = rs.units.close(out.unit);
  if (out.write_error != 0 || closed != 0) {
    in.listing({"erreur d'ecriture du fichier ", path, ":",
                rt::iostat_text(out.write_error != 0 ? out.write_error : closed)});
    rs.program_end.write_lost(path);
    return error_end(rs, status);
  }
  if (read_status != 0) return error_end(rs, status);
  PendingFile merged;
  PendingFile* done = &pending;
  if (old.size > 0) {
    struct stat fresh {};
    int e = ::fstat(pending.fd(), &fresh) != 0 ? errno : 0;
    if (e == 0 && !merged.create(target)) e = errno != 0 ? errno : EIO;
    if (e == 0)
      e = zvsxpt::merge_library(old.fd, old.members, pending.fd(), fresh.st_size, merged.fd());
    if (e != 0) {
      in.listing({"erreur d'ecriture du fichier ", path, ":", std::string(std::strerror(e))});
      rs.program_end.write_lost(path);
      return error_end(rs, status);
    }
    done = &merged;
  }
  std::vector<std::string> notes;
  bool placed = false;
  {
    rt::PlacingOutputs placing;  // a stop signal waits, then names the file if put in place
    placed = done->commit(library, waiting, notes);
    lock.release();  // the lock file of a new library goes with the signals still held
  }
  for (const std::string& note : notes) in.listing({note});
  if (!placed) {
    in.listing({"erreur d'ecriture du fichier ", path, ":", done->failure});
    rs.program_end.write_lost(path);
    return error_end(rs, status);
  }
  FINNOR(rs, 0, MEMOIR);
  FINPRG(rs, 0);
}
