# Writes the factor files of this case: /usr/bin/python3 make_data.py
# digits.fac: twelve records of five values (inertia, weight, three factors), identifiers of
#             digits, every value written E15.9 by another tool, so that it fills its field
#             (column 5 holds a digit of the first value);
# own.fac:    the same records as the system writes them (E15.8, an empty line after each);
# wide.fac:   eight records of seven values (five factors stored), the second line of each
#             written F15.6 by another tool (blanks in its first columns);
# short.fac:  ten records, the system's form;
# mixed.fac:  the first records of own.fac, then a record of seven values: refused there;
# alien.fac:  values in fields of 10 columns: no layout can be told.
import os, random

here = os.path.dirname(os.path.abspath(__file__))
random.seed(66)
rows = [[round(random.uniform(-2, 2), 6) for _ in range(5)] for _ in range(12)]

def fortran_e(v, w, d):
    """Ew.d as a Fortran runtime writes it: 0.ddddE+xx, the leading 0 dropped when short."""
    if v == 0.0:
        mant, exp = "0." + "0" * d, 0
    else:
        s = "%.*e" % (d - 1, abs(v))
        m, e = s.split("e")
        mant, exp = "0." + m.replace(".", ""), int(e) + 1
    text = ("-" if v < 0 else "") + mant + "E%+03d" % exp
    if len(text) > w and text.startswith("-0."):
        text = "-" + text[2:]
    if len(text) > w and text.startswith("0."):
        text = text[1:]
    return text.rjust(w)

def write(name, lines):
    with open(os.path.join(here, name), "w") as out:
        out.write("".join(l + "\n" for l in lines))

weights = [1.0 + 0.25 * (i % 3) for i in range(12)]
digits, own = [], []
for i, r in enumerate(rows):
    vals = [0.5, weights[i]] + r[:3]
    digits.append("%04d" % (1001 + i) + "".join(fortran_e(v, 15, 9) for v in vals))
    own.append("E%03d" % (i + 1) + "".join(fortran_e(v, 15, 8) for v in vals))
    own.append("")
write("digits.fac", digits)
write("own.fac", own)

wide = []
for i, r in enumerate(rows[:8]):
    vals = [0.5, weights[i]] + r
    wide.append("W%03d" % (i + 1) + "".join(fortran_e(v, 15, 8) for v in vals[:5]))
    wide.append("".join("%15.6f" % v for v in vals[5:]))
write("wide.fac", wide)

write("short.fac", [l for l in own if l][:10])

mixed = [l for l in own if l][:4] + wide[8:10] + [l for l in own if l][5:7]
write("mixed.fac", mixed)

write("alien.fac", ["A%03d" % (i + 1) + "".join("%10.4f" % v for v in [0.5, 1.0] + r[:3])
                    for i, r in enumerate(rows[:4])])
