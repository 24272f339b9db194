#pragma once
// The monitor commands: run-wide settings, file copies and deletions, shell commands, the
// trace file and comments, one protocol line at a time.
#include <string_view>

struct RunState;

// COMDOL: carries out one monitor command. command is the line's columns 1-5 (letters
// already raised by the caller), argument its columns 6-80 (shorter texts count as
// blank-padded), n the argument's length as argument_length() gives it.
// Returns 1 when the line was a monitor command or a comment and has been carried out,
// 0 when it is not a monitor command. Throws rt::ProcessStop for the commands' fatal errors.
int COMDOL(RunState& rs, std::string_view command, std::string_view argument, int n);

// The length of a command's argument (columns 6-80): for an argument that begins with a
// double quote, the position of the closing quote (75 when there is none); otherwise the
// number of characters before the first blank, 75 when there is none or when that is 0.
int argument_length(std::string_view argument);
