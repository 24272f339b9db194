# Writes the tables of this case: run with /usr/bin/python3 make_data.py
# usa.dat:     USArrests (the scaled_columns case) in tenths, as whole numbers;
# usa_sub.dat: the same times 2^-1074: every cell a multiple of the least subnormal, exact
#              (the shortest decimal text that reads back as the value);
# swiss_sub.txt: the Swiss provinces of the regqox_swiss case in hundredths, times 2^-1074.
import math
import os

here = os.path.dirname(os.path.abspath(__file__))
rows = []
for line in open(os.path.join(here, "..", "scaled_columns", "plain.dat")):
    rows.append((line[:4], [round(float(line[4 + 12 * j:16 + 12 * j]) * 10) for j in range(4)]))
with open(os.path.join(here, "usa.dat"), "w") as f:
    for ident, vals in rows:
        f.write(ident + "".join("%24d" % v for v in vals) + "\n")
with open(os.path.join(here, "usa_sub.dat"), "w") as f:
    for ident, vals in rows:
        f.write(ident + "".join("%24s" % repr(math.ldexp(v, -1074)) for v in vals) + "\n")
with open(os.path.join(here, "swiss_sub.txt"), "w") as f:
    for line in open(os.path.join(here, "..", "regqox_swiss", "swiss.txt")):
        if line.strip():
            f.write(line[:4] + "".join("%24s" % repr(math.ldexp(round(float(line[4 + 10 * j:14 + 10 * j]) * 100), -1074))
                                       for j in range(6)) + "\n")
