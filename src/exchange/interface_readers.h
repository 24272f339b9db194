#pragma once
// The bases of the statistics-system interface: the dictionary readers that COMP calls when
// DATA= or DATACAH= names a data set, one per LIBNAME engine, and the byte readers that they
// and the record reader share. The slots' state (paths, positions, the open slot DSNOUV) is
// BASINT in the run state (state/interface_bases.h). Every failure stops the process through
// ARRMES.
#include <string>

struct RunState;

// Dictionary readers of data-set slot `slot` (1 or 2): each loads the slot's variables into
// the dictionary from EXTDIC.BASDIC[slot - 1] on, sets EXTDIC.NVADIC[slot - 1], and records
// in BASINT what the record reader needs. COMP sets the slot's engine and base first.
void DXPORTAS(RunState& rs, int slot);  // transport library ("SASV5XPT"); leaves the file
                                        // open on the first observation, DSNOUV = slot
void DEXCELAS(RunState& rs, int slot);  // spreadsheet text ("ZEVANXCL"); file closed
void DSPADAS(RunState& rs, int slot);   // SPAD tagged-text base ("SPADV3"); file closed
void DPC603AS(RunState& rs, int slot);  // SAS 6.03 data set ("PCV603"); file closed, DSNOUV = 0

// The base file of a slot, on BASINT::base_unit(slot), read by byte position.
// open_base: opens path (trailing blanks dropped) as an existing file, position 0; returns
// the I/O status. A file that the other slot holds open is taken from it (DSNOUV becomes -1
// when it named that slot).
int open_base(RunState& rs, int slot, const std::string& path);
void close_base(RunState& rs, int slot);
// The byte after the slot's position: 0 and the position advanced, IOSTAT_END past the end
// of the file, or an error status (the position is left).
int next_base_byte(RunState& rs, int slot, unsigned char& c);

// LIXPAS: the next n bytes of the transport file of `slot`, read by whole 80-byte records; n
// becomes the number delivered (short at the end of the file). With flag above 0, a newly
// fetched record beginning with "HEADER" (the next member) delivers n = 0.
void LIXPAS(RunState& rs, int slot, int& n, unsigned char* buf, int flag);

// LIRSAS, unit 99: n = 0 opens the file named by the len (64) characters of buf; n > 0
// reads the next n bytes into buf, n = 0 when they could not all be read (the status is
// reported once; later reads deliver nothing); n < 0 closes.
void LIRSAS(RunState& rs, int& n, unsigned char* buf, int len);

// The scanners of SPAD text bases, at the slot's byte position. A failed read stops.
// LIRMOT: the next word (64 characters, blank-filled); id only names the call site.
void LIRMOT(RunState& rs, int slot, int id, std::string& word);
// LIRENT: the digits up to the next "," or ")" as an unsigned integer.
void LIRENT(RunState& rs, int slot, int& n);
// LIRSEP: skips to c ("(", ")" or ","); 0 when found, 1 when a ")" came first for "(" or
// ",". Looking for ")" skips nested groups.
int LIRSEP(RunState& rs, int slot, char c);
