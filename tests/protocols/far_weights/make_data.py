# Writes the tables of this case: run with /usr/bin/python3 make_data.py
# states*.dat: twelve rows of R's state.x77 (four columns) with a row weight last, as read
#              (w1), x1e+300 (p300), x1e-300 (m300) and x1e+307 (big: a row's weight times its
#              distance past the doubles); the decimal text of the weight, as a user's file
#              would hold it.
# counts*.dat: the children table (the units_counts case's) as read and x1e+300, x1e-300,
#              x1e+306 (its total past the doubles);
# factors*.fac: ANCORR's factor file of the children table (the nuedyn_far_weights case's),
#              inertia and weight of each record x1e+300, x1e-300 and x3e+305 (total weight
#              past the doubles);
# masses*.dat: the distances and masses of the count_table_units case, masses x1e+300,
#              x1e-300 and x5e+307 (total past the doubles);
# afm*.dat:   the afmult_listing case's ten rows with a row weight last (1.1, 1.7, 2.3, 3.1
#              in turn), as read, x1e+300, x1e-300 and x1e+307;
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
    with open(os.path.join(here, "states_%s.dat" % name), "w") as f:
        for n, l in enumerate(states):
          f.write(l[:4] + "".join("%8s" % l[4 + 24 * k:28 + 24 * k].strip() for k in (0, 1, 3, 4))
                  + "%12s" % (weights[n % 4] + suffix) + "\n")
    with open(os.path.join(here, "iris_%s.dat" % name), "w") as f:
        for n, i in enumerate(take):
            f.write(iris[i][:34] + "%12s" % (weights[n % 4] + suffix) + "\n")

counts = [l.rstrip("\n") for l in open(os.path.join(cases, "units_counts", "plain.dat")) if l.strip()]
for name, suffix in (("w1", ""), ("p300", "E+300"), ("m300", "E-300"), ("big", "E+306")):
    with open(os.path.join(here, "counts_%s.dat" % name), "w") as f:
        for l in counts:
            f.write(l[:4] + "".join("%12s" % (l[4 + 12 * k:16 + 12 * k].strip() + suffix)
                                    for k in range(5)) + "\n")
fac = [l.rstrip("\n") for l in open(os.path.join(cases, "nuedyn_far_weights", "children.fac"))]
nuage = [float(v) for v in open(os.path.join(cases, "count_table_units", "nuage.dat")).read().split()]
for name, k in (("w1", 1.0), ("p300", 1e300), ("m300", 1e-300), ("big", 3e305)):
    with open(os.path.join(here, "factors_%s.fac" % name), "w") as f:
        for l in fac:
            if l[:1] not in (" ", "") and len(l) >= 34:
                l = l[:4] + "%15.8E" % (float(l[4:19]) * k) + "%15.8E" % (float(l[19:34]) * k) + l[34:]
            f.write(l + "\n")
for name, k in (("w1", 1.0), ("p300", 1e300), ("m300", 1e-300), ("big", 5e307)):
    v = nuage[:15] + [m * k for m in nuage[15:]]
    with open(os.path.join(here, "masses_%s.dat" % name), "w") as f:
        for i in range(0, len(v), 5):
            f.write("".join("%15.7E" % x for x in v[i:i + 5]) + "\n")

afm = [l.rstrip("\n") for l in open(os.path.join(cases, "afmult_listing", "afm10.dat")) if l.strip()]
for name, suffix in scales.items():
    with open(os.path.join(here, "afm_%s.dat" % name), "w") as f:
        for n, l in enumerate(afm):
            f.write(l.ljust(59) + "%10s" % (weights[n % 4] + suffix) + "\n")
