#pragma once
// What the stepwise discriminant programs share: the opening lines, the sample input
// switches and units, the checks of the group sizes, the memory need, the reading of the
// LISTE card and of the base, test and anonymous samples onto the scratch file, and the
// ends. Each program calls these with its own cards, formulas and listings.
//
// The card, scratch-record and ending helpers of the factorial frame serve here as they
// stand: a program run's context is a program::Frame (card input, listing, scratch unit
// TRAV 1 in row_scratch).
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/frame.h"
#include "listing/listing_util.h"

namespace discriminant {

using program::Next;

// The three samples, in the order they follow each other on the scratch file.
enum Sample { BASE = 0, TEST = 1, ANONYMOUS = 2 };

// Sizes and input switches of the samples, as the PARAM card gives them and as reading
// lowers them.
struct Samples {
  std::array<int, 3> size{};     // NIB, NIT, NIA
  std::array<int, 3> switch_{};  // LECIB, LECIT, LECIA: 1 text file, 2 card input, 3 binary
  std::array<int, 3> unit{};     // unit words; 0: read on from the base sample's unit
  std::vector<int> base_groups;  // sizes of the base groups, in the order of the rows
  std::vector<int> test_groups;  // sizes of the test groups
};

// The first lines of the listing: " Z E V A N - 89 -", an empty line, the program's line,
// an empty line.
void banner(const program::Frame& f, std::string_view analysis);

// DEBPRG and the banner.
void start_program(program::Frame& f, std::string_view analysis);

// The TITRE card (ordinal 1), its text into the title of the run (TITPRG).
Next read_title(program::Frame& f);

// Refuses a negative test or anonymous count with a message.
Next check_sample_counts(const program::Frame& f, const Samples& s);

// How a program takes the input switches of its samples.
struct SwitchRules {
  bool empty_unread = true;  // an empty test or anonymous sample takes -1 and opens nothing
  bool strict = false;       // a test or anonymous code other than -1, 1, 2, 3 is refused
};

// The input switches and units of the three samples: 0 becomes 1; an empty test or
// anonymous sample takes -1 (no unit) unless the rules open its file from the switch alone.
// Code 1 opens LECT, 3 opens LBIN with the sample's ordinal, 2 takes the card input. A test
// or anonymous code -1 (or, unless the rules are strict, any other) reads on from the base
// unit; a base code other than 1, 2 or 3 leaves no unit to read and is refused.
Next open_sample_units(program::Frame& f, Samples& s, int& status, const SwitchRules& rules = {});

// A list of group sizes whose sum must be total: the message (after an empty line when
// blank_first) when it is not, and a clear one for a group of no individual or fewer (of
// fewer than none when allow_empty).
Next check_group_sizes(const program::Frame& f, std::span<const int> sizes, int total,
                       std::string_view sum_message, bool blank_first = true,
                       bool allow_empty = false);

// The GRBASE card (ordinal base_card) and, when there is a test sample, the GRTEST card
// (ordinal test_card): two group sizes each, checked against NIB and NIT. A test group may be
// empty; a base group only when empty_base_group.
Next read_groups(program::Frame& f, Samples& s, int base_card, int test_card,
                 bool empty_base_group = false);

// The GROUPES card (ordinal card): ng group names into names, then "TOT." after them.
Next read_group_names(program::Frame& f, int card, int ng, std::vector<std::string>& names);

// The GRAPHE card (ordinal card) with count requests (lowered to 8) into req, the others
// empty. A request for a factor beyond last stops the whole process after the lines of the
// program's tag and "ERREUR: ci dessus graphe demande facteur > " and bound.
Next read_plot_card(program::Frame& f, int card, int& count, int last, std::string_view tag,
                    std::string_view bound, program::PlotRequests& req);

// The options that the programs on several groups share, and where each goes.
struct GroupOptions {
  int& LTEST;
  int& LANON;
  int& IOUT;
  int& IMPFI;
  int& NGR;
};

// The OPTIONS card of the programs on several groups (card ordinal card), read as the program
// Reader: its shared options into theirs, every value (the program's own last option among
// them) left in o.
template <cards::Programs Reader, const program::CardLabel& Label>
Next read_group_options(program::Frame& f, int card, const GroupOptions& to,
                        cards::Keywords<Label>& o) {
  if (program::read_keywords<Reader>(f, "16I5", card, o) != 0) return Next::Error;
  to.LTEST = o.template get<"LTEST">();
  to.LANON = o.template get<"LANON">();
  to.IOUT = o.template get<"IOUT">();
  to.IMPFI = o.template get<"IMPFI">();
  to.NGR = o.template get<"NGR">();
  return Next::Go;
}

// The refusal of more than eight groups.
Next refuse_group_count(const program::Frame& f, int ng);

// The run-time formats of the test and anonymous samples: copies of the base sample's,
// replaced by the test LISTE card (ordinal test_card) when ltest is not 0 and by the
// anonymous one (ordinal anon_card) when lanon is not 0. Their names are not kept.
Next read_sample_formats(program::Frame& f, int ltest, int lanon, int test_card, int anon_card);

// The scratch file TRAV 1. Return at once when it cannot be opened.
Next open_scratch(program::Frame& f, int& status);

// The LISTE card (ordinal card): nj names into names, the row format into the first FMTLEC
// text.
Next read_liste(program::Frame& f, program::CardLabel label, int card, int nj,
                std::vector<std::string>& names);

// What a program changes in the reading of its samples.
struct SampleReading {
  std::array<std::span<char>, 3> formats{};       // row format per sample; empty: the LISTE format
  std::string_view test_word = "ELEMENTS-TESTS";  // the test sample in the " ON A LU" message
  bool anonymous_may_be_short = true;             // a short anonymous sample is kept
  bool rewind = true;  // false: the file is left at its end, for records to follow
  // Called for each row read (sample, its rank from 0, values); head receives the reals
  // written before the values on the scratch record.
  std::function<void(int sample, int row, std::span<const double> x, std::vector<double>& head)>
      on_row;
  // When given, receives each variable's largest magnitude over the base and test rows.
  std::vector<double>* largest = nullptr;
  // The values are masses (counts), summed by row, group and variable and multiplied two by
  // two: a row whose total, or a base sample whose grand total, reaches the square root of
  // the largest double ends the program naming the row, with the advice to rescale.
  bool masses = false;
};

// Reads the three samples onto the scratch file with the LISTE row format: each record the
// identifier and the nj values. Sizes come back lowered to the rows read. A sample of no
// row, or a base or test sample shorter than announced (its groups would no longer match
// its rows), ends the program with the " ON A LU" message; a short anonymous sample is
// kept unless how says otherwise. The scratch file is rewound unless how says otherwise.
Next read_samples(program::Frame& f, Samples& s, int nj, const SampleReading& how = {});

// The values of a table that a listing shows: their lowest and highest, and the least
// magnitude of those that are not 0.
struct ValueRange {
  double lowest = 0.0, highest = 0.0, least = HUGE_VAL;
  void add(double v);
};
// The power of ten a listing multiplies the values of a table by: 0 while a value other than
// 0 shows in Fw.d, else the power that brings the largest magnitude to two digits before
// the point (values in far units would all show as asterisks, or as zeros).
int listing_power(const ValueRange& r, int w, int d);
// The line that says so, " (what PAR 10 ** power )" and an empty line; nothing
// for a power of 0.
void scale_line(const program::Frame& f, int power, std::string_view what);

// The stepwise analyses square and invert their variables' spreads as they are: a variable
// whose squares, summed over the base sample's rows, may leave the reals, or whose largest
// magnitude (from read_samples) has a subnormal square, ends the program with the order of
// its values and the advice to rescale, before any statistic under- or overflows. Variables
// of zeros pass (their null deviation is said later).
Next check_variable_units(const program::Frame& f, const std::vector<double>& largest,
                          const std::vector<std::string>& names, int rows);

// How a program lists its samples: blocks of columns, each a pass over the scratch file;
// under the names and between the groups a line of the mark and a rule of the character.
struct SampleListing {
  int block_wide, block_narrow;     // columns per block; narrow at printer width 80
  char mark;                        // frame character after the identifiers
  char bar;                         // character of the rules
  int name_before, name_after;      // blanks around each name in the names line
  int value_width, value_decimals;  // Fw.d of the values (w = name_before + 4 + name_after)
  bool blank_after_title;           // an empty line after each sample's title rule
  int blank_lines_before;           // empty lines before the test and anonymous titles
};

// Lists the base (by group), test (by group) and anonymous samples from the scratch file
// whose records are the identifier and the nj values, in blocks of columns.
void list_samples(program::Frame& f, program::ScratchFile& file, const Samples& s,
                  const std::vector<std::string>& names, int nj, const SampleListing& layout);

// How the several-group programs list their samples: bands of columns, each a pass over the
// scratch file; the frame character in column 12, each group under a rule of the bar
// character and a line " GR. : " with its name.
struct GroupSampleListing {
  int block_wide, block_narrow;     // columns per band; narrow at printer width 80
  char mark, bar;                   // frame character, character of the rules
  int name_before, name_between;    // blanks before each name, and between two names
  int value_width, value_decimals;  // Fw.d of the values
  int heads;                        // reals before the values on each scratch record
};

// Lists the base and test samples group by group (groups: their names) and the anonymous
// sample from the scratch file, in bands of columns; each band ends with four empty lines.
void list_group_samples(program::Frame& f, program::ScratchFile& file, const Samples& s,
                        const std::vector<std::string>& names,
                        const std::vector<std::string>& groups, int nj,
                        const GroupSampleListing& layout);

// The plot label of the row-th individual (from 0) of a sample whose groups have these
// sizes: the sample's mark, the number of its group and two blanks ("B3  ").
std::string member_label(char mark, const std::vector<int>& sizes, int row);

// Scratch helpers that stop the process on an I/O failure.
void read_record(program::Frame& f, program::ScratchFile& file, std::string& ident,
                 std::span<double> x);
void skip_records(program::Frame& f, program::ScratchFile& file, int count);
void rewind(program::Frame& f, program::ScratchFile& file);

// The Fw.d edit, appended to out (w asterisks when the value does not fit).
using listing::put_f;
// The Aw edit of a 4-character name in w >= 4 columns: right-aligned.
void put_name(std::string& out, std::string_view name, int w);
// n empty lines.
void blank_lines(const program::Frame& f, int n);

}  // namespace discriminant
