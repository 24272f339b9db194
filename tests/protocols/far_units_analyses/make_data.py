# Writes the tables of this case: run with /usr/bin/python3 make_data.py
# usa*.dat:    the first ten rows of USArrests (the scaled_columns case) as they are, x1e-200
#              and x1e+200 (the decimal text of the value, as a user's file would hold it);
# nuage*.dat:  the distances of the anadis_listing case with their masses as they are,
#              x1e-200 and x1e+200, and x1e+200 beside distances x1e-200 (nuage_mixed);
# swiss*.txt:  the Swiss provinces of the regqox_swiss case x1e-200 and x1e+200;
# iris_*.dat:  the iris rows of the rerez3_iris case x1e-200, x1e+130 and x1e-60;
# pima_*.dat:  the base rows of the razud2_pima case x1e+200, x1e-60 and x1e+130;
# longley_p150.dat: R's longley table (longley.dat, as R gives it) x1e+150;
# euro_*.dist: R's eurodist (euro.dist, with masses 1 to 7) with masses x1e+300
#              (euro_m300), times 2^-1074 (euro_msub, every mass subnormal), and with
#              distances x1e+100 and masses x1e+150 (euro_dd);
# states_*.dat: R's state.x77 (states.dat, with row weights 1 to 7 last) with weights
#              x1e-200, x1e+300 and times 2^-1074 (every weight subnormal), and
#              states_pop6.dat (its population in persons, below).
import os

here = os.path.dirname(os.path.abspath(__file__))
cases = os.path.join(here, "..")


def scaled_text(src, dst, widths, suffix, rows=None, out_width=None):
    lines = [l for l in open(os.path.join(cases, src)) if l.strip()][:rows]
    with open(os.path.join(here, dst), "w") as f:
        for line in lines:
            at, cells = 4, []
            for w in widths:
                cells.append("%*s" % (out_width or w, line[at:at + w].strip() + suffix))
                at += w
            f.write(line[:4] + "".join(cells) + "\n")


for name, suffix in (("", ""), ("_tiny", "E-200"), ("_huge", "E+200")):
    scaled_text("scaled_columns/plain.dat", "usa%s.dat" % name, [12] * 4, suffix, rows=10)
for name, suffix in (("_tiny", "E-200"), ("_huge", "E+200")):
    scaled_text("regqox_swiss/swiss.txt", "swiss%s.txt" % name, [10] * 6, suffix,
                out_width=14)
scaled_text("rerez3_iris/rows.dat", "iris_tiny.dat", [8] * 4, "E-200", out_width=12)
scaled_text("rerez3_iris/rows.dat", "iris_t130.dat", [8] * 4, "E+130", out_width=12)
scaled_text("rerez3_iris/rows.dat", "iris_m60.dat", [8] * 4, "E-60", out_width=12)
scaled_text("razud2_pima/base.dat", "pima_huge.dat", [8] * 7, "E+200", out_width=12)
scaled_text("razud2_pima/base.dat", "pima_m60.dat", [8] * 7, "E-60", out_width=12)
scaled_text("razud2_pima/base.dat", "pima_t130.dat", [8] * 7, "E+130", out_width=12)
scaled_text("far_units_analyses/longley.dat", "longley_p150.dat", [24] * 7, "E+150")

# The masses follow the 15 distances.
values = [float(v) for v in open(os.path.join(cases, "anadis_listing", "nuage.dat")).read().split()]
for name, factor, dfactor in (("", 1.0, 1.0), ("_tiny", 1e-200, 1.0), ("_huge", 1e200, 1.0),
                              ("_mixed", 1e200, 1e-200)):
    out = [v * (factor if i >= 15 else dfactor) for i, v in enumerate(values)]
    with open(os.path.join(here, "nuage%s.dat" % name), "w") as f:
        for i in range(0, len(out), 5):
            f.write("".join("%15.7E" % v for v in out[i:i + 5]) + "\n")

# The 210 distances of eurodist follow its 21 masses.
euro = open(os.path.join(here, "euro.dist")).read().split()
for name, dsuffix, mass in (("m300", "", lambda m: m + "E+300"),
                            ("msub", "", lambda m: "%.8E" % (float(m) * 5e-324)),
                            ("dd", "E+100", lambda m: m + "E+150")):
    out = [v + dsuffix for v in euro[:210]] + [mass(v) for v in euro[210:]]
    with open(os.path.join(here, "euro_%s.dist" % name), "w") as f:
        for i in range(0, len(out), 5):
            f.write("".join("%15s" % v for v in out[i:i + 5]) + "\n")

# The row weight is the last field of 24.
states = [l.rstrip("\n") for l in open(os.path.join(here, "states.dat"))]
for name, weight in (("w-200", lambda w: w + "E-200"), ("w+300", lambda w: w + "E+300"),
                     ("wsub", lambda w: "%.8E" % (float(w) * 5e-324))):
    with open(os.path.join(here, "states_%s.dat" % name), "w") as f:
        for line in states:
            f.write(line[:196] + "%24s" % weight(line[196:].strip()) + "\n")

# states_pop6.dat: state.x77 with its population in persons (the first field x1e+6).
with open(os.path.join(here, "states_pop6.dat"), "w") as f:
    for line in states:
        f.write(line[:4] + "%24s" % (line[4:28].strip() + "E+6") + line[28:196] + "\n")
