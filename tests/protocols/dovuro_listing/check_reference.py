"""Checks DOVURO's orders and derived tables against numpy: the rows and columns ordered by
numpy's argsort of their coordinates on factor 1 (housetasks has no ties there), and the
cells of FIJ/(FI*FJ), FIJ/FI and FIJ/FJ at the printed scale (within 1 unit of the last
digit). Run from a folder holding a run's outputs:  python3 check_reference.py"""
import re
import sys
import numpy as np

def fact(path, nf=3):
    recs, lines = [], open(path).read().splitlines()
    for a, b in zip(lines[0::2], lines[1::2]):
        vals = [float(a[4 + 15 * k: 19 + 15 * k]) for k in range(5)]
        recs.append((a[:4], vals[1], vals[2:2 + nf]))
    return recs

rows, cols = fact("rows.fac"), fact("cols.fac")
X = np.array([[float(v) for v in l[4:].split()] for l in open("housetasks.dat")])
ci = np.array([r[2][0] for r in rows]); cj = np.array([c[2][0] for c in cols])
ro, co = np.argsort(ci), np.argsort(cj)
PI = np.array([r[1] for r in rows]); PJ = np.array([c[1] for c in cols])
tables = {
    "FIJ/(FI*FJ)": PJ.sum() * X / np.outer(PI, PJ),
    "FIJ/FI": X / PI[:, None],
    "FIJ/FJ": X / PJ[None, :],
}
text = open("dov132.lis").read()
bad = 0
for name, Y in tables.items():
    m = re.search(r"TABLEAU DES (PROFILS )? " + re.escape(name) + r"  REORDONNES.*?10\*\*\(\s*(-?\d+)\)\)\n\n\n(.*?)\n\n(.*?)\n\n\n(.*?)(?:\n\S|\Z)", text, re.S)
    if not m:
        continue
    pc = int(m.group(2))
    head = m.group(3).split()[1:]
    if head != [cols[k][0].strip() for k in co]:
        print("column order differs", name, head); bad += 1
    lines = [l for l in m.group(5).splitlines() if l.strip()]
    for r, line in zip(ro, lines):
        w = line.split()
        if w[0] != rows[r][0].strip():
            print("row order differs", name, w[0], rows[r][0]); bad += 1
        for k, v in zip(co, w[2:]):
            if abs(int(v) - np.trunc(Y[r, k] * 10 ** pc + 0.5)) > 1:
                print("cell differs", name, w[0], k, v, Y[r, k]); bad += 1
    print(name, "checked:", min(len(lines), len(ro)), "rows")
print("mismatches:", bad)
sys.exit(1 if bad else 0)
