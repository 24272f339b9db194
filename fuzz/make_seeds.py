#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/) from the test
fixtures and a few hand-made cases. Run from the project's top folder; the corpus is kept
in the repository, so this is only run again when the fixtures change."""
import glob
import os
import re

TOP = os.getcwd()
OUT = os.path.join(TOP, "fuzz", "corpus")


def put(target, name, data):
    d = os.path.join(OUT, target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# Format engine: items byte, kinds byte, format line, records.
formats = [
    (b"\x05\x55", "(A4,5F8.2)", "ID01    1.25    2.50    3.75    4.00    5.00\n"),
    (b"\x03\xe4", "(A4,2(1X,F8.2))", "AB   12.50   -3.25\n"),
    (b"\x03\x1b", "(2X,A4,3X,F5.0,I6)", "  ROW1   12.5   -42\n"),
    (b"\x02\x13", "(A8,E15.8)", "LONGNAME 1.23456789E+02\n"),
    (b"\x13\x55", "(A4,2F4.0/F4.0)", "AAAA   1   2\n   3\n"),
    (b"\x04\x24", "(I5,F10.3,E12.4,A6)", "   12  -1234.567  1.2345E-03ABCDEF\n"),
    (b"\x04\x00", "(2I3/(2I3))", "  1  2\n  3  4\n"),
    (b"\x03\x15", "(A4,'LIT',T10,F6.2,D12.4)", "XYZW     1.5 2.0D+01\n"),
    (b"\x02\x00", "(Z8,I4)", "0000001F  12\n"),
    (b"\x06\x55", "(A4,F8.2,/T1,2F8.2)", "ID01    1.00\n    2.00    3.00\n"),
]
for k, (head, fmt, rec) in enumerate(formats):
    put("format", "seed%02d" % k, head + (fmt + "\n" + rec).encode())

# Runs of numeric edits against single edits: count byte, width and decimals byte, edit and
# items byte, records.
runs = [
    (b"\x08\x04\x00", "ID01   1  12 123   0       7  -3  +4   9  10\n"),
    (b"\x28\x04\x00", "ID01   1   2   3   4   5\n   6   7   8   9  10\n"),
    (b"\x04\x2f\x31", "ID01 1.2345E+02 -0.5000E-01 3.0000000E+00 4.25E0 5.0000000E+00 6.0E1\n"),
    (b"\x05\x18\x10", "ID01  12.50   -3,25  1 2   \t 7   -        \n"),
    (b"\x06\x05\x03", "ID01    1   22  333 4444 55555 -6666\n"),
    (b"\x03\x04\x08", "ID01   1   2\n"),
    (b"\x09\x24\x04", "ID01  1.5 -2  9007199254740993  12345678901234567  0007\n"),
]
for k, (head, rec) in enumerate(runs):
    put("format_runs", "seed%02d" % k, head + rec.encode())

# Free form: items byte, kinds byte, records.
frees = [
    (b"\x04\x00", "1 2 3 4\n"),
    (b"\x04\x55", "1.5, 2.5e3, -3, 4D2\n"),
    (b"\x03\x3f", "'abc' \"de f\" ghi\n"),
    (b"\x06\x24", "3*1.5 2, ,\n7 'x'/\n"),
    (b"\x02\x05", "1\n\n2.0\n"),
]
for k, (head, rec) in enumerate(frees):
    put("free_form", "seed%02d" % k, head + rec.encode())

# Card files: the cards after "$PAR=." of every protocol case, and the cards of the
# table fixtures.
def card_blocks(par):
    blocks, cur = [], None
    for line in par.splitlines(True):
        if line.upper().startswith("$PAR=."):
            cur = []
            continue
        if cur is not None:
            if line.startswith("$"):
                blocks.append("".join(cur))
                cur = None
            else:
                cur.append(line)
    if cur:
        blocks.append("".join(cur))
    return blocks


for par in sorted(glob.glob(os.path.join(TOP, "tests", "protocols", "*", "prot.par"))):
    text = read(par).decode("latin-1")
    case = os.path.basename(os.path.dirname(par))
    for n, block in enumerate(b for b in card_blocks(text) if b.strip()):
        put("cards", "%s_%d" % (case, n), b"\x00" + block.encode("latin-1"))
put("cards", "fixed", b"\x00" + b"ANALYSE FIXE\n  120   12    5\n    1    3    3    3    0\n")
put("cards", "requests", b"\x08TITRE T;\nPARAM NI=5 NJ=4 NF=2;\nOPTIONS NGR=2;\n"
    b"ORGAN 1 1 0 1;\nGRAPHE X=1 Y=2 GI=3 NPAGE=2;\nGRAPHE X=1 Y=3 GJ=3 CADRE=1;\n"
    b"POIDS P1=1.5 P2=-2 P3=3E2;\nNOMS A B C D E;\nLISTE IDEN(1,4) A(5,8);\n")

# List cards: program and count byte, then the card text.
lists = [
    (0x40, "LISTE IDEN(1,4) V1(5,8,2) V2(13,8,2) V3(21,8,2) V4(29,8,2) V5(37,8,2);\n"),
    (0x10, "LISTE IDEN(1,4) X1(6,8,2) X2(15,8,2);\n"),
    (0x20, "LISTE IDEN(1,4) A(5,8,2) / B(1,8,2) C(9,8,2);\n"),
    (0x2d, "LISTE IDEN(1,4) P1(5,2) P2(7,2) P3(9,2);\n"),
    (0x00, "LISTE IDEN(1,8) X(9,15,E);\n"),
    (0x20, "FLISTE X1-X3;\n/* le format suit */ (A4,3F5.1);\n"),
    (0x30, "LISTE IDEN(1,4) 2*LONG(5,6) LARG(11,6) AGE(17,6) .5*POID(23,6);\n"),
    (0x20, "LISTE A B C;\n"),
    (0x16, "LISTE IDEN(1,4) C1(5,1) C2(6,1);\n"),
    (0x21, "FLISTE V1-V3;\n(A4,3F8.0);\n"),
]
for k, (head, card) in enumerate(lists):
    put("liste", "seed%02d" % k, bytes([head]) + card.encode())

# Formatted tables: reader byte, count byte, format line, table.
hair = read(os.path.join(TOP, "tests", "protocols", "ancorr_listing", "haireye.dat")).decode()
tables = [
    (0, 4, "(A4,4F8.0)", hair),
    (1, 4, "(A4,4I8)", hair),
    (0, 3, "(A4,2F4.0/F4.0)", "AAAA   1   2\n   3\nBBBB   4   5\n   6\n"),
    (2, 3, "(3A1)", "abc\ndef\n"),
    (3, 1, "(A4)", "ID01\nID02\n"),
    (4, 2, "(A4,2A1)", "ID01xy\nID02zw\n"),
    (5, 3, "(A4,5E14.6)", "ID01  1.000000E+00  2.000000E-01  3.000000E+00 -4.000000E+00\n"
                          "  5.000000E+00\n\nID02  1.0 2.0 3.0 4.0 5.0\n"),
    (6, 1, "(4I6,E14.6)", "     7     3     1     2  1.500000E+00\n"),
    (7, 3, "(3F8.2)", "    1.00    2.00    3.00\n    4.00    5.00    6.00\n"),
    (0, 2, "(A4,2F8.0)", "ID01 1.5,2\nID02 NaN 1e999\n"),
]
for k, (reader, count, fmt, table) in enumerate(tables):
    put("tables_text", "seed%02d" % k, bytes([reader, count - 1]) + (fmt + "\n" + table).encode())

# Binary tables: count byte, then words.
put("tables_binary", "tableau", b"\x03" + read(os.path.join(TOP, "tests", "protocols",
                                                            "tables_binary_fixed", "tableau.bin")))
import struct
rows = b"".join(name + struct.pack("<3f", *vals) for name, vals in
                [(b"ID01", (1.0, 2.0, 3.0)), (b"ID02", (4.5, -1.0, 1e30))])
put("tables_binary", "two_rows", b"\x03" + rows)
put("tables_binary", "short_row", b"\x03" + rows[:-2])

# Protocols: each case's protocol, the files it reads appended as "#FILE name" parts.
for case in sorted(glob.glob(os.path.join(TOP, "tests", "protocols", "*"))):
    par = os.path.join(case, "prot.par")
    if not os.path.isfile(par) or os.path.exists(os.path.join(case, "test-programs")):
        continue
    data = read(par)
    if re.search(rb"(?i)dos|\.\.|\\", data):
        continue
    for f in sorted(os.listdir(case)):
        p = os.path.join(case, f)
        if f in ("prot.par", "args", "stdin", "status", "clock", "mask.sed") or not os.path.isfile(p):
            continue
        body = read(p)
        if len(body) > 20000 or b"\x00" in body:
            continue
        data += b"#FILE " + f.encode() + b"\n" + body
    put("protocol", os.path.basename(case), data)

# The interface's data-set readers: the fixtures of tests/interface/fixtures.
fixtures = os.path.join(TOP, "tests", "interface", "fixtures")
for target, names in (("interface_transport", ["t.xpt", "lib3.xpt", "badoffset.xpt"]),
                      ("interface_spreadsheet", ["tab.txt", "tabs.txt", "long.txt"]),
                      ("interface_spad", ["base.spad", "order.spad"]),
                      ("interface_sas603", ["BUDGET.SSD", "BADLEN.SSD"])):
    for name in names:
        put(target, name, read(os.path.join(fixtures, name)))
