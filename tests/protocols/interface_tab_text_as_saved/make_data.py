# Writes the tables of this case as spreadsheets and pandas write them; run with
# /usr/bin/python3 make_data.py (needs pandas). r_rownames.txt comes from make_data.R.
import pandas as pd

hair = {"brown": [68, 119, 26, 7], "blue": [20, 84, 17, 94],
        "hazel": [15, 54, 14, 10], "green": [5, 29, 14, 16]}
rows = ["H%d\t%s\r\n" % (i + 1, "\t".join(str(hair[k][i]) for k in hair)) for i in range(4)]

# Empty rows that a spreadsheet saves as tabs only, inside and after the table; a Ctrl-Z of
# an old editor after the last line.
with open("empty_rows.txt", "w", newline="") as f:
    f.write("id\tbrown\tblue\thazel\tgreen\r\n")
    f.write(rows[0] + rows[1] + "\t\t\t\t\r\n" + rows[2] + rows[3] + "\t\t\t\t\r\n\t\t\t\t\r\n\x1a")

# A spreadsheet that shows thousands writes 1,180 for one thousand one hundred and eighty.
with open("thousands.txt", "w", newline="") as f:
    f.write("id\tbrown\tblue\thazel\tgreen\r\n")
    f.write("H1\t68\t20\t15\t5\r\nH2\t1,190\t84\t54\t29\r\nH3\t26\t17\t14\t14\r\n"
            "H4\t7\t94\t10\t16\r\n")

# A range written in a cell, and a NUL that a damaged export left in one.
with open("ranges.txt", "w", newline="") as f:
    f.write("id\tbrown\tblue\thazel\tgreen\r\n" + rows[0] + "H2\t119\t84\t50-58\t29\r\n")
with open("nul.txt", "w", newline="") as f:
    f.write("id\tbrown\tblue\thazel\tgreen\r\n" + rows[0] + "H2\t119\t84\t5\x004\t29\r\n")

# pandas quotes an identifier that holds a tab, and a text that holds a line end.
t = pd.DataFrame({"ville": ["Zü\trich", "Genève", "Bâle", "Déli"], **hair})
t.to_csv("towns.txt", sep="\t", index=False)
m = pd.DataFrame({"id": ["A1", "A2", "A3", "A4"],
                  "note": ["bon", "deux\nlignes", "moyen", "bon"], **hair})
m.to_csv("multiline.txt", sep="\t", index=False)
