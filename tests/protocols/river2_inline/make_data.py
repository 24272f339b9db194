# Rows of the river2_inline case: four qualitative variables A (2 modalities), B (3),
# C (2), D (3) in disjunctive coding; group 1 leans to A1 and B1, group 2 to A2 and B3.
# Prints the base (12 + 12), test (3 + 3) and anonymous (3) rows for the cards; the test
# rows in their own format (values in 3 columns). Run: python3 make_data.py
import random

random.seed(7)
def row(g):
    a = 0 if random.random() < (0.7 if g == 1 else 0.3) else 1
    b = random.choices([0, 1, 2], [0.5, 0.3, 0.2] if g == 1 else [0.2, 0.3, 0.5])[0]
    c = random.randrange(2)
    d = random.randrange(3)
    x = [0] * 10
    x[a] = x[2 + b] = x[5 + c] = x[7 + d] = 1
    return x
def lines(prefix, sizes, width):
    n = 0
    for g, size in enumerate(sizes, 1):
        for _ in range(size):
            n += 1
            print("%s%03d" % (prefix, n) + "".join("%*d" % (width, v) for v in row(g)))
lines("B", (12, 12), 2)
lines("T", (3, 3), 3)
lines("A", (3,), 2)
