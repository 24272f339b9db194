"""Makes the tables of the scale-line case, each in other units:
    /usr/bin/python3 make_data.py
eight rows of six quantitative columns in two groups x1e-8 and x1e+150; five rows x1e-150
and x1e+150; the six points' distances with their masses
x1e-8 and x1e+150."""
rows = [[5.1, 2.9, 6.0, 9.3, 1.6, 1.9], [5.6, 8.4, 1.7, 7.4, 3.7, 1.4],
        [6.3, 1.8, 4.0, 2.1, 8.0, 6.4], [2.5, 3.8, 9.0, 9.0, 8.4, 1.7],
        [6.0, 1.6, 3.8, 1.5, 8.1, 2.7], [2.8, 7.9, 2.5, 8.3, 4.9, 8.1],
        [2.3, 8.4, 8.3, 9.1, 3.4, 5.7], [1.8, 8.2, 1.7, 8.9, 3.6, 7.3]]
for name, k in (("rows_tiny", 1e-8), ("rows_huge", 1e150)):
    with open(name + ".dat", "w") as out:
        for i, r in enumerate(rows):
            out.write("R%02d" % (i + 1) + "".join("%16.8E" % (v * k) for v in r) + "\n")
five = [[0.0, 7.0, 0.5], [1.0, 7.0, 1.0], [2.0, 7.0, 1.5], [3.0, 7.0, 2.0], [4.0, 7.0, 2.5]]
for name, k in (("five_tiny", 1e-150), ("five_huge", 1e150)):
    with open(name + ".dat", "w") as out:
        for i, r in enumerate(five):
            out.write("I%03d" % (i + 1) + "".join("%16.8E" % (v * k) for v in r) + "\n")
dist = [1.5, 1.0, 1.5, 1.0, 1.2, 1.0, 1.0, 2.0, 1.0, 3.0, 2.0, 1.0, 2.0, 2.0, 2.0]
mass = [1.0, 2.0, 1.0, 1.0, 2.0, 1.0]
def records(values):
    lines = ["".join("%15.7E" % v for v in values[i:i + 5]) for i in range(0, len(values), 5)]
    return "\n".join(lines) + "\n"
for name, k in (("masses_tiny", 1e-8), ("masses_huge", 1e150)):
    with open(name + ".dat", "w") as out:
        out.write(records(dist) + records([m * k for m in mass]))
