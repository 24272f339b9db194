#pragma once
// Numbered units 0-99 with the record behaviours of the original platform:
// formatted sequential text files, unformatted sequential files of whole records,
// direct-access files of fixed-length records, the console (6) and the keyboard (5).
//
// Every call returns an I/O status: 0 done, IOSTAT_END at end of file, a positive error
// number otherwise (errno where the host gave one).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

constexpr int IOSTAT_END = -1;
constexpr int IOSTAT_NOT_OPEN = 1001;      // unit not connected
constexpr int IOSTAT_BAD_UNIT = 1002;      // unit number outside 0-99
constexpr int IOSTAT_NOT_FOUND = 1003;     // status old and no such file
constexpr int IOSTAT_EXISTS = 1004;        // status new and the file exists
constexpr int IOSTAT_WRONG_KIND = 1005;    // e.g. a formatted read on a direct-access unit
constexpr int IOSTAT_BAD_RECORD = 1006;    // record number < 1, or a short direct record
constexpr int IOSTAT_FORMAT = 1007;        // a value that the format cannot read
constexpr int IOSTAT_READ_ONLY = 1008;     // write on a unit opened with action read
constexpr int IOSTAT_ALREADY_OPEN = 1009;  // the file is connected to another unit
constexpr int IOSTAT_LONG_RECORD = 1010;   // a text line longer than any record can be

// No card or table line comes near this: a file without line ends (a device that never
// ends, a sparse file) is refused instead of read into memory.
constexpr std::size_t MAX_TEXT_RECORD = std::size_t{16} << 20;

constexpr int CONSOLE_UNIT = 6;
constexpr int KEYBOARD_UNIT = 5;

enum class Status { Old, New, Unknown, Scratch, Replace };
enum class Action { Read, Write, ReadWrite };
enum class Form {
  Formatted,    // sequential text records (lines)
  Unformatted,  // sequential binary records, boundaries kept
  Direct,       // fixed-length binary records addressed by number from 1
};

struct OpenSpec {
  std::string file;  // host file name (ignored for Scratch when empty)
  Status status = Status::Unknown;
  Action action = Action::ReadWrite;
  Form form = Form::Formatted;
  int recl = 0;  // bytes per record, Form::Direct only
  // Written under a temporary name (begin_replacement, runtime/replace.h) for the file the
  // name reaches (a link is followed); the file takes the new content only when settle()
  // finds the write complete. Holds for a regular file or a name not yet taken; a device or
  // a pipe is written in place, and a file that this user may not write is opened as an
  // existing file that may only be read. When the new content cannot be made or filled,
  // the open fails with the host's error and the file stays as it was.
  bool staged = false;
  // A listing: a page for the eye, whose fields may show asterisks for a value that does not
  // fit. Any other formatted file is read back, and holds every value whole.
  bool listing = false;
};

// Text of a short human-readable description of an I/O status.
std::string iostat_text(int iostat);

// What a reader tells of a line of `file` longer than any record (IOSTAT_LONG_RECORD): the
// line, counted from 1, and the file, in the listings' words.
std::string long_line_text(const std::string& file, long long line);

// Standard input, output and error that the process was started without (`>&-`) are opened
// on /dev/null, so that no file the run opens takes their numbers; a closed standard output
// is a console that takes nothing, as one whose reader has gone. Called once, before any
// file is opened.
void reserve_standard_descriptors();

// Host file-name resolution: the name as written when it exists, else a case-insensitive
// match in its directory (the original platform ignores case). Returns the name as written
// when nothing matches.
std::string resolve_existing(const std::string& file);
bool file_exists(const std::string& file);
// The file a name reaches once its links are followed, whether that file exists or not.
std::string reached_file(const std::string& file);

// What a test sees of the copying of a pipe (UnitTable::watch_pipes): a reader that looks at
// the copy (its thread, and the byte it wants), a piece copied and the writer's end read (the
// copying thread, and the bytes the copy holds).
enum class PipeStep { Read, Copied, Ended };
using PipeWatch = std::function<void(PipeStep step, long long bytes)>;

class UnitTable {
 public:
  // Console and keyboard default to std::cout and std::cin; tests may hand in others.
  UnitTable();
  UnitTable(std::ostream& console, std::istream& keyboard);
  ~UnitTable();
  UnitTable(const UnitTable&) = delete;
  UnitTable& operator=(const UnitTable&) = delete;

  // Status old and unknown find an existing file through resolve_existing; old fails with
  // IOSTAT_NOT_FOUND when there is none, new with IOSTAT_EXISTS when there is one; replace
  // and scratch empty the file; scratch deletes it at close, and with an empty name makes
  // a temporary file that never shows in a directory. A file already connected to another
  // unit gives IOSTAT_ALREADY_OPEN. A unit already connected is closed (kept) first.
  // Read-write on an existing file that may only be read opens it for reading: the
  // writes then give IOSTAT_READ_ONLY.
  int open(int unit, const OpenSpec& spec);
  // Closing an unconnected unit does nothing; closing 5 or 6 brings the keyboard or the
  // console back when a file had taken its place. The status is the first write error met
  // on the unit since its open, else that of the last flush and of the close itself.
  int close(int unit, bool delete_file = false);
  // Closes a work file and removes it only when this table created it and the name still
  // holds that regular file: never a file that existed before the run, a device or a link.
  int discard(int unit);
  // Ends the staged outputs closed since the last settle: with complete, each one whose
  // writes all reached it is put in place (put_in_place, runtime/replace.h: owner, group,
  // other hard links, ACL and extended attributes kept, never a set-id bit); otherwise (or
  // when a write was lost) its old content stays, and a name that held nothing before gets
  // an empty file, so that a later step still opens it. No temporary file is left, and a
  // stop signal waits until this is over, then names the outputs already put in place. An
  // in-place copy waiting for another run's lock on the file says so on the console.
  // Returns the first host error met (failed: the name the run gave that file), 0 else;
  // that file then keeps its old content whole, unless the disk failed in the middle of an
  // in-place copy. notes receives what a replaced file could not be given (an ACL, an
  // extended attribute). Without leave_empty (a step that starts again and makes its outputs
  // anew) a name that held nothing before is left free.
  int settle(bool complete, std::string* failed = nullptr,
             std::vector<std::string>* notes = nullptr, bool leave_empty = true);
  void close_all();  // every unit but 5 and 6, in increasing order, kept
  void flush_all();  // every unit's pending output, the console included (before a shell)
  // The listings, the trace, the run log and the console: every line written has reached
  // its file (at a step's end). Between, they reach it in blocks, and a stop signal writes
  // what they hold.
  void flush_listings();
  int rewind(int unit);
  // Reads the unit's file again from its start in another form (a text read by bytes), with
  // no second open: an input is opened once, whatever reads it.
  int reform(int unit, Form form, int recl = 0);
  // Where the copies of the inputs read in order (pipes, terminals, devices) go: the run's
  // work folder, as the function gives it when the first copy is made ("" or none: $TMPDIR).
  // Such an input is opened once in a step: its copy is read by every later reading, a
  // rewind or a reading again included, and by a later open of the same input, until
  // release_copies.
  void set_work_folder(std::function<std::string()> folder);
  // Drops the copies that no open unit reads any more (a step is over): a later step that
  // names the same pipe or terminal opens it again and reads what comes now, never the data
  // an earlier step was given. The copies of inputs still open (the protocol) stay. With
  // pipes_to_end (a step that ended normally), a pipe whose end was not read is first read
  // on to that end, within a bound: what its writer still sends is the step's, dropped,
  // never the next one's; a writer that does not close within the bound is cut off, and
  // that is said.
  void release_copies(bool pipes_to_end = false);
  // Where a wait for a pipe's writer and a writer cut off are said (one line each, without
  // its end of line); by default (and with nullptr) the console. The wait for a writer is said from a thread
  // of its own while the step waits in the open.
  void set_pipe_notice(std::function<void(const std::string&)> say);
  // For the tests of the readers of a pipe: every step of the copying of a pipe by its thread,
  // and every look of a reader at the copy, is told to watch on the thread that made it, and
  // may hold it there (a reader held while the writer and the copying go on, so that the
  // copy runs ahead of the reader). A reader waiting for the copying tells it again and
  // again, rather than sleeping, until the copy holds what it wants or the end is read. Set
  // before the pipes are opened; an empty function ends it.
  void watch_pipes(PipeWatch watch);
  bool opened(int unit) const;
  // The console, or a file opened as a listing; false for an unconnected unit.
  bool listing(int unit) const;
  // Records read or written on a sequential unit since its open or its last rewind.
  long long records_done(int unit) const;
  std::string name(int unit) const;            // "" when not connected
  int unit_of(const std::string& file) const;  // -1 when the file is not connected

  // Formatted sequential: one record is one line without its end of line.
  // A line read loses a trailing CR. The keyboard answers an empty line at end of input
  // only through read_line's status: IOSTAT_END, the caller decides.
  // A sequential write after reads, a rewind or a backspace ends the file after the record
  // it writes. Reading on after the end of the file gives IOSTAT_END again; a backspace
  // after the end leaves the position after the last record.
  int read_line(int unit, std::string& record);
  // The line (from 1) that the last read_line took when the file ended inside it, without its
  // line end, and it holds more than blanks; 0 otherwise. It stays so at the end of the file:
  // a reader asked for a row past it learns that its writer may have stopped inside it.
  long long cut_line(int unit) const;
  int write_line(int unit, std::string_view record);
  // Writes count records at once: text holds them one after another, each ended by '\n'.
  int write_lines(int unit, std::string_view text, long long count);
  int backspace(int unit);  // back one record (formatted and unformatted sequential)
  // Where the next record of a formatted sequential unit being read from a file that can be
  // read again (not a pipe, nor a device) begins: false for any other unit, or after the end
  // of the file. read_again(unit, at) reads on from that record, the records after it as if
  // they had not been read.
  struct Place {
    long long offset = 0, records = 0;
  };
  bool place(int unit, Place& at) const;
  int read_again(int unit, const Place& at);
  int flush(int unit);
  // Sends the unit's pending output and returns the first write, flush or truncation error
  // met on it since it was opened (0 when every write reached the file). Callers that let
  // a write's status go can ask here; close() returns that error too.
  int written(int unit);

  // The first output lost since clear_losses(): an open for writing that failed, or a unit
  // closed or checked with a write that did not reach its file, whoever opened it. Returns
  // its status (0: none) and gives its file's name.
  int first_loss(std::string& file) const;
  void clear_losses();

  // Unformatted sequential: whole records of bytes, boundaries kept.
  int write_record(int unit, std::span<const std::byte> bytes);
  int read_record(int unit, std::vector<std::byte>& bytes);
  int skip_record(int unit);  // passes over one record without reading it in

  // Direct access: record numbers from 1; a read beyond the end gives IOSTAT_END, a read
  // of a record that the file holds only in part IOSTAT_BAD_RECORD. A transfer may be
  // shorter than the record length; a short write leaves the rest of the record zero.
  // Rewind is allowed and does nothing.
  int read_direct(int unit, long rec, std::span<std::byte> bytes);
  int write_direct(int unit, long rec, std::span<const std::byte> bytes);
  long direct_records(int unit) const;  // records in the file, -1 when not direct
  // The size of the unit's file as the system has it now, grown or not since it was
  // opened; -1 for a unit that is no file or a file read as it comes.
  long long size_now(int unit) const;
  // Reads up to bytes.size() bytes of a direct-access unit's file from byte offset `at`
  // (from 0), whatever its record length; got is the count delivered, short at the end.
  // With Wait::Some, an input read as it comes (a pipe) gives what its copy holds once it
  // holds the first byte asked for, without waiting for the rest: a short count is then no
  // end of the file (only 0 is). A regular file gives every byte it has.
  enum class Wait { All, Some };
  int read_direct_bytes(int unit, long long at, std::span<std::byte> bytes, std::size_t& got,
                        Wait wait = Wait::All);
  // The same on a unit of any form whose file can be read again (a regular file, or an
  // input read through its copy), its position unchanged: to read a file once more, as a
  // whole, while its unit reads it in order.
  int read_bytes(int unit, long long at, std::span<std::byte> bytes, std::size_t& got,
                 Wait wait = Wait::All);

 private:
  int open_unit(int unit, const OpenSpec& spec);  // open() without the loss record
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
