# Writes haireye_pandas_quotes.txt: run with /usr/bin/python3 make_data.py (needs pandas).
# pandas quotes a cell only when it holds a quote, a tab or a line end: an identifier with a
# quote in it, and a text cell holding a tab.
import pandas as pd
t = pd.DataFrame({"id": ['M"01', "M02", "M03", "M04"],
                  "note": ["noir\tfonce", "chatain", "roux", "blond"],
                  "brown": [68, 119, 26, 7], "blue": [20, 84, 17, 94],
                  "hazel": [15, 54, 14, 10], "green": [5, 29, 14, 16]})
t.to_csv("haireye_pandas_quotes.txt", sep="\t", index=False)
