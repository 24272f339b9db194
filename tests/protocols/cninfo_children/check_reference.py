#!/usr/bin/python3
"""Checks every figure of a CNINFO listing against numpy and scipy (not run by CI).

  /usr/bin/python3 check_reference.py LISTING TABLE HIERARCHY NNS

Run on the golden listings (reference.txt holds what it printed):
  here:             expected/all.lis children.dat children.cah 13
                    expected/narrow.lis children.dat children.cah 4
  ../cninfo_blocks: expected/inline.lis blocks.dat blocks.cah 5
                    expected/files.lis blocks.dat blocks.cah 2
children.dat and children.cah are those of ../cncacr_children (FactoMineR's children and
Ward's hierarchy of its row profiles, made by its make_data.R); blocks.* are made by
../cninfo_blocks/make_data.R.

TABLE holds the counts (identifier in columns 1-4, then the counts), HIERARCHY the
records "(4I5,E15.8)" of the stored hierarchy. The information values are recomputed by
other formulas than the program's where there are such:
  N       the mutual information of rows and columns, H(rows) + H(columns) - H(table), in
          bits (the entropies from scipy.stats.entropy, base 2);
  INF(r)  scipy.stats.entropy(profile of r, mean profile, base=2);
  IAB(J)  w(a) INF(a) + w(b) INF(b) - w(J) INF(J), from those divergences;
and, with NNS = NI - 1, the IAB sum to N. Each printed integer must lie within 1 of the
value scaled by the power the listing announces, and that power must be the one of the
largest value of its table (0 for a largest value of 0). Prints the count of figures
checked and every mismatch; exits 1 on a mismatch.
"""
import math
import re
import sys

import numpy as np
from scipy.stats import entropy

listing, table, tree, NNS = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

ids, rows = [], []
for line in open(table):
    if line.strip():
        ids.append(line[:4])
        rows.append([float(v) for v in line[4:].split()])
k = np.array(rows)
NI, NJ = k.shape
N2 = 2 * NI - 1
L0 = N2 - min(NNS, NI - 1) + 1
A, B = {}, {}
for rank, line in enumerate(l for l in open(tree) if l.strip()):
    J = NI + 1 + rank
    A[J], B[J] = int(line[10:15]), int(line[15:20])

# Frequencies and weights of every row, elements 1..NI then nodes NI+1..N2.
f = {i + 1: k[i] / k.sum() for i in range(NI)}
for J in range(NI + 1, N2 + 1):
    f[J] = f[A[J]] + f[B[J]]
w = {r: f[r].sum() for r in f}
g = f[N2]
prof = {r: f[r] / w[r] for r in f}

def H(p):
    p = np.asarray(p).ravel()
    return entropy(p[p > 0], base=2)

N = H(k.sum(axis=1)) + H(k.sum(axis=0)) - H(k)
INF = {r: entropy(prof[r], g, base=2) for r in f}
IAB = {J: w[A[J]] * INF[A[J]] + w[B[J]] * INF[B[J]] - w[J] * INF[J] for J in range(NI + 1, N2 + 1)}

def plog(p, q):
    return np.where(p > 1e-20, p * np.log2(np.where(p > 0, p, 1) / q), 0.0)

neg = {i: plog(f[i], w[i] * g) for i in range(1, NI + 1)}
conti = {r: np.where(prof[r] - g < 0, -1, 1) * np.abs(plog(prof[r], g)) for r in f}
ecart = {J: w[A[J]] * plog(prof[A[J]], g) + w[B[J]] * plog(prof[B[J]], g) - w[J] * plog(prof[J], g)
         for J in range(NI + 1, N2 + 1)}

def power(m):
    return 0 if m <= 0 else int(math.floor(3 - math.log10(m) + 0.5))

checked, bad = 0, []

def expect(where, got, value, p):
    global checked
    checked += 1
    want = value * 10.0 ** p
    if abs(got - want) > 1.0 + 1e-9:
        bad.append(f"{where}: printed {got}, expected {want:.3f}")

def expect_power(where, got, values):
    global checked
    checked += 1
    if got != power(max([0.0] + list(values))):
        bad.append(f"{where}: power {got}, expected {power(max([0.0] + list(values)))}")

text = open(listing, encoding="latin-1").read().split("\n")
TITLES = ["DESCRIPTION DE LA CLASSIFICATION", "TABLEAU DES DONNEES",
          "TABLEAU DES FREQUENCES ABSOLUES PAR CLASSE", "TABLEAU DES FREQUENCES ABSOLUES",
          "DES PAIRES (I,J) A LA NEGUENTROPIE", "TABLEAU DES PROFILS DES ELEMENTS",
          "TABLEAU DES PROFILS DES CLASSES", "SIGNEES DES PAIRES (I,J) AU INF(I)",
          "DES PAIRES (N,J) AU INF(N)", "A L'ECART ENTRE A(N)-B(N)"]
sections, current = {}, None
for line in text:
    hit = next((t for t in TITLES if t in line and "LISTE" not in line), None)
    if hit:
        current = hit
        sections[current] = []
    elif "FIN NORMALE" in line:
        current = None
    elif current:
        sections[current].append(line)

def parse(lines):
    """Powers in note order, and per row key its value column and its cells by column."""
    powers, table_rows = [], {}
    cols = []
    for line in lines:
        m = re.search(r"10 ?\*\*\s*(-?\d+)", line)
        if m and "NEGUENTROPIE TOTALE" not in line:
            powers.append(int(m.group(1)))
            continue
        fields = line.split()
        if not fields:
            continue
        if fields[0] in ids and all(re.fullmatch(r"-?\d+", x) for x in fields[1:]):
            key, nums = ids.index(fields[0]) + 1, [int(x) for x in fields[1:]]
        elif all(re.fullmatch(r"-?\d+", x) for x in fields):
            key, nums = int(fields[0]), [int(x) for x in fields[1:]]
        else:
            cols = [x for x in fields if not x.startswith(("FI(", "INF(", "IAB("))]
            continue
        entry = table_rows.setdefault(key, [None, {}])
        if len(nums) == len(cols) + 1:
            entry[0] = nums[0]
            nums = nums[1:]
        for c, v in zip(cols, nums):
            entry[1][c] = v
    return powers, table_rows

def colindex(c):
    return colnames.index(c)

def check(title, values, cells, row_keys, power_cells=None):
    lines = sections.get(title)
    if lines is None:
        return
    powers, got = parse(lines)
    pc, pr = powers[0], powers[-1]
    if power_cells is None:
        power_cells = {r: cells[r] for r in row_keys}
    expect_power(title + " cells", pc, [x for r in power_cells for x in power_cells[r]])
    if values is not None:
        expect_power(title + " rows", pr, [values[r] for r in row_keys])
    if set(got) != set(row_keys):
        bad.append(f"{title}: rows {sorted(got)}, expected {sorted(row_keys)}")
    for r in row_keys:
        if r not in got:
            continue
        v, cs = got[r]
        if values is not None:
            expect(f"{title} row {r}", v, values[r], pr)
        for c, x in cs.items():
            expect(f"{title} row {r} {c}", x, cells[r][colindex(c)], pc)

# Column names: from the echo of the LISTE card, cut to 4 characters.
echo = "\n".join(text)
echo = echo[echo.index("INS.  4 - LISTE"):]
echo = echo[echo.index("\n"):echo.index("\n\n")]
colnames = [n[:4] for n in re.findall(r"(\w+)\(\d+,\d+\)", echo)[1:]]
elements = list(range(1, NI + 1))
nodes = list(range(L0, N2 + 1))

wcell = {r: w[r] for r in f}
check("TABLEAU DES DONNEES", None, {i + 1: k[i] for i in range(NI)}, elements)
check("TABLEAU DES FREQUENCES ABSOLUES", wcell, f, elements)
check("TABLEAU DES FREQUENCES ABSOLUES PAR CLASSE", wcell, f, nodes)
check("DES PAIRES (I,J) A LA NEGUENTROPIE", wcell, neg, elements, {i: np.abs(neg[i]) for i in elements})
check("TABLEAU DES PROFILS DES ELEMENTS", wcell, prof, elements)
check("TABLEAU DES PROFILS DES CLASSES", wcell, prof, nodes)
raw = {r: plog(prof[r], g) for r in f}
check("SIGNEES DES PAIRES (I,J) AU INF(I)", INF, conti, elements, {i: raw[i] for i in elements})
listed = [J for J in nodes if J != N2 and INF[J] >= 1e-20]
# The power of the class listing comes from all the highest nodes but the root.
check("DES PAIRES (N,J) AU INF(N)", INF, conti, listed,
      {J: raw[J] for J in nodes if J != N2})
check("A L'ECART ENTRE A(N)-B(N)", IAB, ecart, nodes)

# The total of NEGUEN, and the sums that tie the decompositions together.
for line in sections.get("DES PAIRES (I,J) A LA NEGUENTROPIE", []):
    m = re.search(r"NEGUENTROPIE TOTALE DU NUAGE \(MULTIPLIEE PAR  10 \*\*\s*(-?\d+) \) :\s*(-?\d+)", line)
    if m:
        expect_power("N power", int(m.group(1)), [N])
        expect("N", int(m.group(2)), N, int(m.group(1)))
if L0 == NI + 1:
    checked += 1
    if abs(sum(IAB.values()) - N) > 1e-9:
        bad.append(f"sum of IAB {sum(IAB.values())} differs from N {N}")
    # The program's cells summed (per node) must give its IAB too.
    checked += 1
    if abs(sum(ecart[J].sum() for J in IAB) - N) > 1e-9:
        bad.append("cells of ECART do not sum to N")
# The weighted element divergences sum to N.
checked += 1
if abs(sum(w[i] * INF[i] for i in elements) - N) > 1e-9:
    bad.append("sum of w INF differs from N")

print(f"{listing}: N = {N:.6f} bits, {checked} figures checked, {len(bad)} mismatches")
for b in bad:
    print("  " + b)
sys.exit(1 if bad else 0)
