#pragma once
// The include stack of the protocol: $INC= and $INC< push an included protocol file on
// units 51 to 59, its end (or a $END inside it) pops it.
#include <string>
#include <string_view>

struct RunState;

// EMPINC: pushes an include. command is the line's columns 1-5 ("$INC=" or "$INC<"),
// name its columns 6-80. unit: in, the unit being read; out, the include's unit.
// status: left unchanged on success (callers preset 0), -1 on failure (message written).
// On success ENTMON.IUCOUR is the include's unit.
void EMPINC(RunState& rs, std::string_view command, std::string_view name, int& unit, int& status);

// DEPINC: closes the current include (ENTMON.IUCOUR) and returns in unit, and in IUCOUR,
// the unit that was being read before it.
void DEPINC(RunState& rs, int& unit);

// The first file that the protocol open on `protocol_unit` (its includes with it) names for a
// step or a command, or as an include, that is the file `target` (compared as the step
// monitor compares a step's files); "" when none is. A trace file is checked against it before
// it is opened, so that it never empties a file the run reads or writes. The protocol is read
// again through its unit, from its start, its own reading left where it is (a protocol on a
// pipe is read through the run's copy of it, never opened again); an include is read when it
// is a regular file.
std::string protocol_file_named(RunState& rs, int protocol_unit, const std::string& target);
