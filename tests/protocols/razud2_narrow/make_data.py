# Two overlapping groups of 14 and 12 rows on nine variables, three anonymous rows.
# Run: /usr/bin/python3 make_data.py > rows.dat
import random
random.seed(5)
for g, n in ((0, 14), (1, 12), (2, 3)):
    for i in range(n):
        shift = 0.8 if g == 1 else 0.0
        vals = [random.gauss(shift * (j % 3 == 0), 1.0) + 10 * (j + 1) for j in range(9)]
        ident = "ABC"[g] + "%02d" % (i + 1)
        print("%-4s" % ident + "".join("%8.3f" % v for v in vals))
