#pragma once
// A transport library on disk as the export merges its new member into it: the library is
// read through its structure (headers, variable descriptors, observations of a known length),
// a window of it at a time, and its members are copied through a bounded buffer.
#include <cstdint>
#include <string>
#include <vector>

namespace zvsxpt {

// A member of a library: its bytes from its member header up to the next member, and its name
// in capitals without trailing blanks.
struct LibraryMember {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::string name;
};

// The members of the library open on fd, whose size is size (a multiple of 80 records). False
// with the reason (a French text for the listing) when the file does not parse as a whole
// version-5 library: a header out of place or cut, descriptors that cannot be, observations
// cut at the end, or a member header where the observations could also end and no member
// follows it.
bool scan_library(int fd, std::int64_t size, std::vector<LibraryMember>& members,
                  std::string& reason);

// Writes to out_fd the library of old_fd (members as scan_library found them) with the member
// of the one-member library fresh_fd in place of the old member of the same name, or after the
// last one. The bytes of every other member are copied as they are. 0, or an errno.
int merge_library(int old_fd, const std::vector<LibraryMember>& members, int fresh_fd,
                  std::int64_t fresh_size, int out_fd);

// Bytes of the copy buffer and of the scanner's read window.
inline constexpr std::size_t kLibraryBuffer = 1 << 20;

}  // namespace zvsxpt
