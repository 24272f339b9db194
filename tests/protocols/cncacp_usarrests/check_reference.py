"""Checks the four tables of a CNCACP or CNCACR listing against numpy and scipy, with the
classes taken from the hierarchy file, each class computed from its elements alone:
    /usr/bin/python3 check_reference.py acp|acr TABLE.dat TREE.cah LISTING NNS
Every printed figure must agree within 1 unit of its last digit. Besides, each partition
total line must equal the between-class share of each variable's inertia and, for counts,
the total inertia must be the table's chi-square over its total and the partition's
inertia the chi-square of its classes x columns table over the total (scipy's
chi2_contingency without correction). Run on the goldens of the cases:
    cncacp_usarrests:  acp usarrests.dat usarrests.cah expected/usarrests.lis 5
    cncacr_children:   acr children.dat children.cah expected/children.lis 4
    contributions_six: acp six.dat six.cah expected/acp_choix.lis 3, expected/acp_iner.lis 5;
                       acr six.dat six.cah expected/acr132.lis 3, expected/acr080.lis 3"""
import math
import re
import sys

import numpy as np
from scipy.stats import chi2_contingency

kind, dat, cah, listing, NNS = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
rows = [l.rstrip("\n") for l in open(dat) if l.strip()]
ids = [l[:4] for l in rows]
X = np.array([[float(v) for v in l[4:].split()] for l in rows])
NI, NJ = X.shape
A, B = {}, {}
for k, l in enumerate(open(cah)):
    J = NI + 1 + k
    A[J], B[J] = int(l[10:15]), int(l[15:20])
N2, T = 2 * NI - 1, 2 * NI - NNS

def members(n):
    if n <= NI:
        return [n - 1]
    return members(A[n]) + members(B[n])

if kind == "acp":
    Z = (X - X.mean(0)) / X.std(0)
    w_el = np.full(NI, 1.0 / NI)
    metric = np.ones(NJ)           # 1 / mass of each variable
    G = 1.0
    def profile(rows_):
        return Z[rows_].mean(0)
    mean = np.zeros(NJ)
    weight_total = lambda rows_: len(rows_) / NI
else:
    G = X.sum()
    col = X.sum(0) / G
    metric = 1.0 / col
    mean = col
    def profile(rows_):
        s = X[rows_].sum(0)
        return s / s.sum()
    weight_total = lambda rows_: X[rows_].sum() / G
# Inertia of the cloud along each variable, and in all.
P_el = np.array([profile([i]) for i in range(NI)])
W_el = np.array([weight_total([i]) for i in range(NI)])
V = (W_el[:, None] * (P_el - mean) ** 2 * metric).sum(0)
I = V.sum()
bad = 0
checked = 0

def check(what, got, want):
    global bad, checked
    checked += 1
    if abs(got - want) > 1:
        print(what, "printed", got, "expected", want)
        bad += 1

def thous(x):
    return int(1000 * x + 0.5) if 1000 * x + 0.5 >= 0 else -int(-(1000 * x + 0.5))

def signed(x):
    return int(math.floor(abs(1000 * x) + 0.5)) * (1 if x >= 0 else -1)

def scaled(x, p):
    v = 10.0 ** p * x + 0.5
    return int(v) if v >= 0 else -int(-v)

text = open(listing).read()
sections = re.split(r"\f", text)
def tables(title):
    for s in sections:
        if s.startswith(title):
            return s
    raise SystemExit("no table " + title)

def data_lines(section):
    out = []
    for l in section.split("\n"):
        if (re.match(r"^  [ 0-9A-Z]{5} [ 0-9A-Z]{5} [ 0-9A-Z]{5}!", l) and "!" in l
                and re.search(r"\d", l.split("!")[1]) and not l.startswith("  NOEUD")):
            out.append(l)
    return out

def exponent(section, word):
    return int(re.search(word + r" QUI EST MULTIPLIE PAR  10\*\*\((...)\)\)", section).group(1))

# The listed variables: the names over the first class table's blocks; all names from the
# LISTE card the listing echoes.
first = tables("VARIABLES POUR LES CENTRES DE GRAVITE DES ")
listed = re.findall(r"! (....)   COR   CTR", first)
liste = re.search(r"LISTE (.*);", text).group(1).split()[1:]
all_names = [re.match(r"(.*)\(", x).group(1).ljust(4)[:4] for x in liste]
sel = [all_names.index(n) for n in listed]

def blocks_of(lines, per_block):
    """The printed rows cut into blocks, with the listed variables (indices) of each."""
    out, at = [], 0
    for b in range(len(lines) // per_block):
        block = lines[b * per_block:(b + 1) * per_block]
        nb = len(block[0].split("!")) - 2
        out.append((block, sel[at:at + nb]))
        at += nb
    return out

def class_rows(vertices, section, word):
    p = exponent(section, "RHO2")
    for block, vars_here in blocks_of(data_lines(section), len(vertices)):
        for n, l in zip(vertices, block):
            rows_ = members(n)
            w = weight_total(rows_)
            g = profile(rows_)
            d = g - mean
            M = w * (d ** 2 * metric).sum()
            fields = l.split("!")
            head = [int(v) for v in fields[1].split()]
            check(word + " POIDS " + str(n), head[0], thous(w))
            check(word + " INR " + str(n), head[1], thous(M / I))
            q = (w * d[sel] ** 2 * metric[sel]).sum()
            check(word + " QLT " + str(n), head[2], thous(q / M if M > 1e-6 else q))
            check(word + " RHO2 " + str(n), head[3], scaled(M / w, p))
            for f, v in zip(fields[2:], vars_here):
                c, cor, ctr = (int(x) for x in f.split())
                t = w * d[v] ** 2 * metric[v]
                check(word + " coord " + str(n), c, signed(g[v]) if kind == "acp" else thous(g[v]))
                check(word + " COR " + str(n), cor, (-1 if d[v] < 0 else 1) * thous(t / M) if M > 1e-6 else 0)
                check(word + " CTR " + str(n), ctr, thous(t / V[v]))

top = tables("VARIABLES POUR LES CENTRES DE GRAVITE DES " + "%4d" % NNS + " CLASSES\n")
class_rows(list(range(N2, T - 1, -1)), top, "class")
classes = []
for k in range(1, NNS + 1):
    J = 2 * NI - k
    for c in (A[J], B[J]):
        if c < T:
            classes.append(c)
part = tables("VARIABLES POUR LES CENTRES DE GRAVITE DES " + "%4d" % (NNS + 1) + " CLASSES DE LA PARTITION")
class_rows(classes, part, "partition")
# Partition total lines: the between-class share of each variable's inertia.
between = np.zeros(NJ)
for c in classes:
    rows_ = members(c)
    between += weight_total(rows_) * (profile(rows_) - mean) ** 2 * metric
totals = [l for l in part.split("\n") if re.match(r"^ {19}! {23}!", l) and re.search(r"\d", l)]
got = [int(v) for l in totals for v in l.split("!")[2:] for v in v.split()]
for v, g in zip(sel, got):
    check("partition total " + all_names[v], g, thous(between[v] / V[v]))
if kind == "acr":
    chi2 = chi2_contingency(X, correction=False)[0]
    if abs(I - chi2 / G) > 1e-9 * I:
        print("I", I, "chi2/G", chi2 / G); bad += 1
    tab = np.array([X[members(c)].sum(0) for c in classes])
    chi2p = chi2_contingency(tab, correction=False)[0]
    if abs(between.sum() - chi2p / G) > 1e-9 * I:
        print("partition inertia", between.sum(), chi2p / G); bad += 1
    print("I = chi2/G =", chi2 / G, "; partition inertia = chi2 of classes/G =", chi2p / G)

# Node differences.
nodes = tables("VARIABLES POUR LES DIFFERENCES ASSOCIEES AUX")
p = exponent(nodes, "D2AB")
lines = data_lines(nodes)
per = NNS
dip = {}
for J in range(N2, T - 1, -1):
    ra, rb = members(A[J]), members(B[J])
    wa, wb = weight_total(ra), weight_total(rb)
    D = wa * wb / (wa + wb)
    diff = profile(ra) - profile(rb)
    dip[J] = (D, diff, D * (diff ** 2 * metric).sum(), weight_total(ra + rb))
for block, vars_here in blocks_of(lines, NNS):
    for J, l in zip(range(N2, T - 1, -1), block):
        D, diff, M, w = dip[J]
        fields = l.split("!")
        head = [int(v) for v in fields[1].split()]
        check("node POIDS %d" % J, head[0], thous(w))
        check("node IND %d" % J, head[1], thous(M / I))
        check("node QLD %d" % J, head[2], thous(D * (diff[sel] ** 2 * metric[sel]).sum() / M))
        check("node D2AB %d" % J, head[3], scaled((diff ** 2 * metric).sum(), p))
        for f, v in zip(fields[2:], vars_here):
            c, cod, ctd = (int(x) for x in f.split())
            t = D * diff[v] ** 2 * metric[v]
            check("node diff %d" % J, c, signed(diff[v]))
            check("node COD %d" % J, cod, thous(t / M))
            check("node CTD %d" % J, ctd, thous(t / V[v]))

# Mutual contributions.
mut = tables("TABLEAU DES CONTRIBUTIONS MUTUELLES")
p = int(re.search(r"10\*\*\((...)\)", mut).group(1))
mlines = [l for l in mut.split("\n") if re.match(r"^  [ 0-9]{5} [ 0-9A-Z]{5} [ 0-9A-Z]{5}!", l)
          and re.search(r"\d", l.split("!")[1]) and not l.startswith("  NOEUD")]
S = 0.0
for J in dip:
    D, diff, M, w = dip[J]
    S += sum(D * diff[v] ** 2 * metric[v] for v in sel)
blocks = len(mlines) // NNS
col = 0
for b in range(blocks):
    for J, l in zip(range(N2, T - 1, -1), mlines[b * NNS:(b + 1) * NNS]):
        D, diff, M, w = dip[J]
        fields = l.split("!")
        check("mutual IN %d" % J, int(fields[1]), scaled(M / I, p))
        vals = [int(x) for x in fields[2].split()]
        for x, v in zip(vals, sel[col:col + len(vals)]):
            check("mutual %d %s" % (J, all_names[v]), x, scaled(D * diff[v] ** 2 * metric[v] / I, p))
    col += len(vals)
total = int(re.search(r"TOTAL DES CONTRIBUTIONS MUTUELLES =\s*(-?\d+)", mut).group(1))
check("mutual total", total, scaled(S / I, p))
print(listing, "figures checked:", checked, "mismatches:", bad)
sys.exit(1 if bad else 0)
