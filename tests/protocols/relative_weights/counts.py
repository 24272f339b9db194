# Makes the contingency tables of this case from children.dat (14 rows of five counts, 8
# columns each): Uctg.dat the counts as they are, Hctg.dat each count times 2^1016 (its total
# past the doubles), 25 columns a value, every digit kept.
#   python3 counts.py
rows = [l.rstrip('\n') for l in open('children.dat')]
for name, k in (('Uctg.dat', 1.0), ('Hctg.dat', 2.0 ** 1016)):
    with open(name, 'w') as f:
        for l in rows:
            vals = [float(l[4 + 8 * j:12 + 8 * j]) for j in range(5)]
            f.write(l[:4] + ''.join('%25.17E' % (v * k) for v in vals) + '\n')
