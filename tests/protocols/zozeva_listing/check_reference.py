"""Checks ZOZEVA's within-class means, variances (divisor c) and correlations against numpy,
the classes taken from the hierarchy file the run wrote. Run from a folder holding a
run's outputs (iris.dat, iris.cah, zoz132.lis) with /usr/bin/python3."""
import re
import sys
import numpy as np

X = np.array([[float(v) for v in l[4:].split()] for l in open("iris.dat")])
NI = len(X)
A, B = {}, {}
for l in open("iris.cah"):
    j, _, a, b = (int(l[5 * k: 5 * k + 5]) for k in range(4))
    A[j], B[j] = a, b

def members(n):
    out, stack = [], [n]
    while stack:
        m = stack.pop()
        if m <= NI:
            out.append(m)
        else:
            stack += [B[m], A[m]]
    return sorted(out)

text = open("zoz132.lis").read()
bad = 0
for m in re.finditer(r"PARAMETRES DE LA CLASSE NUMERO\s+(\d+)(.*?)VARIANCE TOTALE :\s*(\S+)", text, re.S):
    n, body = int(m.group(1)), m.group(2)
    Y = X[[i - 1 for i in members(n)]]
    mean, var = Y.mean(0), Y.var(0)
    nums = [float(v) for v in re.findall(r"-?\d\.\d{4}E[+-]\d\d", body)]
    got_mean, got_var, got_cor = nums[0:4], nums[4:8], np.array(nums[8:24]).reshape(4, 4)
    sd = np.sqrt(var)
    with np.errstate(invalid="ignore", divide="ignore"):
        cor = np.where(np.outer(sd, sd) > 0, np.cov(Y.T, bias=True) / np.outer(sd, sd), 0.0) if len(Y) > 1 else np.zeros((4, 4))
    for got, want in ((got_mean, mean), (got_var, var), (got_cor.ravel(), cor.ravel())):
        for g, w in zip(got, want):
            if abs(g - w) > 6e-4 * abs(w) + 1e-6:  # four significant digits printed
                print("node", n, "differs:", g, w); bad += 1
    if abs(float(m.group(3)) - var.sum()) > 6e-5 * var.sum():
        print("node", n, "total variance differs"); bad += 1
    print("node", n, "elements", len(Y), "checked")
print("mismatches:", bad)
sys.exit(1 if bad else 0)
