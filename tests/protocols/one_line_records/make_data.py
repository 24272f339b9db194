# Writes the files of this case:  /usr/bin/python3 make_data.py
# oneline.fac: six factor records of exactly five values (inertia, weight, three factors), one
#              line each, as a user or another tool writes them;
# written.fac: the same records as the writers lay them out, an empty line after each;
# full.fac:    the same records one line each, every value filling its 15 columns (column 5
#              of each line is a digit of the first value);
# oneline.par, written.par: six elements in fifteen partitions of two classes, fifteen class
#              numbers a record, in the same two forms; table.dat: their two variables.
import os

here = os.path.dirname(os.path.abspath(__file__))
factors = [(1.0, 2.0, 0.5), (1.2, 2.1, 0.4), (0.9, 1.8, 0.6),
           (-1.0, -2.0, 0.1), (-1.1, -1.9, 0.2), (-0.8, -2.2, 0.0)]
def e15(v):
    if v == 0.0:
        return " 0.00000000E+00"
    m, e = ("%.7e" % v).split("e")
    digits = m.replace("-", "").replace(".", "")
    exp = int(e) + 1
    return "%s0.%sE%+03d" % ("-" if v < 0 else " ", digits, exp)
def write(name, lines, blank):
    with open(os.path.join(here, name), "w") as out:
        for line in lines:
            out.write(line + "\n")
            if blank:
                out.write("\n")
fact = ["F%03d" % (i + 1) + e15(1.0) + e15(1.0) + "".join(e15(v) for v in f)
        for i, f in enumerate(factors)]
part = ["F%03d" % (i + 1) + "".join("%5d" % (1 if (i < 3) != (p % 4 == 3 and i == 0) else 2)
                                    for p in range(15)) for i in range(6)]
write("oneline.fac", fact, False)
write("written.fac", fact, True)
def full15(v):
    return "%15.9E" % v if v >= 0 else "%15.8E" % v
write("full.fac", ["F%03d" % (i + 1) + full15(1.0) + full15(1.0) + "".join(full15(v) for v in f)
                   for i, f in enumerate(factors)], False)
write("oneline.par", part, False)
write("written.par", part, True)
with open(os.path.join(here, "table.dat"), "w") as out:
    for i, f in enumerate(factors):
        out.write("F%03d%8.2f%8.2f\n" % (i + 1, f[0], f[1]))
