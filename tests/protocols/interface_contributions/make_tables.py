#!/usr/bin/env python3
"""Writes the spreadsheet text tables of this case from the files of the direct protocol
cases, so that a step prepared from a data set and the direct step read the same values:

  children.txt  ID, the five counts of children.dat, K2 K3 K4 of children.part
  chitree.txt   _NUM _P _A _B _D: the records of children.cah
  chifac.txt    ID F1-F4 IN PD: ANCORR's factor file of cncafa_children (IN the inertia
                column, PD the weight), values as the file holds them
  usarrest.txt  ID, the four values of usarrests.dat, P2 P3 P4 of usarrests.part
  usatree.txt   the records of cncacp_usarrests/usarrests.cah
  usafac.txt    ID F1-F4 IN PD P2 P3 P4: ANCOMP's factor file of cnpafa_usarrests's first
                step (give its path as the first argument; it is not kept by that case)

Run from this folder:  python3 make_tables.py /path/to/usarrests.fac
"""
import sys

P = ".."


def lines(path):
    with open(path) as f:
        return [l.rstrip("\n") for l in f if l.strip()]


def write(name, heading, rows):
    with open(name, "w") as f:
        f.write("\t".join(heading) + "\n")
        for r in rows:
            f.write("\t".join(r) + "\n")


def fields(line, widths):
    out, at = [], 0
    for w in widths:
        out.append(line[at:at + w].strip())
        at += w
    return out


def tree(path):
    return [fields(l, [5, 5, 5, 5, 15]) for l in lines(path)]


def fact(path):
    """Records of "(A4,5E15.8/(5E15.8))": identifier, inertia, weight, factors."""
    ls = lines(path)
    recs, k = [], 0
    while k < len(ls):
        head, rest = ls[k], ls[k + 1]
        k += 2
        vals = [head[4 + 15 * j:4 + 15 * (j + 1)].strip() for j in range(5)]
        vals += [rest[15 * j:15 * (j + 1)].strip() for j in range(len(rest) // 15)]
        recs.append([head[:4]] + vals)
    return recs


def part(path):
    return {l[:4]: l[4:].split() for l in lines(path)}


chi = lines(f"{P}/cncacr_children/children.dat")
chp = part(f"{P}/cnpacr_children/children.part")
write("children.txt", ["ID", "UNQU", "CEP", "BEPC", "HIGH", "UNIV", "K2", "K3", "K4"],
      [[l[:4]] + l[4:].split() + chp[l[:4]] for l in chi])
write("chitree.txt", ["_NUM", "_P", "_A", "_B", "_D"], tree(f"{P}/cncacr_children/children.cah"))
write("chifac.txt", ["ID", "F1", "F2", "F3", "F4", "IN", "PD"],
      [[r[0]] + r[3:7] + [r[1], r[2]] for r in fact(f"{P}/cncafa_children/expected/children.fac")])
usa = lines(f"{P}/cncacp_usarrests/usarrests.dat")
usp = part(f"{P}/cnpacp_usarrests/usarrests.part")
write("usarrest.txt", ["ID", "MURD", "ASSA", "URBA", "RAPE", "P2", "P3", "P4"],
      [[l[:4]] + l[4:].split() + usp[l[:4]] for l in usa])
write("usatree.txt", ["_NUM", "_P", "_A", "_B", "_D"], tree(f"{P}/cncacp_usarrests/usarrests.cah"))
if len(sys.argv) > 1:
    write("usafac.txt", ["ID", "F1", "F2", "F3", "F4", "IN", "PD", "P2", "P3", "P4"],
          [[r[0]] + r[3:7] + [r[1], r[2]] + usp[r[0]] for r in fact(sys.argv[1])])
