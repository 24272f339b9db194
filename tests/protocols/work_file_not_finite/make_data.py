# Writes the tables of this case: run with /usr/bin/python3 make_data.py
# usa_huge.dat:  the first ten rows of USArrests (the scaled_columns case) x1e+200, as text;
# euro_huge.dist: the distances of the cahdis_criteria case x1e+200, in E15.7 fields;
# haireye_mixed.dat: the hair and eye colour table, its first column x1e+200, the others
#                x1e-200;
# haireye_rows.dat: the same, its first row x1e+200, the others x1e-200.
import os

here = os.path.dirname(os.path.abspath(__file__))
cases = os.path.join(here, "..")
with open(os.path.join(here, "usa_huge.dat"), "w") as f:
    for line in list(open(os.path.join(cases, "scaled_columns", "plain.dat")))[:10]:
        f.write(line[:4] + "".join("%12s" % (line[4 + 12 * j:16 + 12 * j].strip() + "E+200")
                                   for j in range(4)) + "\n")
values = [float(v) * 1e200 for v in open(os.path.join(cases, "cahdis_criteria", "eurodist.dist")).read().split()]
with open(os.path.join(here, "euro_huge.dist"), "w") as f:
    for i in range(0, len(values), 5):
        f.write("".join("%15.7E" % v for v in values[i:i + 5]) + "\n")
hair = [("BLAC", [68, 20, 15, 5]), ("BROW", [119, 84, 54, 29]),
        ("RED ", [26, 17, 14, 14]), ("BLON", [7, 94, 10, 16])]
with open(os.path.join(here, "haireye_mixed.dat"), "w") as f:
    for ident, row in hair:
        f.write(ident + "".join("%12s" % (str(v) + ("E+200" if j == 0 else "E-200"))
                                for j, v in enumerate(row)) + "\n")
with open(os.path.join(here, "haireye_rows.dat"), "w") as f:
    for i, (ident, row) in enumerate(hair):
        f.write(ident + "".join("%12s" % (str(v) + ("E+200" if i == 0 else "E-200")) for v in row)
                + "\n")
