# Writes the two tab-text tables: run with /usr/bin/python3 make_data.py (needs pandas).
import pandas as pd
t = pd.DataFrame({"id": ["Black hair", "Brown hair", "Red hair", "Blond hair"],
                  "brown": [68, 119, 26, 7], "light blue": [20, 84, 17, 94],
                  "hazel": [15, 54, 14, 10], "green": [5, 29, 14, 16]})
# The index heading is an empty cell; utf-8-sig puts a byte-order mark first.
t.set_index("id").to_csv("haireye_pandas.txt", sep="\t", encoding="utf-8-sig")
# A value pandas holds as missing is written as an empty cell.
e = t.copy()
e["hazel"] = e["hazel"].astype("float")
e.loc[2, "hazel"] = float("nan")
e.set_index("id").to_csv("haireye_empty.txt", sep="\t")
