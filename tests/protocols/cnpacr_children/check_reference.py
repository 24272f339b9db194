"""Checks a CNPACR or CNPACP listing against numpy and scipy, each class computed from its
elements alone:
    /usr/bin/python3 check_reference.py acr|acp TABLE.dat PARTITIONS LISTING NAMES
NAMES: the variable names of the data table's LISTE card, separated by commas.
The classes are those of the listing's table of the partitions (IOUT=1), which must equal
the partitions file (cutree of R) up to a relabelling of the classes. Every printed
thousandth must agree within 1, every F10.4 figure within 1e-4 and every F6.2 within 0.01.
For counts the total inertia must be the table's chi-square over its total and each
partition's inertia the chi-square of its classes x columns table over the total (scipy's
chi2_contingency, no correction); for measurements (standardised, divisor n) B / V is the
between-class share of the variance. Run on the goldens:
    cnpacr_children:  acr children.dat children.part expected/table132.lis (and tree080.lis)
                      UNQU,CEP,BEPC,HIGH,UNIV
    cnpacp_usarrests: acp usarrests.dat usarrests.part expected/table132.lis (and tree080.lis)
                      MURD,ASSA,URBA,RAPE"""
import math
import re
import sys

import numpy as np
from scipy.stats import chi2_contingency

kind, dat, partfile, listing = sys.argv[1:5]
NAME_INDEX = {n.ljust(4): j for j, n in enumerate(sys.argv[5].split(","))}
rows = [l.rstrip("\n") for l in open(dat) if l.strip()]
X = np.array([[float(v) for v in l[4:].split()] for l in rows])
NI, NJ = X.shape
given = np.array([[int(v) for v in l[4:].split()] for l in open(partfile) if l.strip()])
text = open(listing).read()
sections = text.split("\f")
bad = checked = 0


def check(what, got, want, tol=1):
    global bad, checked
    checked += 1
    if abs(got - want) > tol + 1e-9:
        print(what, "printed", got, "expected", want)
        bad += 1


def thous(x):
    v = 1000 * x + 0.5
    return int(v) if v >= 0 else -int(-v)


def signed(x):
    return int(math.floor(abs(1000 * x) + 0.5)) * (1 if x >= 0 else -1)


# The partitions as the listing prints them, checked against the file up to relabelling.
table = [s for s in sections if s.startswith("TABLEAU DES PARAMETRES DES PARTITIONS")][0]
lines = table.split("\n")[4:]
P = []
for l in lines:
    if not l.strip() or not re.match(r"^ +\d+  \S", l):
        if P and l.startswith(" " * 15) and l.strip():
            P[-1] += [int(v) for v in l.split()]
            continue
        if P:
            break
        continue
    P.append([int(v) for v in l[15:].split()])
P = np.array(P)
assert P.shape == given.shape, (P.shape, given.shape)
for p in range(P.shape[1]):
    pairs = set(zip(P[:, p], given[:, p]))
    ok = len(pairs) == len(set(P[:, p])) == len(set(given[:, p]))
    print("partition", p + 1, "equals the file up to relabelling:", ok)
    if not ok:
        bad += 1

if kind == "acr":
    T = X.sum()
    r = X.sum(1) / T
    c = X.sum(0) / T
    prof = X / X.sum(1, keepdims=True)
    h = (r[:, None] * (prof - c) ** 2 / c).sum(0)
    V = h.sum()
    chi2 = chi2_contingency(X, correction=False)[0]
    check("total inertia = chi2 / T", V, chi2 / T, 1e-9)
else:
    Z = (X - X.mean(0)) / X.std(0)
    r = np.full(NI, 1.0 / NI)
    c = np.ones(NJ)
    h = (r[:, None] * Z ** 2).sum(0)
    V = h.sum()

names = None
for s in sections:
    m = re.match(r"VARIABLES POUR LES CENTRES DE GRAVITE DES +(\d+) CLASSES\n DE LA  P A R T I T I O N  NUMERO +(\d+)", s)
    if m:
        NQ, p = int(m.group(1)), int(m.group(2))
        cls = P[:, p - 1]
        W = np.array([r[cls == q].sum() for q in range(1, NQ + 1)])
        if kind == "acr":
            K = np.array([X[cls == q].sum(0) for q in range(1, NQ + 1)])
            G = K / K.sum(1, keepdims=True)
            e = W[:, None] * (G - c) ** 2 / c
            check("partition inertia = chi2 of classes / T", e.sum(),
                  chi2_contingency(K, correction=False)[0] / T, 1e-9)
        else:
            G = np.array([Z[cls == q].mean(0) for q in range(1, NQ + 1)])
            e = W[:, None] * G ** 2
        D = e.sum(1)
        B = D.sum()
        vals = dict(re.findall(r" (VARIANCE [A-Z ]+?) +:\s*(-?[\d.]+)", s))
        check("V", float(vals["VARIANCE TOTALE DU TABLEAU DES DONNEES"]), V, 1e-4)
        check("B", float(vals["VARIANCE TOTALE DE LA PARTITION"]), B, 1e-4)
        pct = [float(v) for v in re.findall(r" SOIT *([\d.]+)%", s)]
        check("B/V", pct[0], 100 * B / V, 0.01)
        heads = re.findall(r" CLASSE! POIDS   INR   QLT(.*)", s)
        kept = [NAME_INDEX[n] for hd in heads for n in re.findall(r"!  (.{4})   COR   CTR", hd)]
        Ek = e[:, kept].sum(1)
        if "VARIANCE RETENUE DE LA PARTITION" in vals:
            check("Bk", float(vals["VARIANCE RETENUE DE LA PARTITION"]), Ek.sum(), 1e-4)
            check("Bk/V", pct[1], 100 * Ek.sum() / V, 0.01)
        blocks = re.split(r"\n CLASSE! POIDS   INR   QLT", s)[1:]
        col = 0
        for b in blocks:
            bl = b.split("\n")
            nvars = bl[0].count("COR")
            vnames = re.findall(r"!  (.{4})   COR   CTR", bl[0])
            for q in range(1, NQ + 1):
                f = bl[1 + q]
                nums = [int(v) for v in re.findall(r"-?\d+", f[8:].replace("!", " "))]
                check("POIDS", nums[0], thous(W[q - 1] / r.sum()))
                check("INR", nums[1], thous(D[q - 1] / V))
                check("QLT", nums[2], thous(Ek[q - 1] / D[q - 1] if D[q - 1] > 1e-6 else Ek[q - 1]))
                for v in range(nvars):
                    j = NAME_INDEX[vnames[v]]
                    cent = G[q - 1, j]
                    check("centre", nums[3 + 3 * v], signed(cent) if kind == "acp" else thous(cent))
                    check("COR", nums[4 + 3 * v], thous(e[q - 1, j] / D[q - 1]) if D[q - 1] > 1e-6 else 0)
                    check("CTR", nums[5 + 3 * v], thous(e[q - 1, j] / h[j]))
            tot = [int(v) for v in re.findall(r"-?\d+", bl[3 + NQ].replace("!", " "))]
            for v in range(nvars):
                j = NAME_INDEX[vnames[v]]
                check("CTR total", tot[v], thous(e[:, j].sum() / h[j]))
        print("partition", p, "classes checked")
    m = re.match(r"TABLEAU RESUME DES VARIABLES POUR LES DIPOLES\n DE LA  P A R T I T I O N  NUMERO +(\d+)", s)
    if m:
        p = int(m.group(1))
        # the dipoles use the classes of the same partition, computed above in order
        for b in re.split(r"\n DIPOLE CLAS1 CLAS2! POID  INR   QLT", s)[1:]:
            bl = b.split("\n")
            vnames = re.findall(r"!  (.{4})   COD   CTD", bl[0])
            for f in bl[2:]:
                if not f.strip():
                    break
                nums = [int(v) for v in re.findall(r"-?\d+", f.replace("!", " "))]
                d, q1, q2 = nums[0], nums[1], nums[2]
                w1, w2 = W[q1 - 1], W[q2 - 1]
                mu = w1 * w2 / (w1 + w2)
                diff = G[q1 - 1] - G[q2 - 1]
                I = mu * (diff ** 2 / c).sum()
                check("dipole POID", nums[3], thous((w1 + w2) / r.sum()))
                check("dipole INR", nums[4], thous(I / V))
                Qd = mu * (diff[kept] ** 2 / c[kept]).sum()
                check("dipole QLT", nums[5], thous(Qd / I if I > 1e-6 else Qd))
                for v in range(len(vnames)):
                    j = NAME_INDEX[vnames[v]]
                    part = mu * diff[j] ** 2 / c[j]
                    check("difference", nums[6 + 3 * v], signed(diff[j]))
                    check("COD", nums[7 + 3 * v], thous(part / I))
                    check("CTD", nums[8 + 3 * v], thous(part / h[j]))
        print("partition", p, "dipoles checked")
print(checked, "figures checked,", bad, "disagree")
sys.exit(1 if bad else 0)
