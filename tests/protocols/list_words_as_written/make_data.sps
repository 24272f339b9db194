* Portable files whose names and identifiers are beyond ASCII:  pspp make_data.sps (in a UTF-8 locale)
DATA LIST LIST /ID (A12) Длина Длительность Доход.
BEGIN DATA
Gdańsk 1 10 100
東京都 2 20 200
Kraków 3 30 300
END DATA.
EXPORT /OUTFILE='cyrillic.por'.
DATA LIST LIST /ID (A8) الوزن الطول العمر المدة.
BEGIN DATA
a 1 2 3 4
b 5 6 7 8
END DATA.
EXPORT /OUTFILE='arabic.por'.
