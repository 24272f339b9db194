# Writes the tables of this case: run with /usr/bin/python3 make_data.py
# usa*.dat:    the first ten rows of USArrests (the scaled_columns case) as they are, x1e-200
#              and x1e+200 (the decimal text of the value, as a user's file would hold it);
# nuage*.dat:  the distances of the anadis_listing case with their masses as they are,
#              x1e-200 and x1e+200;
# swiss*.txt:  the Swiss provinces of the regqox_swiss case x1e-200 and x1e+200;
# iris_tiny.dat: the iris rows of the rerez3_iris case x1e-200;
# pima_huge.dat: the base rows of the razud2_pima case x1e+200.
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
scaled_text("razud2_pima/base.dat", "pima_huge.dat", [8] * 7, "E+200", out_width=12)

# The masses follow the 15 distances.
values = [float(v) for v in open(os.path.join(cases, "anadis_listing", "nuage.dat")).read().split()]
for name, factor in (("", 1.0), ("_tiny", 1e-200), ("_huge", 1e200)):
    out = [v * (factor if i >= 15 else 1.0) for i, v in enumerate(values)]
    with open(os.path.join(here, "nuage%s.dat" % name), "w") as f:
        for i in range(0, len(out), 5):
            f.write("".join("%15.7E" % v for v in out[i:i + 5]) + "\n")
