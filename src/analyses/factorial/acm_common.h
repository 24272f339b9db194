#pragma once
// What the two multiple correspondence analyses share: their cards, the categories found
// in the data, the reading passes over the data and the disjunctive coding. ACMULT's main
// routine runs both programs; ACMSPE differs in its reading of the data, its matrix
// routine and the files it adds.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/frame.h"
#include "listing/listing_util.h"
#include "runtime/pages.h"
#include "state/program.h"

struct RunState;

namespace acm {

// The two programs, which read the same cards, and the code of both on every card.
constexpr cards::Programs PROGRAMS = "ACMULT ACMSPE";
constexpr int PROGRAM_CODE = PROGRAMS.code();

// Values of the PARAM and OPTIONS cards (0 when not given).
struct Settings {
  int NI = 0;     // individuals; the last NI2 are supplementary; becomes the rows read
  int NQ = 0;     // questions
  int NF = 0;     // factors wanted, -1 for the flat counts only; lowered after the data
  int NI2 = 0;    // supplementary individuals
  int NQ2 = 0;    // supplementary questions, marked 0 on the ORGAN card
  int LECIJ = 0;  // data input: 0 or 1 text file, 2 after the cards, 3 binary table
  int STFI = 0;   // FACT output of the individuals: 0 none, 1 active, 2 supplementary, 3 both
  int STFJ = 0;   // FACT output of the categories, likewise
  int NI1 = 0;    // active individuals, NI - NI2
  int NI_announced = 0;     // NI as the PARAM card gives it
  bool short_said = false;  // a table shorter than announced was said (once, whatever the passes)

  int NJMAX = 0;   // room for the categories of all questions (0: 300)
  int MODMAX = 0;  // room for the categories of one question (0: 20)
  int EFFMIN = 0;  // a category counted at most EFFMIN times is supplementary
  int MODSUP = 0;  // number of MODSUP cards
  int IOUT = 0;    // print the rows of the disjunctive table
  int IMPVP = 0;   // print level of the eigen-solver
  int IMPFI = 0;   // table of the individuals: 0 none, 1 active, 2 supplementary, other both
  int IMPFJ = 0;   // table of the categories, likewise
  int NGR = 0;     // plot requests, at most 8
};

// What CARACM reads.
struct Cards {
  std::vector<int> ORGAN;           // per question: 0 supplementary, else active
  std::vector<int> MSQ, MSM;        // supplementary categories: question number and code
  std::vector<std::string> QNAMES;  // question names, 4 characters
  program::PlotRequests REQ{};      // the 8 plot requests
};

// One category met in the data, in order of first appearance.
struct Found {
  int q = 0;       // question, from 0
  int code = 0;    // category code
  int count = 0;   // individuals read that have it
  int active = 0;  // active individuals that have it (ACMSPE only)
};

// The categories found, per question in question order (sorted by code), and their names
// in analysis order (the active ones first).
struct Categories {
  int NJ = 0, NJ1 = 0, NJ2 = 0;
  std::vector<int> NCATQ, OFFQ;       // per question: its categories, those before it
  std::vector<int> CODES, COUNTS;     // question order
  std::vector<int> ACTIVE;            // counts over the active individuals (ACMSPE)
  std::vector<int> FLAGS;             // question order: 1 active, 0 supplementary
  std::vector<std::string> CATNAMES;  // question order
  std::vector<std::string> NAMES2;    // analysis order
};

// Where the rows of the data come from, pass after pass. The card input cannot be read
// again from its first row, so when the rows follow the cards the first pass keeps every
// row on scratch 2 and the later passes read them back from there.
struct RowSource {
  bool card_input = false;  // the rows follow the cards
  bool replay = false;      // scratch 2 holds every row: read them from it
};

// The matrix of the analysis and what it is built from.
struct Matrix {
  std::vector<int> order;     // analysis position -> question-order position
  std::vector<double> c;      // column sums over the active individuals, analysis order
  rt::LargeVector<double> S;  // NJ1 x NJ1 by columns, lower triangle
  double AKT = 0.0;           // (NQ - NQ2) x NI1
  double VAR = 0.0;           // trace of S (ACMSPE)
};

// CARACM: the ORGAN, MODSUP, GRAPHE and LISTE cards. NGR is lowered to 8; NEEDPL receives
// the words of the plot tables; fmt is the first run-time format. Returns 0, or 1 after a
// card error or a count of supplementary questions that does not match NQ2. A plot request
// for a factor above NF stops the process.
int CARACM(program::Frame& f, int NQ, int NQ2, int MODSUP, int& NGR, long long& NEEDPL,
           std::span<char> fmt, Cards& cards, int NF, int NI, int NJMAX);

// LECACM: one pass over the data: the categories, their flat counts, scratch 2. Returns 0
// (go on), 1 (NJMAX or MODMAX was raised: check the memory and call again) or 2 (error end).
int LECACM(program::Frame& f, Settings& s, const Cards& cards, Categories& cat, RowSource& src);
// LECSPE: ACMSPE's pass: rarity judged on the active individuals, NJMAX raised one by one.
int LECSPE(program::Frame& f, Settings& s, const Cards& cards, Categories& cat, RowSource& src);

// BURACM: the disjunctive coding of every individual to scratch 1, the column sums, AKT and
// the matrix to diagonalise, and the print of the disjunctive table.
void BURACM(program::Frame& f, const Settings& s, const Cards& cards, const Categories& cat,
            Matrix& m);
// MATSPE: ACMSPE's matrix (no print), its trace, and the follow-up job for ANCORR.
void MATSPE(program::Frame& f, const Settings& s, const Cards& cards, const Categories& cat,
            Matrix& m);

// ---- Shared by the two reading routines ------------------------------------------------

// The line that follows the message of a room raised for the categories.
constexpr std::string_view RESUMES = " L'EXECUTION REPREND AVEC CETTE VALEUR";

// The category of a value: the nearest integer.
int category_code(double x);
// A category's 4-character name from its question's name and its code; a code too wide for
// the name is named by its rank (from 1) among its question's categories.
std::string category_name(std::string_view question, int code, int rank);

// Reads one row: identifier and NQ values. false at the end of the data.
bool next_row(program::Frame& f, const RowSource& src, std::string& ident, std::span<double> x);
// Keeps a row on scratch 2 (nothing when the rows are read back from it).
void keep_row(program::Frame& f, const RowSource& src, const std::string& ident,
              std::span<const double> x);
// Prepares the next pass: the data unit rewound, or the rows read back from scratch 2.
void restart_data(program::Frame& f, RowSource& src);

// The categories of one pass over the data, in order of first appearance.
struct Discovery {
  std::vector<Found> found;  // at most NJMAX entries
  long long NJ = 0;          // categories met; beyond NJMAX when the room was full
  int rows = 0;              // rows read
  bool full = false;         // some category found no room
};
// The category discovery of LECACM and LECSPE: reads the rows of one pass (at most NI),
// finds their categories, counts them over all rows and over the active ones, and keeps
// each row on scratch 2. Once NJMAX categories are found, a category with no room sets
// full; stop_when_full ends the pass there (the rows that follow the cards are still all
// kept, for the next pass to read back), otherwise every value without room counts one more
// in NJ, so that NJ shows the room needed.
Discovery discover_categories(program::Frame& f, const Settings& s, RowSource& src,
                              bool stop_when_full);

// The row-count checks of the frame on the rows of a pass: s.NI is the rows read; false
// after the message when the step cannot go on.
bool rows_checked(program::Frame& f, Settings& s, int rows);
// Places the found categories per question (OFFQ, NCATQ, CODES and counts in question
// order). Returns the largest number of categories of one question.
int place_categories(const std::vector<Found>& found, int NQ, Categories& cat);
// Sorts each question's categories by code, sets FLAGS (rare: the count compared with
// EFFMIN, over all individuals or over the active ones; a category of no active individual
// is supplementary in both), NJ1 and NJ2.
void sort_and_flag(const Settings& s, const Cards& cards, bool rare_on_active, Categories& cat);
// CATNAMES and NAMES2.
void name_categories(const Cards& cards, int NQ, Categories& cat);
// Says which code each category named by its rank stands for.
void print_rank_names(program::Frame& f, const Cards& cards, int NQ, const Categories& cat);

// The disjunctive coding shared by BURACM and MATSPE: scratch 2 to scratch 1, the column
// sums, the accumulated matrix, AKT = (NQ - NQ2) x NI1, and the matrix S of the analysis.
// Returns the total of the active individuals' active categories (AKT before it is set).
double build_matrix(program::Frame& f, const Settings& s, const Categories& cat, Matrix& m);

// The Fw.d edit: right-aligned in w columns, w asterisks when the value does not fit.
using listing::put_f;

// ACMSPE: the eigenvalues and their sum to VP.DAT.
void write_eigenvalues(program::Frame& f, std::span<const double> VAL);

// The main routine of both programs.
struct Variant {
  std::vector<std::string_view> banner;  // lines after the program header
  bool specific = false;                 // ACMSPE
};
void run_program(RunState& rs, int& MEMOIR, int& status, const Variant& v);

}  // namespace acm
