#pragma once
// Correspondence analysis by sub-tables: a contingency table whose columns fall into
// sub-tables, one correspondence analysis per sub-table and one of the table of margins,
// then the analysis of the cloud of rows that the kept factors approximate.
#include <span>
#include <vector>

struct RunState;

// KELMA2: the program's main routine (program code 211), run by the launcher.
void KELMA2(RunState& rs, int& MEMOIR, int& status);

namespace multitable {

// The organisation of the sub-tables, from the NUMEROS, ORGAN and FACTEURS cards. Positions
// (pre-analyses) count from 0: 0 is the table of margins, 1 .. NTA the active sub-tables,
// NTA+1 .. NT the supplementary ones. Columns of the extended table count from 0: the NTA
// totals of the active sub-tables, the variables block after block, the NT2 totals of the
// supplementary sub-tables, then the variables of no sub-table.
struct SubTables {
  int NT = 0, NT2 = 0, NJ = 0;
  std::vector<int> NCOL, COFF, NFAC, FOFF, NSTOK, SOFF;  // per position, NT+1 each
  std::vector<int> JCOL;  // variable (data column) -> its extended column
  std::vector<int> TCOL;  // sub-table (number - 1) -> extended column of its total
  std::vector<int> POS;   // sub-table (number - 1) -> its position; POS[NT] = 0
  int NTA = 0, NJS = 0, NCS = 0, NCT = 0, NFT = 0, NSTO = 0, NF2 = 0, NCMAX = 0, NFMAX = 0, NFA = 0,
      NFS = 0, NJA = 0;

  int NT1() const { return NT + 1; }
  int NTA1() const { return NT + 1 - NT2; }  // active positions, the table of margins first
  int NTJ() const { return NT + NJ; }
};

// Builds the organisation from the card values: numeros (NJ sub-table numbers, 0 for none),
// organ (NT values, 0 for a supplementary sub-table; read only when NT2 > 0) and facteurs
// (NT+1 factor counts: sub-tables 1..NT, then the table of margins). Returns false when the
// cards disagree or leave a pre-analysis without columns: ORGAN zeros other than NT2, a
// sub-table number above NT, a sub-table without variables, no active sub-table, or a
// negative factor count.
bool organise(int NJ, int NT, int NT2, std::span<const int> numeros, std::span<const int> organ,
              std::span<const int> facteurs, SubTables& s);

// The character of axis t (from 1) in a label of the cosine plot: 1-9, then A for 10 ...
// Z for 35; '*' beyond.
char factor_char(int t);
// The character of sub-table n (from 1): 1-9, 0 for 10, A for 11 ... Z for 36; '*' beyond.
char identifier_char(int n);

}  // namespace multitable
