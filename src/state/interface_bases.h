#pragma once
// The data sets that a procedure step reads: data-set slot 1 (DATA=) and slot 2 (DATACAH=).
// The dictionary reader of the slot's engine (DXPORTAS, DEXCELAS, DSPADAS, DPC603AS) leaves
// here what the record reader UNIV needs to find the observations again; the slot's variables
// themselves are in the external-base dictionary (EXTDIC.BASDIC/NVADIC index slot - 1, and
// DICEXT).
//
// Each slot reads its base file on a unit of its own, base_unit(slot): 91 for slot 1, 92 for
// slot 2, each with its own byte position, so that opening one slot's base never ends the
// file that the other slot left open. SAS 6.03 data sets are read on unit 99 (LIRSAS), one
// file at a time.
//
// DSNOUV is the slot whose base file is open and positioned for the record reader: -1 when
// none is, 0 after a 6.03 dictionary (which names no slot). The transport dictionary reader
// sets it to its slot, leaving the file on the first observation; UNIV reopens the current
// slot's file (from its start, or from the recorded transport records) whenever DSNOUV
// differs from the slot it reads, then sets DSNOUV to that slot; it sets -1 at the end of a
// spreadsheet base.
#include <array>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "runtime/unicode.h"

struct BaseSlot {
  std::string engine = std::string(8, ' ');  // "PCV603", "SASV5XPT", "ZEVANXCL", "SPADV3", "ZVSPSS"
  std::string FICEXT = std::string(64, ' ');  // the base file's path, blank-padded
  long records = 0;        // transport: 80-byte records before the member's first observation
  long LONOBS = 0;         // transport: observation length in bytes
  long individuals = 0;    // SPAD: byte position of the next individual's identification
  long matrix = 0;         // SPAD: byte position of the next row of the matrix
  long position = 0;       // bytes of the file on base_unit(slot) consumed so far
  bool tabs = false;       // spreadsheet text: the heading holds a tab, the only separator
  bool row_names = false;  // spreadsheet text: the rows start with row names under no heading
  // Spreadsheet text: what the heading holds, said when a name is not found in it.
  std::vector<std::string> heading_notes;
  rt::TextCode heading_code = rt::TextCode::Ascii;  // the code of its bytes
  rt::CodePage heading_page = rt::CodePage::W1252;  // in one byte a character, its page
  std::array<unsigned char, 80> record{};  // LIXPAS: the 80-byte record of the current byte
};

struct BASINT {
  static constexpr int SLOTS = 2;
  static constexpr int SAS_UNIT = 99;  // LIRSAS
  int DSNOUV = -1;                     // open slot, see above
  std::array<BaseSlot, SLOTS> slots;   // index slot - 1
  long sas_position = 0;               // LIRSAS: bytes consumed since the opening
  bool sas_end = false;                // LIRSAS: a read failed; later reads deliver nothing

  // The unit on which the base of data-set slot `slot` (1 or 2) is read.
  static constexpr int base_unit(int slot) { return 90 + slot; }
  BaseSlot& slot(int s) { return slots[static_cast<std::size_t>(s - 1)]; }
  const BaseSlot& slot(int s) const { return slots[static_cast<std::size_t>(s - 1)]; }
};
