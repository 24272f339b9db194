#pragma once
// State of the parameter-card reader that lasts across calls: the run-wide latches, the
// statement reader's current line, the list-card marks and the card label blocks.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct RunState;

namespace cards {

// A block of 80-character slots, numbered from 1, in which programs build the labels they
// pass to LECCAR and keep the texts it returns. Consecutive slots are contiguous, so slots
// k to k+9 can be handed over as one 800-character text.
class LabelBlock {
 public:
  static constexpr int SLOT_LENGTH = 80;
  static constexpr int SLOTS = 30;

  LabelBlock() : chars_(SLOTS * SLOT_LENGTH, ' ') {}

  // Slots first .. first+count-1 as one text of count*80 characters (empty when out of range).
  std::span<char> text(int first, int count = 1) {
    if (first < 1 || count < 1 || first + count - 1 > SLOTS) return {};
    return std::span<char>(chars_).subspan((first - 1) * SLOT_LENGTH, count * SLOT_LENGTH);
  }
  std::string_view view(int first, int count = 1) const {
    if (first < 1 || count < 1 || first + count - 1 > SLOTS) return {};
    return std::string_view(chars_).substr((first - 1) * SLOT_LENGTH, count * SLOT_LENGTH);
  }
  // Writes value into slot k, cut or blank-padded to 80 characters.
  void set(int k, std::string_view value) {
    std::span<char> s = text(k);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = i < value.size() ? value[i] : ' ';
  }

 private:
  std::string chars_;
};

// Card label blocks of the main routines (slot 1 is the title TITPRG), of the programs'
// reading routines, and one more for a label and text pair.
struct LIBPRG : LabelBlock {
  std::span<char> TITPRG() { return text(1); }
  std::string_view TITPRG() const { return view(1); }
};
struct LIBSUB : LabelBlock {};
struct LIBAUX : LabelBlock {};

// Run-wide latches of the card reader: set when the system starts and never reset.
struct ETACAR {
  bool IMPCAR = true;   // echo the label and every card line read (a NOIM card clears it)
  bool FORLIB = true;   // free card language; false: fixed-column form for the rest of the run
  bool TESCAR = false;  // list the values of every card read (a TEST card sets it)
};

// State of the current card shared with the LISTE reader.
struct CARTAB {
  int unit = 0;  // data unit (11-14) of the current LISTE card, from UNILIS; 0 for none
  int nvar = 0;  // variable count of the external base just read
};

struct CardState {
  ETACAR etacar;
  CARTAB cartab;
  std::array<bool, 4> FLIUNI{};  // per unit 11-14: its last LISTE card was written FLISTE
  bool EXTCAR = false;           // the current LISTE card names an external base
  int list_count = -1;           // integers given by the last positional list; -1 unknown
  // Set by a program around one list card: integers beyond the card's count are counted in
  // list_count and dropped, instead of stopping the run; the program refuses the card.
  bool count_excess = false;
  // Set by a program around its LISTE card when the card gives the variables' weights (a
  // weight count equal to the names expected): so even for a list of one variable, whose
  // weight count of 1 is otherwise that of the programs that take none.
  bool weights_wanted = false;

  // Statement reader: the current 80-column line, the next column to examine (81: none),
  // the terminator of the last piece (';' when it ended its statement, else blank), and
  // whether a "/*" comment is open.
  std::string line = std::string(80, ' ');
  // The same line and the last piece as their user typed them, before the letters were
  // raised: a list word names a column written as the user wrote it (same bytes, same
  // places as line and the piece).
  std::string raw_line = std::string(80, ' ');
  std::string raw_piece;
  int column = 81;
  char terminator = ' ';
  bool comment = false;

  LIBPRG libprg;
  LIBSUB libsub;
  LIBAUX libaux;

  // Called before every program run, a re-run included: each run starts with a clean
  // statement reader, so that nothing left on a card line by an earlier run is met by this
  // one. The latches of ETACAR last for the whole run.
  void start_program() {
    line.assign(80, ' ');
    raw_line.assign(80, ' ');
    raw_piece.clear();
    column = 81;
    terminator = ' ';
    comment = false;
    cartab = CARTAB{};
    EXTCAR = false;
  }
};

}  // namespace cards
