# Writes the tables of this case from R's USArrests (copied from the cnpacp_usarrests case):
#   /usr/bin/python3 make_data.py
# plain.dat:  the table as it is, four fields of 12 columns after the identifier;
# scaled.dat: the same with Murder times 1e-200 and Assault times 1e+200, written as the
#             decimal text of the scaled value (one rounding, as a user's file would hold);
# plain_sup.dat, scaled_sup.dat: their first ten rows, as supplementary elements.
import os

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(here, "..", "cnpacp_usarrests", "usarrests.dat")
rows = [line.split() for line in open(src)]
with open(os.path.join(here, "plain.dat"), "w") as plain, \
        open(os.path.join(here, "scaled.dat"), "w") as scaled:
    for ident, murder, assault, urban, rape in rows:
        plain.write("%s%12s%12s%12s%12s\n" % (ident, murder, assault, urban, rape))
        scaled.write("%s%12s%12s%12s%12s\n" % (ident, murder + "E-200", assault + "E+200", urban, rape))
for name in ("plain", "scaled"):
    lines = open(os.path.join(here, name + ".dat")).readlines()[:10]
    open(os.path.join(here, name + "_sup.dat"), "w").writelines(lines)
