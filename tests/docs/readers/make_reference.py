# The values that far.fac and far.cah hold, read by their fields: a 15-column real whose
# last four characters are a sign and three digits after no E is the mantissa before them,
# E, then them. Writes reference.txt: /usr/bin/python3 make_reference.py
import os

here = os.path.dirname(os.path.abspath(__file__))


def field(s):
    s = s.strip()
    if len(s) > 4 and s[-4] in "+-" and s[-5] not in "Ee":
        return float(s[:-4] + "E" + s[-4:])
    return float(s)


out = []
for line in open(os.path.join(here, "far.fac")):
    if line.strip():
        out.append(line[:4].rstrip() + " " + " ".join(
            "%.8e" % field(line[4 + 15 * i:19 + 15 * i]) for i in range(4)))
for line in open(os.path.join(here, "far.cah")):
    out.append(" ".join(line[5 * i:5 * i + 5].strip() for i in range(4)) + " " +
               "%.8e" % field(line[20:35]))
open(os.path.join(here, "reference.txt"), "w").write("\n".join(out) + "\n")
