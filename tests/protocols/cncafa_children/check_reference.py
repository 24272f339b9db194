"""Checks a CNCAFA listing against numpy, every class computed from its elements alone:
    /usr/bin/python3 check_reference.py FACTORS.fac TREE.cah LISTING NF NNS OPT [NFSTOC]
run in a folder holding a run's outputs (children.fac is written by the ANCORR step).
Run on the cases: cncafa_children: children.fac children.cah cfa0.lis 4 4 0, cfa3.lis
4 20 3, cfa_mem.lis 2 3 0 4; cncafa_usarrests: usarrests.fac usarrests.cah cfa_usa.lis
4 6 0, cfa_usa3.lis 3 6 3 4. Each printed figure must agree within 1; the partition's CTR totals must be the share of
each axis's inertia between the classes; with OPT 3 every QLD is 1000."""
import re
import sys

import numpy as np

fac, cah, listing = sys.argv[1], sys.argv[2], sys.argv[3]
NF, NNS, OPT = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
NFSTOC = int(sys.argv[7]) if len(sys.argv) > 7 else NF
# FACT records "(A4,5E15.8/(5E15.8))": an identifier, INER, POID and NF coordinates.
lines = [l.rstrip("\n") for l in open(fac) if l.strip()]
ids, recs, at = [], [], 0
while at < len(lines):
    l = lines[at]
    ids.append(l[:4])
    v = [float(l[i:i + 15]) for i in range(4, len(l), 15)]
    at += 1
    while len(v) < 2 + NFSTOC:
        v += [float(lines[at][i:i + 15]) for i in range(0, len(lines[at]), 15)]
        at += 1
    recs.append(v[:2 + NF])
NI = len(ids)
vals = np.array(recs)
INER, POID, F = vals[:, 0], vals[:, 1], vals[:, 2:2 + NF]
NNS = min(NNS, NI - 1)
A, B, NU = {}, {}, {}
for k, l in enumerate(open(cah)):
    J = NI + 1 + k
    A[J], B[J], NU[J] = int(l[10:15]), int(l[15:20]), float(l[20:35])
N2, L0 = 2 * NI - 1, 2 * NI - NNS
P = POID.sum()
lam = (POID[:, None] * F ** 2).sum(0) / P
if OPT == 2:
    INER = POID * (F ** 2).sum(1)
I = INER.sum()

def members(n):
    return [n - 1] if n <= NI else members(A[n]) + members(B[n])

def weight(n):
    return POID[members(n)].sum()

def centre(n):
    m = members(n)
    return (POID[m, None] * F[m]).sum(0) / POID[m].sum()

def inertia(n):
    if n <= NI:
        return INER[n - 1]
    if OPT >= 3:
        return weight(n) * (centre(n) ** 2).sum()
    return inertia(A[n]) + inertia(B[n]) - NU[n] * P

bad = checked = 0
def check(what, got, want):
    global bad, checked
    checked += 1
    if abs(got - want) > 1:
        print(what, "printed", got, "expected", want); bad += 1

def thous(x):
    v = 1000 * x + 0.5
    return int(v) if v >= 0 else -int(-v)

def signed(x):
    return int(abs(1000 * x) + 0.5) * (1 if x >= 0 else -1)

text = open(listing).read()
sections = text.split("\f")
def section(title):
    return next(s for s in sections if s.startswith(title))

def rows_of(sec):
    """Printed rows by block: (first factor, lines)."""
    out = []
    for blk in re.split(r" AXES FACTORIELS", sec)[1:]:
        k1 = int(blk[:3])
        lines = [l for l in blk.split("\n") if "!" in l and re.search(r"\d", l.split("!")[1])
                 and not l.startswith(" CLASSE") and not l.startswith("  NOEUD")]
        out.append((k1, lines))
    return out

def class_rows(sec, vertices, word):
    for k1, lines in rows_of(sec):
        for n, l in zip(vertices, lines):
            p, g, In = weight(n), centre(n), inertia(n)
            fields = l.split("!")
            head = [int(x) for x in fields[1].split()]
            S = p * (g ** 2).sum()
            check(word + " POIDS %d" % n, head[0], thous(p / P))
            check(word + " INR %d" % n, head[1], thous(In / I))
            check(word + " QLT %d" % n, head[2], thous(S / In if In > 1e-6 else S))
            for j, f in enumerate(fields[2:]):
                k = k1 - 1 + j
                c, cor, ctr = (int(x) for x in f.split())
                t = p * g[k] ** 2
                check(word + " F%d %d" % (k + 1, n), c, signed(g[k]))
                check(word + " COR %d" % n, cor, thous(t / In) if In > 1e-6 else 0)
                check(word + " CTR %d" % n, ctr, thous(t / (P * lam[k])))

top = section("FACTEURS POUR LES %4d  C L A S S E S" % NNS)
class_rows(top, list(range(N2, L0 - 1, -1)), "class")
classes = [c for k in range(1, NNS + 1) for c in (A[2 * NI - k], B[2 * NI - k]) if c < L0]
part = section("FACTEURS POUR LES %4d CLASSES DE LA  P A R T I T I O N" % (NNS + 1))
class_rows(part, classes, "partition")
between = sum(weight(c) * centre(c) ** 2 for c in classes) / (P * lam)
for k1, lines in rows_of(part):
    pass
totals = [l for l in part.split("\n") if re.match(r"^ {19}! {18}!", l) and re.search(r"\d", l)]
got = [int(x) for l in totals for x in re.findall(r"-?\d+", l)]
for k, g in enumerate(got):
    check("partition total F%d" % (k + 1), g, thous(between[k]))

nodes = section("FACTEURS POUR LES DIFFERENCES ASSOCIEES AUX")
for k1, lines in rows_of(nodes):
    for J, l in zip(range(N2, L0 - 1, -1), lines):
        pa, pb = weight(A[J]), weight(B[J])
        mu = pa * pb / (pa + pb)
        d = centre(A[J]) - centre(B[J])
        In = mu * (d ** 2).sum() if OPT >= 3 else NU[J] * P
        fields = l.split("!")
        head = [int(x) for x in fields[1].split()]
        T = mu * (d ** 2).sum()
        check("node POIDS %d" % J, head[0], thous(weight(J) / P))
        check("node IND %d" % J, head[1], thous(In / I))
        check("node QLD %d" % J, head[2], thous(T / In if In > 1e-6 else T))
        if OPT >= 3:
            check("node QLD 1000 %d" % J, head[2], 1000)
        for j, f in enumerate(fields[2:]):
            k = k1 - 1 + j
            c, cod, ctd = (int(x) for x in f.split())
            t = mu * d[k] ** 2
            check("node D%d %d" % (k + 1, J), c, signed(d[k]))
            check("node COD %d" % J, cod, thous(t / In) if In > 1e-6 else 0)
            check("node CTD %d" % J, ctd, thous(t / (P * lam[k])))
total = int(re.search(r"TOTAL DES CONTRIBUTIONS MUTUELLES =\s*(-?\d+)", text).group(1))
grand = 0.0
for J in range(N2, L0 - 1, -1):
    pa, pb = weight(A[J]), weight(B[J])
    grand += pa * pb / (pa + pb) * ((centre(A[J]) - centre(B[J])) ** 2).sum()
check("mutual total", total, thous(grand / I))
print(listing, "figures checked:", checked, "mismatches:", bad)
sys.exit(1 if bad else 0)
