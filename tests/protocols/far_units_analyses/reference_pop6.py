# The column factors of acppon_pop6 (covariances of state.x77 with its population in
# persons, POP weighted 2 and ILL 0.5) by numpy: run with /usr/bin/python3 reference_pop6.py
# and compare with expected/acppon_pop6.jfac (the last three reals of each record).
# Prints, for the three first axes, the eigenvalue and each column's factor
#   G(j,k) = sqrt(lambda_k) * u(j,k) / sqrt(q_j) on the matrix sqrt(q) C sqrt(q).
# It gave: eigenvalues 3.90661002e+19 7.13155448e+09 3.06624749e+05; third factors
#   POP 7.59264e-06 INC -553.497966 ILL 0.32329379 LIFE -0.57354139 MURD 1.5325371
#   HSG -4.5725720 FROS -15.461738 AREA 1.4309825 (signs as the file has them).
import os
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
X = np.array([[float(v) for v in l[4:196].split()] for l in open(os.path.join(here, "states_pop6.dat"))])
q = np.array([2, 1, .5, 1, 1, 1, 1, 1.0])
C = np.cov(X.T, bias=True)
w, v = np.linalg.eigh(np.sqrt(q)[:, None] * C * np.sqrt(q)[None, :])
order = np.argsort(w)[::-1][:3]
print(w[order])
for k in order:
    g = np.sqrt(w[k]) * v[:, k] / np.sqrt(q)
    print(g * np.sign(g[1]) * -1)
