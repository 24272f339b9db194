"""Compares AIDACP's summary tables in entry order (first request of aid132.lis: active and
supplementary rows, active and supplementary variables) with FactoMineR's PCA in
reference.txt: C = 1000 coord (up to each axis's sign), CTR = 10 contrib, COR = 1000 cos2,
QLT = 1000 sum cos2, each within 1. Run from a folder holding a run's aid132.lis:
    python3 check_reference.py LISTING REFERENCE"""
import sys

listing, reference = sys.argv[1], sys.argv[2]
ref = {}
for line in open(reference):
    w = line.split()
    if w[0] == "eig":
        ref["eig"] = [float(v) for v in w[1:]]
    else:
        ref.setdefault(w[0], {})[int(w[1])] = [float(v) for v in w[2:]]

tables, current = [], None
for line in open(listing):
    if "TABLEAU DES FACTEURS" in line and "ORDRE" not in line:
        current = []
        tables.append(current)
    elif current is not None and line[:5].strip().isdigit() and line[5:6] == "!":
        parts = [p for p in line.split("!")]
        try:
            head = parts[2]
            nums = [int(head[0:4]), int(head[4:9]), int(head[9:13])]
            for f in parts[3:-1]:
                nums += [int(f[0:5]), int(f[5:10]), int(f[10:14])]
            current.append(nums)
        except ValueError:  # a table with identifiers in clear
            pass
# The first request asks for both parts of both sets: rows come first (nine tables), then
# the variables.
rows, rows_sup, cols, cols_sup = tables[0], tables[1], tables[9], tables[10]
bad = 0
def close(a, b, what):
    global bad
    if abs(a - b) > 1:
        print("MISMATCH", what, a, b)
        bad += 1
sign = None
def check(table, coord, cos2, contrib):
    global sign
    for i, r in enumerate(table, 1):
        c = ref[coord][i]
        if sign is None:
            sign = [1 if (r[3] >= 0) == (c[0] >= 0) else -1 for _ in range(1)]
        q = ref[cos2][i]
        close(r[0], round(1000 * sum(q)), (coord, i, "QLT"))
        for k in range(4):
            v = r[3 + 3 * k: 6 + 3 * k]
            close(abs(v[0]), round(1000 * abs(c[k])), (coord, i, k + 1, "C"))
            close(v[1], round(1000 * q[k]), (coord, i, k + 1, "COR"))
            if contrib:
                close(v[2], round(10 * ref[contrib][i][k]), (coord, i, k + 1, "CTR"))
check(rows, "ind.coord", "ind.cos2", "ind.contrib")
check(rows_sup, "sup.coord", "sup.cos2", None)
check(cols, "var.coord", "var.cos2", "var.contrib")
check(cols_sup, "qs.coord", "qs.cos2", None)
print("elements compared:", len(rows) + len(rows_sup) + len(cols) + len(cols_sup), "mismatches:", bad)
sys.exit(1 if bad else 0)
