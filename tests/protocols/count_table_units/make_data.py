# Writes the tables of this case: run with /usr/bin/python3 make_data.py
# haireye*.dat: the hair and eye colour table as it is, x1e-150, x1e+150, and with one cell
#               at 1e300 (the decimal text of the value, as a user's file would hold it);
# gen3*.dat:    the three-block table of the kelma2_listing case, as it is, x1e-150, x1e+150,
#               x1e-200, x1e+300, x1e+306 (a total beyond the largest real), x2^-1070;
# euro*.dist:   the distances of the cahdis_criteria case, as they are, x1e-150, x1e+150;
# nuage*.dat:   the distances of the anadis_listing case, as they are, x1e-150, x1e+150,
#               x1e-200, x1e+200, x2^-1070, with their masses;
# blocks.dat:   a count table of two blocks that share no column (blocks.R gives its analysis);
# blocks3.dat:  three blocks linked by two small cells (blocks3.R).
import math
import os

here = os.path.dirname(os.path.abspath(__file__))
cases = os.path.join(here, "..")
SCALES = (("", ""), ("_tiny", "E-150"), ("_huge", "E+150"))

hair = [("BLAC", [68, 20, 15, 5]), ("BROW", [119, 84, 54, 29]),
        ("RED ", [26, 17, 14, 14]), ("BLON", [7, 94, 10, 16])]
for name, suffix in SCALES:
    with open(os.path.join(here, "haireye%s.dat" % name), "w") as f:
        for ident, row in hair:
            f.write(ident + "".join("%12s" % (str(v) + suffix) for v in row) + "\n")
with open(os.path.join(here, "haireye_cell.dat"), "w") as f:
    for r, (ident, row) in enumerate(hair):
        f.write(ident + "".join("%12s" % ("1E300" if (r, j) == (1, 1) else str(v))
                                for j, v in enumerate(row)) + "\n")

# haireye_sub.dat:   the same x2^-1074 (every cell subnormal: the shortest decimal text that
#                    reads back as the value);
# haireye_mixed.dat: nine copies, the first eight x2^-940 and the last x2^-900, so that the
#                    rows read first are scaled further than the table is in the end.
with open(os.path.join(here, "haireye_sub.dat"), "w") as f:
    for ident, row in hair:
        f.write(ident + "".join("%12s" % repr(math.ldexp(v, -1074)) for v in row) + "\n")
with open(os.path.join(here, "haireye_mixed.dat"), "w") as f:
    for k in range(9):
        for ident, row in hair:
            f.write(ident + "".join("%24s" % repr(math.ldexp(v, -940 if k < 8 else -900))
                                    for v in row) + "\n")

gen3 = [line.split() for line in open(os.path.join(cases, "kelma2_listing", "gen3.dat"))]
for name, suffix in SCALES + (("_m200", "E-200"), ("_p300", "E+300"), ("_p306", "E306")):
    with open(os.path.join(here, "gen3%s.dat" % name), "w") as f:
        for row in gen3:
            f.write(row[0] + "".join("%8s" % (v + suffix) for v in row[1:]) + "\n")
# gen3_sub.dat: x2^-1070, every value subnormal and exact.
with open(os.path.join(here, "gen3_sub.dat"), "w") as f:
    for row in gen3:
        f.write(row[0] + "".join("%12s" % repr(math.ldexp(float(v), -1070)) for v in row[1:])
                + "\n")


def scaled_e15(src, dst, factor_exp, count):
    # The first count values scaled (the distances; the masses after them are kept).
    values = [float(v) for v in open(src).read().split()]
    values = [v * float("1E%d" % factor_exp) if i < count else v for i, v in enumerate(values)]
    with open(dst, "w") as f:
        for i in range(0, len(values), 5):
            f.write("".join("%15.7E" % v for v in values[i:i + 5]) + "\n")


for name, e in (("", 0), ("_tiny", -150), ("_huge", 150)):
    scaled_e15(os.path.join(cases, "cahdis_criteria", "eurodist.dist"),
               os.path.join(here, "euro%s.dist" % name), e, 21 * 20 // 2)
    scaled_e15(os.path.join(cases, "anadis_listing", "nuage.dat"),
               os.path.join(here, "nuage%s.dat" % name), e, 6 * 5 // 2)
for name, e in (("_m200", -200), ("_p200", 200)):
    scaled_e15(os.path.join(cases, "anadis_listing", "nuage.dat"),
               os.path.join(here, "nuage%s.dat" % name), e, 6 * 5 // 2)
# nuage_sub.dat: the distances x2^-1070, subnormal (their text rounds them to the nearest
# multiple of 2^-1074: 1.2 becomes 1.1875).
values = [float(v) for v in open(os.path.join(cases, "anadis_listing", "nuage.dat")).read().split()]
values = [math.ldexp(v, -1070) if i < 15 else v for i, v in enumerate(values)]
with open(os.path.join(here, "nuage_sub.dat"), "w") as f:
    for i in range(0, len(values), 5):
        f.write("".join("%15.7E" % v for v in values[i:i + 5]) + "\n")

blocks = [[12, 5, 3, 0, 0], [4, 9, 6, 0, 0], [2, 7, 11, 0, 0], [0, 0, 0, 8, 3], [0, 0, 0, 5, 10]]
with open(os.path.join(here, "blocks.dat"), "w") as f:
    for r, row in enumerate(blocks):
        f.write("R%d  " % (r + 1) + "".join("%4d" % v for v in row) + "\n")

# blocks3.dat: three blocks of millions linked by two cells of 1 (blocks3.R gives its analysis).
blocks3 = [[0] * 8 for _ in range(8)]
for first, block in ((0, [[120, 50, 30], [40, 90, 60], [20, 70, 110]]), (3, [[80, 30], [50, 100]]),
                     (5, [[60, 20, 10], [15, 70, 25], [5, 30, 90]])):
    for r, row in enumerate(block):
        for j, v in enumerate(row):
            blocks3[first + r][first + j] = v * 1000000
blocks3[2][3] = blocks3[4][5] = 1
with open(os.path.join(here, "blocks3.dat"), "w") as f:
    for r, row in enumerate(blocks3):
        f.write("R%d  " % (r + 1) + "".join("%10d" % v for v in row) + "\n")

# decathlon_rows*.fac, decathlon_vars*.fac: the factor files that the aidacp_listing case's
# ANCOMP step writes (rows.fac, vars.fac there), and the same with the rows' weights and
# inertias, and the columns' weighted sums, x1e-150 and x1e+150 (as a weighting variable in
# other units gives them). Copy the two files here as decathlon_rows.fac and
# decathlon_vars.fac, then run this script.
def fac_fields(s):
    return [s[i:i + 15] for i in range(0, len(s), 15) if s[i:i + 15].strip()]


def scale_fac(src, dst, f, inertia):
    out = []
    for line in open(src).read().split("\n"):
        if line[:1].isalpha():
            vals = [float(x) for x in fac_fields(line[4:])]
            if inertia:
                vals[0] *= f
            vals[1] *= f
            out.append(line[:4] + "".join(" %14.7E" % v for v in vals))
        else:
            out.append(line)
    open(dst, "w").write("\n".join(out))


for name, f in (("_tiny", 1e-150), ("_huge", 1e150)):
    scale_fac(os.path.join(here, "decathlon_rows.fac"),
              os.path.join(here, "decathlon_rows%s.fac" % name), f, True)
    scale_fac(os.path.join(here, "decathlon_vars.fac"),
              os.path.join(here, "decathlon_vars%s.fac" % name), f, False)
