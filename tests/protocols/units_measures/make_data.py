# Writes the tables of this case from R's USArrests (copied from the scaled_columns case):
#   /usr/bin/python3 make_data.py
# plain.dat: the table as it is; m8.dat: Murder times 1e-8; p6.dat: Assault times 1e+6;
# s7.dat: UrbanPop plus 1e+7; NAME_sup.dat their first five rows, as supplementary rows.
# Each value is written as
# the decimal text of the new value (one rounding, as a user's file would hold), in fields
# of 12 columns after the identifier.
import os
from decimal import Decimal

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(here, "..", "scaled_columns", "plain.dat")
rows = [line.split() for line in open(src)]
variants = {
    "plain": lambda c, v: v,
    "m8": lambda c, v: v + "E-8" if c == 0 else v,
    "p6": lambda c, v: v + "E+6" if c == 1 else v,
    "s7": lambda c, v: str(Decimal(v) + 10000000) if c == 2 else v,
}
for name, change in variants.items():
    with open(os.path.join(here, name + ".dat"), "w") as out:
        for ident, *values in rows:
            out.write(ident + "".join("%12s" % change(c, v) for c, v in enumerate(values)) + "\n")
    lines = open(os.path.join(here, name + ".dat")).readlines()[:5]
    open(os.path.join(here, name + "_sup.dat"), "w").writelines(lines)

# f_plain.fac: the factor file of a standardised analysis of the table (copied from the
# scaled_columns case); f_m150.fac and f_p150.fac: its coordinates times 1e-150 and
# 1e+150 and its inertias times their squares, written as the system writes them (E15.8);
# NAME_sup.fac their first five records.
def shifted(v, k):
    """v (8 significant digits) times 10**k, exactly as a decimal text would give it."""
    m, e = ("%.7e" % v).split("e")
    return m, int(e) + k


def e15(v, k=0):
    m, e = shifted(v, k)
    text = ("-" if m.startswith("-") else "") + "0." + m.lstrip("-").replace(".", "")
    e += 1
    return (text + ("E%+03d" % e if abs(e) < 100 else "%+04d" % e)).rjust(15)


fac = open(os.path.join(here, "..", "scaled_columns", "expected", "plain_ancomp.fac")).read()
records = [l for l in fac.split("\n") if l.strip()]
for name, k in (("plain", 0), ("m150", -150), ("p150", 150)):
    with open(os.path.join(here, "f_" + name + ".fac"), "w") as out:
        for line in records:
            values = [float(line[4 + 15 * i:19 + 15 * i]) for i in range((len(line) - 4) // 15)]
            out.write(line[:4] + e15(values[0], 2 * k) + e15(values[1]) +
                      "".join(e15(c, k) for c in values[2:]) + "\n")
    lines = open(os.path.join(here, "f_" + name + ".fac")).readlines()[:5]
    open(os.path.join(here, "f_" + name + "_sup.fac"), "w").writelines(lines)

# prot.par: the same steps on each table, with the same titles, so that each listing of a
# table in other units is the plain table's, byte for byte.
LISTE = "LISTE IDEN(1,4) MURD(5,12) ASSA(17,12) URBA(29,12) RAPE(41,12);"
MEASURES = """$RUN CAHVOR
$PRT={v}_cahvor.lis
$F11={v}.dat
$F21={v}.cah
$PAR=.
TITRE USArrests;
PARAM NI=50 NJ=4 IOPT=3 STCAH=1;
OPTIONS;
{liste}
$RUN CNCACP
$PRT={v}_cncacp.lis
$F11={v}.cah
$F12={v}.dat
$PAR=.
TITRE USArrests, choix automatique des variables;
PARAM NI=50 NJ=4 NVAR=2 NNS=5 INER=70;
{liste}
$RUN CNPACP
$PRT={v}_cnpacp.lis
$F11={v}.cah
$F12={v}.dat
$PAR=.
TITRE USArrests, coupures;
PARAM NI=50 NJ=4 NP=3 OPT=2;
OPTIONS DIPOLES=1;
CLASSES 2 3 4;
{liste}
$RUN COMPQU
$PRT={v}_compqu.lis
$F11={v}.cah
$F12={v}.dat
$F13={v}_sup.dat
$PAR=.
TITRE USArrests, seuils;
PARAM NI1=50 NJ=4 NI2=5 NNS=3 IOPT=3;
OPTIONS;
{liste}
{liste}
$RUN BOULOP
$PRT={v}_boulop.lis
$F11={v}.dat
$PAR=.
TITRE USArrests, boules;
PARAM NI=50 NJ=4 IOPT=3 NITER=5 NMAX=6;
CLASSE RAYON=1;
{liste}
"""
FACTORS = """$RUN CAHVOR
$PRT={v}_cahvor.lis
$F11={v}.fac
$F21={v}.cah
$PAR=.
TITRE Facteurs;
PARAM NI=50 NJ=3 IOPT=1 STCAH=1;
OPTIONS;
$RUN CLACAH
$PRT={v}_clacah.lis
$F11={v}.cah
$F12={v}.fac
$F21={v}.par
$PAR=.
TITRE Partitions;
PARAM NI=50 NP=3 STAF1=1;
CLASSES 2 3 4;
LISTE IDEN(1,4);
$RUN CAH2CO
$PRT={v}_cah2co.lis
$F11={v}.fac
$PAR=.
TITRE Facteurs, voisins reciproques;
PARAM NI=50 NJ=3 IOPT=1;
OPTIONS;
$RUN COMPQU
$PRT={v}_compqu.lis
$F11={v}.cah
$F12={v}.fac
$F13={v}_sup.fac
$PAR=.
TITRE Facteurs, seuils;
PARAM NI1=50 NJ=3 NI2=5 NNS=3 IOPT=1;
OPTIONS;
$RUN REPPAR
$PRT={v}_reppar.lis
$F11={v}.par
$F12={v}.fac
$PAR=.
TITRE Partitions sur le plan 1 2;
PARAM NI=50 NF=3 NP=3 NREP=1;
CLASSES 2 3 4;
REPRES X=1 Y=2 NPART=3 IK=1 JK=3;
LISTE IDEN(1,4) P1(5,5) P2(10,5) P3(15,5);
"""
with open(os.path.join(here, "prot.par"), "w") as out:
    out.write("$* USArrests as it is, with Murder times 1e-8, Assault times 1e+6, UrbanPop plus 1e+7:\n"
              "$* the standardising programs give the same listings. Then a factor file as it is\n"
              "$* and times 1e-150 and 1e+150: the same trees, partitions and ellipses.\n")
    for v in ("plain", "m8", "p6", "s7"):
        out.write(MEASURES.format(v=v, liste=LISTE))
    for v in ("f_plain", "f_m150", "f_p150"):
        out.write(FACTORS.format(v=v))
    out.write("$END\n")
