# Writes the factor and partition files of this case:  /usr/bin/python3 make_data.py
# Class 1 (four elements of weight 1) has the variances [[10, .0158], [.0158, 1]] on the
# plane 1 2: a total variance above 1, whose main axis leans from axis 1 by about a tenth of
# a degree. Class 2 is two elements.
import math
import os

here = os.path.dirname(os.path.abspath(__file__))
s = math.sqrt(20.0)
c = 0.0316 / s
t = math.sqrt(2.0 - c * c)
points = [("E001", s + 2, c + 1), ("E002", -s + 2, -c + 1), ("E003", 2, t + 1), ("E004", 2, -t + 1),
          ("E005", -3, 0.5), ("E006", -4, -0.25)]
classes = [1, 1, 1, 1, 2, 2]


def e15(v, k=0):
    """v (8 significant digits) times 10**k as the system writes it (E15.8)."""
    if v == 0.0:
        return "0.00000000E+00".rjust(15)
    m, e = ("%.7e" % v).split("e")
    e = int(e) + k + 1
    text = ("-" if m.startswith("-") else "") + "0." + m.lstrip("-").replace(".", "")
    return (text + ("E%+03d" % e if abs(e) < 100 else "%+04d" % e)).rjust(15)


for name, k in (("wide", 0),):
    with open(os.path.join(here, name + ".fac"), "w") as out:
        for ident, x, y in points:
            out.write(ident + e15(x * x + y * y, 2 * k) + e15(1.0) + e15(x, k) + e15(y, k) +
                      e15(0.0) + "\n")
with open(os.path.join(here, "wide.par"), "w") as out:
    for (ident, _, _), c in zip(points, classes):
        out.write(ident + "%5d" % c + "\n")
