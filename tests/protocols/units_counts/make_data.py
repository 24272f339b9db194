# Writes the count tables of this case from the children table (copied from the
# cncacr_children case):  /usr/bin/python3 make_data.py
# plain.dat: the table as it is; m8.dat, m150.dat, p150.dat: every count times 1e-8,
# 1e-150 and 1e+150, written as the decimal text of the scaled value (one rounding, as a
# user's file would hold). Fields of 12 columns after the identifier.
import os

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(here, "..", "cncacr_children", "children.dat")
rows = [line.split() for line in open(src)]
for name, suffix in (("plain", ""), ("m8", "E-8"), ("m150", "E-150"), ("p150", "E+150")):
    with open(os.path.join(here, name + ".dat"), "w") as out:
        for ident, *counts in rows:
            out.write(ident + "".join("%12s" % (c + suffix) for c in counts) + "\n")

# prot.par: the same steps on each table, with the same titles, so that every listing of a
# scaled table is the plain table's, byte for byte (but VIZEVU's Euclidean distances, which
# are rescaled by the factor).
LISTE = "LISTE IDEN(1,4) UNQU(5,12) CEP(17,12) BEPC(29,12) HIGH(41,12) UNIV(53,12);"
STEPS = """$RUN ANCORR
$PRT={v}_ancorr.lis
$F11={v}.dat
$F21={v}_rows.fac
$F23={v}_cols.fac
$PAR=.
TITRE Children;
PARAM NI=14 NJ=5 NF=4 STFI=1 STFJ=1;
OPTIONS IMPVP=-1;
{liste}
$RUN CNCACR
$L132
$PRT={v}_cncacr.lis
$F11=children.cah
$F12={v}.dat
$PAR=.
TITRE Children, choix automatique des variables;
PARAM NI=14 NJ=5 NVAR=3 NNS=5 INER=60;
{liste}
$RUN CNPACR
$L132
$PRT={v}_cnpacr.lis
$F11=children.part
$F12={v}.dat
$PAR=.
TITRE Children, partitions en 2, 3 et 4 classes;
PARAM NI=14 NJ=5 NVAR=3 NP=3 OPT=1;
OPTIONS IOUT=0 DIPOLES=1;
CLASSES 2 3 4;
CHOIX 1 0 1 1 0;
LISTE IDEN(1,4) K2(5,5) K3(10,5) K4(15,5);
{liste}
$RUN CNINFO
$L132
$PRT={v}_cninfo.lis
$F11=children.cah
$F12={v}.dat
$PAR=.
TITRE Children, information;
PARAM NI=14 NJ=5 NNS=4;
OPTIONS NEGUEN=1 PROFCL=1 CONTI=1 CONTCL=1 ECART=1;
{liste}
$RUN CNCAFA
$L132
$PRT={v}_cncafa.lis
$F11=children.cah
$F12={v}_rows.fac
$PAR=.
TITRE Children, facteurs;
PARAM NI=14 NF=4 NNS=4;
$RUN REPPAR
$PRT={v}_reppar.lis
$F11=children.part
$F12={v}_rows.fac
$F13={v}_cols.fac
$PAR=.
TITRE Partitions sur le plan 1 2;
PARAM NI=14 NJ=5 NF=4 NP=3 NREP=2;
CLASSES 2 3 4;
REPRES X=1 Y=2 NPART=3 IK=1 JK=3;
REPRES X=1 Y=2 NPART=2 IK=3 JK=4;
LISTE IDEN(1,4) P1(5,5) P2(10,5) P3(15,5);
$RUN DOVURO
$L132
$PRT={v}_dovuro.lis
$F11={v}.dat
$F12={v}_rows.fac
$F13={v}_cols.fac
$PAR=.
TITRE Children reordonnes;
PARAM NI=14 NJ=5 NF=4 KF=1;
OPTIONS IOUT=0 NCLAS=5 KIJ=1 KI=2 KJ=3;
{liste}
$RUN VIZEVU
$PRT={v}_vizevu.lis
$F11={v}.dat
$PAR=.
TITRE Distances entre colonnes;
PARAM NI=14 NJ=5;
OPTIONS NOUT=0 IDIST=1 NC=3;
DISTANCES 9 10;
{liste}
"""
with open(os.path.join(here, "prot.par"), "w") as out:
    out.write("$* The children table as it is, then times 1e-8, 1e-150 and 1e+150: every count program\n"
              "$* gives the same listing.\n")
    for v in ("plain", "m8", "m150", "p150"):
        out.write(STEPS.format(v=v, liste=LISTE))
    out.write("$END\n")
