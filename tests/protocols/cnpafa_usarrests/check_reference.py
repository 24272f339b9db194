"""Checks CNPAFA listings against numpy, each class centre computed from its elements alone:
    /usr/bin/python3 check_reference.py FACTORS.fac PARTITIONS LISTING NF
run in a folder holding a run's outputs (usarrests.fac is written by the ANCOMP step).
PARTITIONS is the table of class numbers ("(A4,nI5)", R cutree); for a listing of a cut
hierarchy the classes are taken from the listing's table of the partitions, which must
equal the file's up to a relabelling of the classes of each partition.
Run on the case: usarrests.fac usarrests.part pfa_table.lis 4, and pfa_tree.lis 4.
Eigenvalues must be the POID-weighted variances of the factors (1e-5); every figure in
thousandths must agree within 1; each totals line is the between-class share of the
factor's inertia."""
import re
import sys

import numpy as np

fac, partfile, listing, NF = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
lines = [l.rstrip("\n") for l in open(fac) if l.strip()]
recs, at = [], 0
while at < len(lines):
    l = lines[at]
    v = [float(l[i:i + 15]) for i in range(4, len(l), 15)]
    at += 1
    while at < len(lines) and not lines[at][:1].isalpha():
        v += [float(lines[at][i:i + 15]) for i in range(0, len(lines[at]), 15)]
        at += 1
    recs.append(v)
vals = np.array(recs)
INER, POID, F = vals[:, 0], vals[:, 1], vals[:, 2:2 + NF]
NI = len(POID)
SW, SI = POID.sum(), INER.sum()
lam = (POID[:, None] * F ** 2).sum(0) / SW
# The weighted variance: the factors are centred, so the eigenvalue is their variance.
mean = (POID[:, None] * F).sum(0) / SW
assert np.allclose(lam, (POID[:, None] * (F - mean) ** 2).sum(0) / SW + mean ** 2)
filepart = np.array([[int(x) for x in l[4:].split()] for l in open(partfile)])

text = open(listing).read()
bad = checked = 0

def check(what, got, want, tol=1.0):
    global bad, checked
    checked += 1
    if abs(got - want) > tol:
        print(what, "printed", got, "expected", want)
        bad += 1

def thous(x):
    return int(1000 * x + 0.5)

def signed(x):
    return int(abs(1000 * x) + 0.5) * (1 if x >= 0 else -1)

# Eigenvalues: the lines after the title, numbers then values.
sec = text[text.index("TABLEAU DES VALEURS PROPRES"):]
sec = sec.split("\f")[0].split(" TABLEAU DES PARAMETRES")[0]
nums = [l for l in sec.splitlines()[1:] if l.strip()]
for k in range(0, len(nums), 2):
    for f, v in zip(nums[k].split(), nums[k + 1].split()):
        check("lambda%s" % f, float(v), lam[int(f) - 1], 1e-5)

# The table of the partitions: the classes used.
NP = filepart.shape[1]
if "TABLEAU DES PARAMETRES DES PARTITIONS" in text:
    tab = text[text.index("TABLEAU DES PARAMETRES DES PARTITIONS"):].split("\f")[0]
    rows = [l.split()[1:] for l in tab.splitlines()[1:] if re.match(r"^ U\d{3}", l)]
    part = np.array([[int(x) for x in r] for r in rows])
    assert part.shape == (NI, NP), part.shape
    for p in range(NP):
        pairs = set(zip(part[:, p], filepart[:, p]))
        if len({a for a, _ in pairs}) != len(pairs) or len({b for _, b in pairs}) != len(pairs):
            print("partition", p + 1, "differs from the file's beyond relabelling"); bad += 1
else:
    part = filepart

for p in range(NP):
    head = "CLASSES DE LA  P A R T I T I O N  NUMERO%4d" % (p + 1)
    sec = text[text.index(head):].split("\f")[0]
    cls = part[:, p]
    NQ = cls.max()
    W = np.array([POID[cls == q].sum() for q in range(1, NQ + 1)])
    G = np.array([(POID[cls == q, None] * F[cls == q]).sum(0) / W[q - 1] for q in range(1, NQ + 1)])
    D = (G ** 2).sum(1)
    between = (W[:, None] * G ** 2).sum(0) / (SW * lam)
    for block in sec.split(" AXES FACTORIELS")[1:]:
        f1, f2 = [int(x) for x in block.split()[:3:2]]
        body = block.splitlines()
        for l in body:
            m = re.match(r"^ +(\d+) !(.*)$", l)
            if not m:
                continue
            q = int(m.group(1)) - 1
            fields = [int(x) for x in m.group(2).replace("!", " ").split()]
            check("P%d class %d POIDS" % (p + 1, q + 1), fields[0], thous(W[q] / SW))
            check("P%d class %d INR" % (p + 1, q + 1), fields[1], thous(W[q] * D[q] / SI))
            check("P%d class %d QLT%d" % (p + 1, q + 1, f2), fields[2],
                  thous((G[q, :f2] ** 2).sum() / D[q]))
            for j, f in enumerate(range(f1 - 1, f2)):
                c, cor, ctr = fields[3 + 3 * j:6 + 3 * j]
                check("P%d class %d F%d" % (p + 1, q + 1, f + 1), c, signed(G[q, f]))
                check("P%d class %d COR%d" % (p + 1, q + 1, f + 1), cor, thous(G[q, f] ** 2 / D[q]))
                check("P%d class %d CTR%d" % (p + 1, q + 1, f + 1), ctr,
                      thous(W[q] / SW * G[q, f] ** 2 / lam[f]))
        totals = [l for l in body if re.match(r"^ {7}!(?: {18})!", l) and l.strip("! ")]
        got = [int(x) for x in totals[-1].replace("!", " ").split()]
        for j, f in enumerate(range(f1 - 1, f2)):
            check("P%d total F%d" % (p + 1, f + 1), got[j], thous(between[f]))
print(listing, checked, "figures checked,", bad, "differ")
sys.exit(1 if bad else 0)
