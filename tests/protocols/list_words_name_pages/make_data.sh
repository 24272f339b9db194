#!/bin/sh
# Tab text saved by LibreOffice Calc in the code pages a heading's bytes cannot tell apart,
# for this case and interface_name_pages: sh make_data.sh (needs python3 and
# libreoffice-calc-nogui). Each table is written as UTF-8 CSV, opened by Calc and saved as
# tab text in its page (the third field of the filter's options: 33 Windows-1250, 39
# Windows-1257, 40 Windows-1258, 34 Windows-1251, 35 Windows-1253, 68 Big5, 60 Windows-932
# for half-width katakana), its text cells unquoted as Calc's dialog saves them.
set -e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
tables = {
    "czech_1250": ["id", "Město", "Řeka", "Počet"],
    "czech_case_1250": ["id", "Město", "Řeka", "řeka"],
    "lithuanian_1257": ["id", "Gyventojų", "Šalis", "Įmonės"],
    "vietnamese_1258": ["id", "Tuổi", "Giới", "Lương"],
    "greek_1253": ["id", "ΦΥΛΟ", "ΗΛΙΚΙΑ", "ΒΑΡΟΣ"],
    "cyrillic_1251": ["id", "ЮГ", "СЕВЕР", "ВЕС"],
    "chinese_big5": ["id", "體重", "身高", "年齡"],
    "katakana_932": ["id", "ﾃｽﾄ", "ｶﾅ", "ﾀｶｻ"],
}
for name, heading in tables.items():
    rows = [heading] + [[f"r{i}", str(i), str(10 * i + 1), str(100 * i + 3 * i * i)] for i in (1, 2, 3)]
    with open(f"{work}/{name}.csv", "w", encoding="utf-8") as f:
        f.write("\n".join(",".join(r) for r in rows) + "\n")
PY
for t in czech_1250:33 czech_case_1250:33 lithuanian_1257:39 vietnamese_1258:40 \
         greek_1253:35 cyrillic_1251:34 chinese_big5:68 katakana_932:60; do
  name=${t%%:*} page=${t##*:}
  soffice --headless --infilter="CSV:44,34,76,1" \
    --convert-to "txt:Text - txt - csv (StarCalc):9,34,$page,1,,0,false" --outdir "$work" \
    "$work/$name.csv" >/dev/null
  cp "$work/$name.txt" "$name.txt"
done
# The front end's case reads two of them.
cp czech_1250.txt greek_1253.txt ../interface_name_pages/
