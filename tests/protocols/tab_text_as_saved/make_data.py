# Writes the tables of this case as the tools that users save them with write them; run with
# /usr/bin/python3 make_data.py (needs pandas). r_rownames.txt comes from make_data.R.
import pandas as pd

towns = ["Genève", "Zürich", "Bâle", "Lausanne"]
hair = {"brown": [68, 119, 26, 7], "blue": [20, 84, 17, 94],
        "hazel": [15, 54, 14, 10], "green": [5, 29, 14, 16]}

# A spreadsheet's tab text (CRLF): age ranges and a year-month typed as text.
with open("ranges.txt", "w", newline="") as f:
    f.write("id\tage\tpoids\ttaille\r\n")
    for i, (age, w, h) in enumerate([("25", 61, 170), ("58-68", 72, 168), ("40", 80, 181),
                                      ("33", 58, 160)]):
        f.write("P%02d\t%s\t%d\t%d\r\n" % (i + 1, age, w, h))
with open("months.txt", "w", newline="") as f:
    f.write("id\tmois\tventes\r\n")
    for i, (m, v) in enumerate([("2023-12", 12), ("2024-01", 15), ("2024-02", 9)]):
        f.write("M%02d\t%s\t%d\r\n" % (i + 1, m, v))

# A spreadsheet that shows thousands: 1,180 beside 950, a decimal comma elsewhere.
with open("thousands.txt", "w", newline="") as f:
    f.write("id\tsurface\tprix\tnote\r\n")
    for i, (s, p, n) in enumerate([("950", "120", "3,5"), ("1,180", "150", "4,25"),
                                    ("1,420", "171", "2,5"), ("870", "99", "3,75"),
                                    ("1,005", "140", "4")]):
        f.write("L%02d\t%s\t%s\t%s\r\n" % (i + 1, s, p, n))

# Empty rows that a spreadsheet saves as tabs only, inside and after the table.
with open("empty_rows.txt", "w", newline="") as f:
    f.write("id\tbrown\tblue\thazel\tgreen\r\n")
    for i in range(4):
        f.write("H%d\t%s\r\n" % (i + 1, "\t".join(str(hair[k][i]) for k in hair)))
        if i == 1:
            f.write("\t\t\t\t\r\n")
    f.write("\t\t\t\t\r\n\t\t\t\t\r\n")

# pandas quotes an identifier that holds a tab; UTF-8 names and identifiers.
t = pd.DataFrame({"ville": ["Zü\trich", "Genève", "Bâle", "Déli"], **hair})
t.to_csv("zurich.txt", sep="\t", index=False)
u = pd.DataFrame({"Ville": towns, "Âge": [31, 45, 28, 52], "Éducation": [12, 16, 9, 14],
                  "Déli": [3, 1, 4, 2], "poids": [70, 82, 66, 75]})
u.to_csv("accents.txt", sep="\t", index=False)
u.assign(taille=[170, 181, 165, 176]).to_csv("accents_latin1.txt", sep="\t", index=False,
                                           encoding="latin-1")
u.to_csv("unicode.txt", sep="\t", index=False, encoding="utf-16")

# pandas quotes a text that holds a line end: the row then runs over two lines.
m = pd.DataFrame({"id": ["A1", "A2", "A3", "A4"],
                  "note": ["bon", "deux\nlignes", "moyen", "bon"], **hair})
m.to_csv("multiline.txt", sep="\t", index=False)

# pandas' default separator is the comma.
pd.DataFrame({"id": ["H1", "H2", "H3", "H4"], **hair}).to_csv("commas.txt", index=False)

# A heading of 10,000 columns, and three rows.
with open("wide.txt", "w") as f:
    f.write("id\t" + "\t".join("v%d" % j for j in range(10000)) + "\n")
    for i in range(3):
        f.write("W%d\t" % i + "\t".join(str(1 + (i + j) % 3) for j in range(10000)) + "\n")

# An old editor's file: a Ctrl-Z after the last line.
with open("ctrlz.txt", "w", newline="") as f:
    f.write("id\tbrown\tblue\thazel\tgreen\r\n")
    for i in range(4):
        f.write("H%d\t%s\r\n" % (i + 1, "\t".join(str(hair[k][i]) for k in hair)))
    f.write("\x1a")
