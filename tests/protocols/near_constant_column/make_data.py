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
# offset12.dat: twelve rows; A is 100000000.0001 ... 100000000.0009 again, B, C and D three
#               more columns; plain12.dat: the same with the offset of A removed.
b12 = [12.6603, 30.5921, 1.6452, 22.3307, 45.1180, 8.9034, 17.4410, 39.0028, 5.5571,
       27.8196, 33.7045, 14.2289]
c12 = [53.5383, 60.0576, 76.9975, 12.4410, 88.0301, 41.7726, 25.0093, 67.3358, 19.8841,
       48.6612, 70.1127, 33.9984]
d12 = [1.8498, 0.3276, 1.2968, 4.1120, 2.7731, 0.9045, 3.6652, 1.1183, 4.8807, 2.2214,
       0.5519, 3.3390]
with open(os.path.join(here, "offset12.dat"), "w") as off, \
        open(os.path.join(here, "plain12.dat"), "w") as plain:
    for i in range(12):
        ident = "R%03d" % (i + 1)
        k = (i * 7) % 9 + 1
        rest = "%12.4f%12.4f%12.4f\n" % (b12[i], c12[i], d12[i])
        off.write("%s%16s%s" % (ident, "100000000.%04d" % k, rest))
        plain.write("%s%16s%s" % (ident, "0.%04d" % k, rest))
