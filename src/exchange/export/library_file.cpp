// Reading a transport library by its structure, and merging a new member into it, with no
// more of the library in memory than a read window and a copy buffer.
#include "exchange/export/library_file.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zvsxpt {

namespace {

constexpr std::int64_t kRecord = 80;
constexpr std::string_view kLibraryKey = "HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!";
constexpr std::string_view kMemberKey = "HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!";
constexpr std::string_view kDescriptorKey = "HEADER RECORD*******DSCRPTR HEADER RECORD!!!!!!!";
constexpr std::string_view kNamesKey = "HEADER RECORD*******NAMESTR HEADER RECORD!!!!!!!";
constexpr std::string_view kObservationsKey = "HEADER RECORD*******OBS     HEADER RECORD!!!!!!!";

// Reads all of n bytes at off; 0 or an errno (EIO for a file shorter than it said).
int read_at(int fd, std::int64_t off, std::size_t n, char* out) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(off));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;
    out += got, off += got, n -= static_cast<std::size_t>(got);
  }
  return 0;
}

// The library a window at a time.
class Window {
 public:
  Window(int fd, std::int64_t size) : fd_(fd), size_(size), buffer_(kLibraryBuffer) {}
  int error = 0;

  // The n bytes at off (n at most a few records), or an empty view on a read error or past the
  // end of the file.
  std::string_view at(std::int64_t off, std::size_t n) {
    if (off < 0 || off + static_cast<std::int64_t>(n) > size_) return {};
    if (off < base_ || off + static_cast<std::int64_t>(n) > base_ + length_) {
      // A little before off too: the scanner looks back at the tail of the record before.
      base_ = off >= 2 * kRecord ? off - 2 * kRecord : 0;
      length_ = std::min<std::int64_t>(static_cast<std::int64_t>(buffer_.size()), size_ - base_);
      if (const int e = read_at(fd_, base_, static_cast<std::size_t>(length_), buffer_.data())) {
        error = e;
        base_ = length_ = 0;
        return {};
      }
    }
    return std::string_view(buffer_.data() + (off - base_), n);
  }
  bool starts(std::int64_t off, std::string_view key) {
    const std::string_view v = at(off, key.size());
    return v.size() == key.size() && v == key;
  }
  std::int64_t size() const { return size_; }

 private:
  int fd_;
  std::int64_t size_;
  std::vector<char> buffer_;
  std::int64_t base_ = 0;
  std::int64_t length_ = 0;
};

int big_endian(std::string_view b) {
  int v = 0;
  for (char c : b) v = v * 256 + static_cast<unsigned char>(c);
  return v;
}

bool digits(std::string_view s, int& value) {
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return !s.empty();
}

std::string where(std::int64_t off) { return " a l'octet " + std::to_string(off + 1); }

// The head of a member at `at`: its headers and variable descriptors, up to its observation
// header. Empty when they parse; the reason otherwise.
struct Head {
  std::string name;
  std::int64_t data = 0;         // first byte of the observations
  std::int64_t observation = 0;  // bytes of one observation
};

std::string member_head(Window& w, std::int64_t at, Head& h) {
  const std::string_view member = w.at(at, kRecord);
  int descriptor = 0;
  if (member.empty() || member.substr(0, kMemberKey.size()) != kMemberKey ||
      !digits(member.substr(74, 4), descriptor) || (descriptor != 140 && descriptor != 136))
    return "entete de membre illisible" + where(at);
  if (!w.starts(at + kRecord, kDescriptorKey))
    return "entete de descripteur absent" + where(at + kRecord);
  const std::string_view first = w.at(at + 2 * kRecord, kRecord);
  if (first.empty() || first.substr(0, 8) != "SAS     ")
    return "premier enregistrement du membre illisible" + where(at + 2 * kRecord);
  h.name = std::string(first.substr(8, 8));
  for (char& c : h.name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  h.name.erase(h.name.find_last_not_of(' ') + 1);
  if (w.at(at + 3 * kRecord, kRecord).empty()) return "membre coupe" + where(at + 3 * kRecord);
  const std::int64_t names_at = at + 4 * kRecord;
  const std::string_view names = w.at(names_at, kRecord);
  int count = 0;
  if (names.empty() || names.substr(0, kNamesKey.size()) != kNamesKey ||
      !digits(names.substr(54, 4), count))
    return "entete des variables illisible" + where(names_at);
  const std::int64_t list = names_at + kRecord;
  h.observation = 0;
  for (int k = 0; k < count; ++k) {
    const std::int64_t d = list + static_cast<std::int64_t>(k) * descriptor;
    const std::string_view v = w.at(d, 8);
    if (v.empty()) return "descripteurs coupes" + where(d);
    const int type = big_endian(v.substr(0, 2)), length = big_endian(v.substr(4, 2));
    if ((type != 1 && type != 2) || length < 1 || (type == 1 && length > 8))
      return "descripteur de variable illisible" + where(d);
    h.observation += length;
  }
  const std::int64_t list_bytes = static_cast<std::int64_t>(count) * descriptor;
  const std::int64_t obs_at = list + (list_bytes + kRecord - 1) / kRecord * kRecord;
  if (!w.starts(obs_at, kObservationsKey)) return "entete des observations absent" + where(obs_at);
  h.data = obs_at + kRecord;
  return {};
}

// Whether the observations that begin at data, length bytes each, can end at the record
// boundary r: the bytes after the last whole observation are blanks filling their record.
bool can_end(Window& w, std::int64_t data, std::int64_t length, std::int64_t r) {
  if (r == data) return true;
  if (length == 0) return false;
  const std::int64_t last = data + (r - data) / length * length;
  if (r - last >= kRecord) return false;
  const std::string_view fill = w.at(last, static_cast<std::size_t>(r - last));
  return fill.size() == static_cast<std::size_t>(r - last) &&
         fill.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

bool scan_library(int fd, std::int64_t size, std::vector<LibraryMember>& members,
                  std::string& reason) {
  members.clear();
  Window w(fd, size);
  auto fail = [&](const std::string& why) {
    reason = w.error != 0 ? std::string("erreur de lecture: ") + std::strerror(w.error) : why;
    members.clear();
    return false;
  };
  if (!w.starts(0, kLibraryKey)) return fail("pas d'entete de librairie de version 5");
  if (size % kRecord != 0) return fail("longueur non multiple de 80 octets");
  if (!w.starts(kRecord, "SAS     ")) return fail("entete de librairie illisible" + where(kRecord));
  if (size < 3 * kRecord) return fail("entete de librairie coupe");
  std::int64_t at = 3 * kRecord;
  while (at < size) {
    Head h;
    if (std::string why = member_head(w, at, h); !why.empty()) return fail(why);
    // The observations end at the first record where they can end and a member begins; a
    // member header there that is no whole member head leaves the library unreadable.
    std::int64_t end = h.data;
    for (;; end += kRecord) {
      if (end >= size) {
        if (!can_end(w, h.data, h.observation, size))
          return fail("observation coupee en fin de fichier");
        end = size;
        break;
      }
      if (h.observation == 0 && end > h.data)
        return fail("membre sans variables suivi de donnees" + where(h.data));
      // A member header inside a record is a member written out of place: readers lose it.
      const std::string_view here = w.at(end, static_cast<std::size_t>(std::min<std::int64_t>(
                                                  kRecord + kMemberKey.size() - 1, size - end)));
      const std::size_t inside =
          here.size() > 1 ? here.find(kMemberKey, 1) : std::string_view::npos;
      if (inside != std::string_view::npos)
        return fail("entete de membre hors d'un debut d'enregistrement" +
                    where(end + static_cast<std::int64_t>(inside)));
      if (!w.starts(end, kMemberKey) || !can_end(w, h.data, h.observation, end)) {
        if (w.error != 0) return fail("");
        continue;
      }
      Head next;
      if (std::string why = member_head(w, end, next); !why.empty()) return fail(why);
      break;
    }
    members.push_back({at, end, h.name});
    at = end;
  }
  return true;
}

namespace {

// Copies n bytes from fd at off to out_fd, through buffer.
int copy_range(int fd, std::int64_t off, std::int64_t n, int out_fd, std::vector<char>& buffer) {
  while (n > 0) {
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<std::int64_t>(n, static_cast<std::int64_t>(buffer.size())));
    if (const int e = read_at(fd, off, chunk, buffer.data())) return e;
    const char* p = buffer.data();
    std::size_t left = chunk;
    while (left > 0) {
      const ssize_t put = ::write(out_fd, p, left);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      p += put, left -= static_cast<std::size_t>(put);
    }
    off += static_cast<std::int64_t>(chunk), n -= static_cast<std::int64_t>(chunk);
  }
  return 0;
}

}  // namespace

int merge_library(int old_fd, const std::vector<LibraryMember>& members, int fresh_fd,
                  std::int64_t fresh_size, int out_fd) {
  std::vector<char> buffer(kLibraryBuffer);
  // The new member and its name, as the export's own one-member library holds them.
  const std::int64_t fresh_start = 3 * kRecord;
  char record[8];
  if (const int e = read_at(fresh_fd, fresh_start + 2 * kRecord + 8, 8, record)) return e;
  std::string name(record, 8);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  name.erase(name.find_last_not_of(' ') + 1);
  auto fresh = [&] {
    return copy_range(fresh_fd, fresh_start, fresh_size - fresh_start, out_fd, buffer);
  };

  const std::int64_t head = members.empty() ? 3 * kRecord : members.front().start;
  if (const int e = copy_range(old_fd, 0, head, out_fd, buffer)) return e;
  bool placed = false;
  for (const LibraryMember& m : members) {
    int e = 0;
    if (m.name != name) {
      e = copy_range(old_fd, m.start, m.end - m.start, out_fd, buffer);
    } else if (!placed) {
      e = fresh();
      placed = true;
    }
    if (e != 0) return e;
  }
  return placed ? 0 : fresh();
}

}  // namespace zvsxpt
