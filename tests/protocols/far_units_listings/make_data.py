# Writes the tables of this case: run with /usr/bin/python3 make_data.py
# usa.dat, usa_1e160.dat: the first ten rows of USArrests (the scaled_columns case) as they
#                         are and x1e+160 (the decimal text of the value);
# iris2_tiny.dat: the base and test rows of the baryc2_iris case x1e-200;
# iris3_tiny.dat: the base rows of the baryc3_iris case x1e-200;
# nan.fac:        three factor records, the second holding NaN as its second factor.
import os

here = os.path.dirname(os.path.abspath(__file__))
cases = os.path.join(here, "..")


def scaled_text(src, dst, width, count, suffix, out_width, rows=None):
    lines = [l for l in open(os.path.join(cases, src)) if l.strip()][:rows]
    with open(os.path.join(here, dst), "w") as f:
        for line in lines:
            f.write(line[:4] + "".join("%*s" % (out_width, line[4 + width * j:4 + width * (j + 1)].strip() + suffix)
                                       for j in range(count)) + "\n")


scaled_text("scaled_columns/plain.dat", "usa.dat", 12, 4, "", 14, rows=10)
scaled_text("scaled_columns/plain.dat", "usa_1e160.dat", 12, 4, "E+160", 14, rows=10)
scaled_text("baryc2_iris/iris.dat", "iris2_tiny.dat", 6, 4, "E-200", 12)
scaled_text("baryc3_iris/base.dat", "iris3_tiny.dat", 6, 4, "E-200", 12)
with open(os.path.join(here, "nan.fac"), "w") as f:
    f.write("A001 0.15000000E+01 0.10000000E+01 0.12000000E+01-0.50000000E+00 0.10000000E+00\n")
    f.write("A002 0.25000000E+01 0.10000000E+01-0.70000000E+00            NaN 0.20000000E+00\n")
    f.write("A003 0.35000000E+01 0.10000000E+01 0.30000000E+00 0.90000000E+00-0.40000000E+00\n")
