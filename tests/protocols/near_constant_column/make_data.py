# Writes the tables of this case:  /usr/bin/python3 make_data.py
# offset.dat: nine rows; A is 100000000.0001 ... 100000000.0009 (values thousands of rounding
#             units apart), B a second column; C holds 0.7 with its last digits changed by
#             rounding only (0.1 + 0.2 + 0.4 and the like, printed to 17 digits).
# plain.dat:  the same rows with the 1e8 offset of A removed.
import os

here = os.path.dirname(os.path.abspath(__file__))
order = [3, 7, 1, 9, 5, 2, 8, 4, 6]
b = [2.0, 7.5, 1.0, 8.0, 4.5, 1.5, 7.0, 3.0, 5.0]
c = [0.1 + 0.2 + 0.4, 0.7, 0.4 + 0.3, 0.7, 0.1 * 7, 0.7, 0.35 * 2, 0.7, 0.7]
with open(os.path.join(here, "offset.dat"), "w") as off, \
        open(os.path.join(here, "plain.dat"), "w") as plain:
    for i, k in enumerate(order):
        ident = "R%03d" % (i + 1)
        off.write("%s%16s%8.1f%22s\n" % (ident, "100000000.%04d" % k, b[i], "%.17g" % c[i]))
        plain.write("%s%16s%8.1f%22s\n" % (ident, "0.%04d" % k, b[i], "%.17g" % c[i]))
