#!/usr/bin/python3
# Runs the programs that write work files on tables in far units and says, per program and
# scale, how the step ended, whether a work file holds a value that is not a finite number,
# and how many values of its work files are 0 where the table in its own units gives another.
#
#   /usr/bin/python3 bench/scale_sweep/sweep.py build/zevan [program ...]
#
# Scales: x1e-200, x1e+200, the first column x1e+200 beside the others x1e-200 ("mixed"),
# and the table's values times 100 rounded, as multiples of 5e-324 ("subnormal"). A
# distance table is scaled whole (no mixed run); masses are scaled as a column of their own.
import math
import os
import re
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
cases = os.path.join(here, "..", "..", "tests", "protocols")


def read_fixed(path, widths, rows=None):
    out = []
    for line in open(path):
        if not line.strip():
            continue
        vals, at = [], 4
        for w in widths:
            vals.append(float(line[at:at + w] or 0))
            at += w
        out.append((line[:4], vals))
        if rows and len(out) == rows:
            break
    return out


TABLES = {
    "usa": read_fixed(os.path.join(cases, "scaled_columns", "plain.dat"), [12] * 4),
    "iris": read_fixed(os.path.join(cases, "rerez3_iris", "rows.dat"), [8] * 4),
    "pimab": read_fixed(os.path.join(cases, "razud2_pima", "base.dat"), [8] * 7),
    "pimat": read_fixed(os.path.join(cases, "razud2_pima", "test.dat"), [8] * 7),
    "swiss": read_fixed(os.path.join(cases, "regqox_swiss", "swiss.txt"), [10] * 6),
    "iris2": read_fixed(os.path.join(cases, "baryc2_iris", "iris.dat"), [6] * 4),
}
DISTS = {
    "euro": os.path.join(cases, "cahdis_criteria", "eurodist.dist"),
    "nuage": os.path.join(cases, "anadis_listing", "nuage.dat"),
}
SCALES = ("plain", "m200", "p200", "mixed", "sub")


def scaled(v, scale, col):
    if scale == "plain":
        return v
    if scale == "m200":
        return v * 1e-200
    if scale == "p200":
        return v * 1e200
    if scale == "mixed":
        return v * (1e200 if col == 0 else 1e-200)
    return round(v * 100) * 5e-324


def write_table(name, scale, path):
    with open(path, "w") as f:
        for ident, vals in TABLES[name]:
            f.write(ident + "".join("%24s" % repr(scaled(v, scale, j))
                                    for j, v in enumerate(vals)) + "\n")


def liste(n):
    items = ["IDEN(1,4)"] + ["V%d(%d,24)" % (j + 1, 5 + 24 * j) for j in range(n)]
    return "LISTE " + "\n  ".join(" ".join(items[k:k + 4]) for k in range(0, len(items), 4)) + ";"


def write_dist(name, scale, path, count):
    values = [float(v) for v in open(DISTS[name]).read().split()]
    out = []
    for i, v in enumerate(values):
        if scale == "mixed":  # the distances x1e-200, the masses x1e+200
            out.append(v * (1e-200 if i < count else 1e200))
        elif i < count:
            out.append(scaled(v, scale, 1))
        else:
            out.append(v)
    with open(path, "w") as f:
        for i in range(0, len(out), 5):
            f.write("".join("%15.7E" % v for v in out[i:i + 5]) + "\n")


# Each step: program, tables it reads as (unit, table; "@name_%s.ext": the work file an
# earlier step wrote at the same scale), outputs as (unit, suffix), cards.
USA = [("11", "usa")]
STEPS = [
    ("ANCOMP", USA, [("21", "fac"), ("23", "facj")],
     "PARAM NI=50 NJ=4 NF=3 STFI=1 STFJ=1;\nOPTIONS;\n" + liste(4)),
    ("ACPPON.0", USA, [("21", "fac"), ("23", "facj")],
     "PARAM NI=50 NJ=4 NF=3 NRED=0 STFI=1 STFJ=1;\nOPTIONS;\n" + liste(4)),
    ("ACPPON.1", USA, [("21", "fac"), ("23", "facj")],
     "PARAM NI=50 NJ=4 NF=3 NRED=1 STFI=1 STFJ=1;\nOPTIONS;\n" + liste(4)),
    ("ANCORR", USA, [("21", "fac"), ("23", "facj")],
     "PARAM NI=50 NJ=4 NF=3 STFI=1 STFJ=1;\nOPTIONS;\n" + liste(4)),
    ("AFMULT", USA, [("21", "fac")],
     "PARAM NI=50 NJ=4 NBL=2 NF=2 STFI=1;\nOPTIONS IMPFI=0;\nFACTEURS 2 2;\nTYPES 1 1;\n"
     "REPART 1 1 2 2;\n" + liste(4)),
    ("CAHVOR", USA, [("21", "cah")], "PARAM NI=50 NJ=4 IOPT=3 STCAH=1;\nOPTIONS;\n" + liste(4)),
    ("CAH2CO", USA, [("21", "cah")], "PARAM NI=50 NJ=4 IOPT=3 STCAH=1;\nOPTIONS;\n" + liste(4)),
    ("SIMCAH", USA, [("21", "cah")],
     "PARAM NI=50 NJ=4 IOPT=3 NSIM=2 STCAH=1;\nOPTIONS;\n" + liste(4)),
    ("NUEDYN", USA, [("21", "par")],
     "PARAM NI=50 NJ=4 IOPT=3 NCL=4 NFORT=10 LECNO=-1 STAF=1;\nOPTIONS NTIR=3 NETAL=2 NITER=10;\n"
     + liste(4)),
    ("BOULOP", USA, [("21", "par")],
     "PARAM NI=50 NJ=4 IOPT=3 NITER=5 NMAX=6 STAF=1;\nCLASSE RAYON=1;\n" + liste(4)),
    ("ZODAR2", USA, [("21", "out")],
     "PARAM NI1=50 NI2=0 NQ=4 NJ=4 STIJ=1;\nRECOD NVG=4 NVREST=0;\nGCODE 1 2 3 4;\n" + liste(4)
     + "\nLISTE IDEN(1,4) G1(5,12,6) G2(17,12,6) G3(29,12,6) G4(41,12,6);"),
    ("KELMA2", USA, [("21", "fac")],
     "PARAM NI=50 NJ=4 NT=2 NF=2 STFI=1;\nOPTIONS;\nNUMEROS 1 1 2 2;\nFACTEURS 2 2 2;\n"
     "TABLEAUX SA SB;\n" + liste(4)),
    ("REREZ3", [("11", "iris")], [],
     "PARAM NIB=150 NJ=4 NG=3;\nGROUPES SETO VERS VIRG;\nGRBASE 3*50;\n" + liste(4)),
    ("RAZUD2", [("11", "pimab"), ("12", "pimat")], [],
     "PARAM NIB=200 NIT=332 NJ=7 NPAS=7 IOUT=0;\nGRBASE 132 68;\nGRTEST 223 109;\n" + liste(7)),
    ("REGQOX", [("11", "swiss")], [("21", "dis")],
     "PARAM NI=47 NIB=47 NJ=6 NUM=1 STCOEF=1;\nOPTIONS;\n" + liste(6)),
    ("BARYC2", [("11", "iris2")], [("21", "coef")],
     "PARAM NIB=50 NIT=46 NJ=4 LECIT=-1 STCOEF=1;\nOPTIONS IOUT=1;\nGRBASE 25 25;\n"
     "GRTEST 23 23;\n" + liste(4)),
    ("DUZERI", USA, [], "PARAM NI=50 NJ=4 NC=4;\nOPTION;\n" + liste(4)),
    ("RUDURU", USA, [("21", "out")], "PARAM NI=50 NJ=4 STIJ=1;\nOPTIONS OPT=1;\n" + liste(4)),
    ("CAH2IN", USA, [("21", "cah")], "PARAM NI=50 NJ=4 STCAH=1;\nOPTIONS;\n" + liste(4)),
    ("CLACAH", [("11", "@cahvor_%s.cah"), ("12", "usa")], [("21", "par")],
     "PARAM NI=50 NP=3 STAF1=1;\nCLASSES 2 3 4;\nLISTE IDEN(1,4);"),
]
DSTEPS = [
    ("CAHDIS", "euro", 210, [("21", "c1"), ("22", "c7"), ("23", "c9"), ("24", "c10")],
     "PARAM NI=21 ICAR=1 STCAH=1;\nOPTIONS;\nAGREGATION 1 7 9 10;\n"
     "VAR " + " ".join("D%d" % i for i in range(21)) + " ;"),
    ("ANADIS", "nuage", 15, [("21", "fac")],
     "PARAM NI=6 NF=5 IPOND=1 ICAR=1 STFI=1;\nOPTIONS IMPVP=3;\nVAR AA SS BB CC DD EE;"),
]

NUM = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[EeDd]?[-+]\d+)?")


def numbers(path):
    try:
        return NUM.findall(open(path, errors="replace").read())
    except OSError:
        return None


def run(exe, work, prog, tag, cards, units, outs):
    par = "$RUN %s\n$PRT=%s.lis\n" % (prog.split(".")[0], tag)
    for u, f in units:
        par += "$F%s=%s\n" % (u, f)
    for u, s in outs:
        par += "$F%s=%s.%s\n" % (u, tag, s)
    par += "$PAR=.\nTITRE %s;\n%s\n$END\n" % (tag, cards)
    open(os.path.join(work, tag + ".prot"), "w").write(par)
    p = subprocess.run([exe, "-R", tag + ".prot"], cwd=work, capture_output=True, text=True)
    lis = open(os.path.join(work, tag + ".lis"), errors="replace").read() \
        if os.path.exists(os.path.join(work, tag + ".lis")) else ""
    normal = "FIN NORMALE" in lis
    nonfinite = False
    for u, s in outs:
        path = os.path.join(work, "%s.%s" % (tag, s))
        if os.path.exists(path) and re.search(r"Infinity|NaN", open(path, errors="replace").read()):
            nonfinite = True
    return normal, nonfinite, lis


def zeros(work, plain_tag, tag, outs):
    n = 0
    for u, s in outs:
        a = numbers(os.path.join(work, "%s.%s" % (plain_tag, s)))
        b = numbers(os.path.join(work, "%s.%s" % (tag, s)))
        if not a or not b or len(a) != len(b):
            continue
        for x, y in zip(a, b):
            try:
                if float(x.replace("D", "E")) != 0 and float(y.replace("D", "E")) == 0:
                    n += 1
            except ValueError:
                pass
    return n


def main():
    exe = os.path.abspath(sys.argv[1])
    only = set(sys.argv[2:])
    work = tempfile.mkdtemp()
    for name in TABLES:
        for sc in SCALES:
            write_table(name, sc, os.path.join(work, "%s_%s.dat" % (name, sc)))
    print("%-8s %s" % ("", " ".join("%-18s" % s for s in SCALES)))
    rows = [(p, [(u, t) for u, t in tabs], outs, cards, None) for p, tabs, outs, cards in STEPS]
    rows += [(p, [("11", d)], outs, cards, n) for p, d, n, outs, cards in DSTEPS]
    for prog, tabs, outs, cards, count in rows:
        if only and prog not in only:
            continue
        cells = []
        for sc in SCALES:
            units = []
            for u, t in tabs:
                if t.startswith("@"):  # a work file an earlier program wrote at this scale
                    units.append((u, t[1:] % sc))
                elif count is None:
                    units.append((u, "%s_%s.dat" % (t, sc)))
                else:
                    path = "%s_%s.dist" % (t, sc)
                    write_dist(t, sc, os.path.join(work, path), count)
                    units.append((u, path))
            tag = "%s_%s" % (prog.lower().replace(".", ""), sc)
            normal, nonfinite, lis = run(exe, work, prog, tag, cards, units, outs)
            cell = "fin normale" if normal else "arret"
            if nonfinite:
                cell += " INF/NAN"
            if sc != "plain":
                z = zeros(work, "%s_plain" % prog.lower().replace(".", ""), tag, outs)
                if z:
                    cell += " %d zeros" % z
            if re.search(r"Infinity|NaN", lis):
                cell += " (lis)"
            cells.append(cell)
        print("%-8s %s" % (prog, " ".join("%-18s" % c for c in cells)), flush=True)
    print("work:", work)


main()
