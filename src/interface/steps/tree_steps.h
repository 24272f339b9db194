#pragma once
// What the steps of the programs that read a stored hierarchy share (CLACAH, ZOZEVA,
// HISTPR, SUPCAH, COMPQU): the checks of the tree data set, its conversion into the
// hierarchy file NNN.L1, the second input file, the PARAM values and flags taken from the
// last PARAM statement, the integers of the in-line card file, and the fatal notes of the
// family.
#include <string>
#include <vector>

#include "interface/steps/converters.h"
#include "interface/steps/frame.h"
#include "state/run_state.h"

// The DATACAH= checks, DATA= left selected: no tree data set gives note 34; an empty VARCAH
// list, note 11 unless VERCAH finds _NUM _P _A _B _D in place. Notes at the level of `note`.
void tree_dataset_checks(RunState& rs, int& note);

// The hierarchy NNN.L1 on the first step data unit (formatted), its line "$F11=NNN.L1 ", and
// CVPCAH over the VARCAH list; returns the number of nodes, and the records of the elements
// that follow them into *left when given. A conversion error stops.
// With ids, the records of its elements carry their identifiers (CVPCAH).
int convert_tree(RunState& rs, TreeElements* left = nullptr, bool ids = false);

// Opens input k (directory + NNN.Lk) on the k-th step data unit: a formatted file, or a
// binary table through OUVDIR. Returns the unit.
int open_step_input(RunState& rs, int k, bool binary);
// The step-file line of input k with its trailing blank: "$F1k=NNN.Lk ".
void tree_input_line(RunState& rs, int k);

// The value of numeric option `option` (1 to 20) of the PARAM statements: each PARAM slot in
// turn, set to the default first, so the last PARAM statement decides.
int last_param(const RunState& rs, int option, int def);
// Flag option `option` of the last PARAM statement (0 without one).
int last_param_flag(const RunState& rs, int option);

// " NOTE: LE PARAMETRE <name> EST OBLIGATOIRE" and the stop.
[[noreturn]] void obligatory_parameter(RunState& rs, const std::string& name);
// The two lines of a tree of R records that does not match n elements, the line of the rows
// it needs (tree_need_line), and the stop.
[[noreturn]] void tree_mismatch(RunState& rs, int R, int n, const TreeElements* left = nullptr);
// Whether a table of n rows cannot go with the tree of R nodes whose element records are
// left: one row per element; for a tree that left rows out, the rows up to its last
// element's, and no row after it. Never when every element's record names it: the program
// then pairs the rows by their identifiers, and names the row at fault. Every step that
// hands a program a tree and a table decides by it.
bool table_unfit_for_tree(const TreeElements& left, int R, int n);
// The note of a step whose table carries no identifier of the user's (no IDEN list, or
// IDRANG) handed with a tree that names its elements: the rows go to the elements by their
// places, which nothing checks. Every step that hands a program a tree and a table says it.
void place_pairing_note(RunState& rs, const TreeElements& left);
// A table of n rows handed with the tree of R nodes: the place pairing said, the stop of a
// table unfit for the tree (tree_mismatch), and the rows the program is told to read, R + 1.
// With no_rows_past, rows past the tree's last element are refused too, named or not.
int rows_for_tree(RunState& rs, const TreeElements& left, int R, int n, bool no_rows_past = false);
// The line of the count of rows the table of a tree of R nodes must hold: one per element,
// or, for a tree that left rows out, up to its last element's; for a table of n rows that
// goes on past the last element's, the first row the tree does not have.
void tree_need_line(RunState& rs, const TreeElements& left, int R, int n = 0);
// n integers of the step's PARMCARD lines; a missing, short or malformed file gives
// " NOTE: ERREUR DANS LES PARMCARDS" and the stop.
std::vector<int> parmcard_values(RunState& rs, int n);
// The names region holds n four-character names, else the note and the stop.
void check_name_room(RunState& rs, const NameView& names, int n);
