# The table of the REREZ3 benches: identifier in columns 1-4, then 20 values in F9.3 fields,
# four groups of equal size whose means are apart on every other variable (fixed seed), in
# big.dat, and the protocol big.par that analyses it.
#   /usr/bin/python3 bench/rerez3_table.py ROWS NPAS MEM
import sys
import numpy as np

ni, npas, mem = (int(a) for a in sys.argv[1:4])
rng = np.random.default_rng(20261214)
nj, ng = 20, 4
x = rng.normal(0.0, 1.0, (ni, nj)) + np.arange(nj) * 0.5
x[:, 1:] += 0.3 * x[:, :-1]
g = np.repeat(np.arange(ng), ni // ng)
x[:, ::2] += 0.3 * g[:, None]
digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
with open("big.dat", "w") as out:
    for i in range(ni):
        ident = "".join(digits[(i // 36 ** k) % 36] for k in (3, 2, 1, 0))
        out.write(ident + "".join("%9.3f" % v for v in x[i]) + "\n")
with open("big.par", "w") as par:
    par.write("$MEM=%d\n$RUN REREZ3\n$PRT=big.lis\n$F11=big.dat\n$PAR=.\n" % mem)
    par.write("TITRE Tableau de %d lignes et 20 variables;\n" % ni)
    par.write("PARAM NIB=%d NJ=20 NG=4 NPAS=%d IMPI=2;\n" % (ni, npas))
    par.write("GROUPES G1 G2 G3 G4;\nGRBASE 4*%d;\n" % (ni // ng))
    items = ["IDEN(1,4)"] + ["V%d(%d,9)" % (j + 1, 5 + 9 * j) for j in range(nj)]
    line = "LISTE"
    for it in items:
        if len(line) + 1 + len(it) > 78:
            par.write(line + "\n")
            line = " "
        line += " " + it
    par.write(line + ";\n$END\n")
