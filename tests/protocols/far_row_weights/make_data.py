# Writes the tables of this case: run with /usr/bin/python3 make_data.py
# states*.dat: twelve rows of R's state.x77 (four columns) with a row weight last, as read
#              (w1), x1e+300 (p300) and x1e-300 (m300); the decimal text of the weight, as a
#              user's file would hold it.
# iris*.dat:   forty-two rows of R's iris (the vizuru_iris case's), weights 1.1, 1.7, 2.3 and
#              3.1 in turn (no two sums of them tie), scaled the same way.
import os

here = os.path.dirname(os.path.abspath(__file__))
cases = os.path.join(here, "..")
scales = {"w1": "", "p300": "E+300", "m300": "E-300", "big": "E+307"}

states = [l.rstrip("\n") for l in open(os.path.join(cases, "far_units_analyses", "states.dat"))
          if l.strip()][:12]
iris = [l.rstrip("\n") for l in open(os.path.join(cases, "vizuru_iris", "iris.txt")) if l.strip()]
# base 10 + test 3 + anonymous 1 of each species, in the order the card counts them
take = list(range(0, 10)) + list(range(50, 60)) + list(range(100, 110)) + \
       [40, 41, 42, 90, 91, 92, 140, 141, 142, 45, 95, 145]
# iris_big.dat: x1e+307, their total past the doubles
weights = ["1.1", "1.7", "2.3", "3.1"]
for name, suffix in scales.items():
    if name != "big":
      with open(os.path.join(here, "states_%s.dat" % name), "w") as f:
          for n, l in enumerate(states):
            f.write(l[:4] + "".join("%8s" % l[4 + 24 * k:28 + 24 * k].strip() for k in (0, 1, 3, 4))
                    + "%12s" % (weights[n % 4] + suffix) + "\n")
    with open(os.path.join(here, "iris_%s.dat" % name), "w") as f:
        for n, i in enumerate(take):
            f.write(iris[i][:34] + "%12s" % (weights[n % 4] + suffix) + "\n")
