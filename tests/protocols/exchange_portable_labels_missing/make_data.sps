* Writes groups.por: run with pspp make_data.sps.
* GROUPN and GROUPS share their first letters; only GROUPS, a text, has value labels here.
* Y declares 99 missing.
DATA LIST LIST /id (A4) groups (A8) groupn (F2.0) x (F8.2) y (F8.2) z (F8.2).
BEGIN DATA
A1 low 1 3 4 1
A2 high 2 5 2 6
A3 low 1 2 99 2
A4 high 2 7 3 5
END DATA.
VALUE LABELS groups 'low' 'Low group' 'high' 'High group'.
MISSING VALUES y (99).
EXPORT OUTFILE='groups.por'.
