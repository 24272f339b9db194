# Makes the factor files of this case from U.fac (ANCORR's, four factors) and Usup.fac
# (its first three records renamed): each weight (second real of a record) times a factor, or
# set to a value.
#   python3 weights.py times U.fac B.fac 1e300     (and Usup.fac Bsup.fac)
#   python3 weights.py times U.fac T.fac 1e-300    (and Usup.fac Tsup.fac)
#   python3 weights.py set U.fac E.fac 1           (and Usup.fac Esup.fac)
#   python3 weights.py set U.fac H.fac 1e308       (and Usup.fac Hsup.fac)
#   python3 weights.py set U.fac F.fac 1e-307 C005 (one weight past the doubles beside the largest)
#   python3 weights.py both U.fac G.fac 1.5e305   (inertia and weight: their totals past the doubles)
import math, sys
how, src, dst, value = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
only = sys.argv[5] if len(sys.argv) > 5 else None
NF = 4
lines = open(src).read().split('\n')
if lines[-1] == '':
    lines.pop()
per = math.ceil((NF + 2) / 5)
for r in range(0, len(lines), per):
    if only is None or lines[r][:4] == only:
        w = float(lines[r][19:34])
        w = w * value if how in ('times', 'both') else value
        lines[r] = lines[r][:19] + ('%15.8E' % w) + lines[r][34:]
        if how == 'both':
            lines[r] = lines[r][:4] + ('%15.8E' % (float(lines[r][4:19]) * value)) + lines[r][19:]
open(dst, 'w').write('\n'.join(lines) + '\n')
# The standards of NUEDYN: etalons.fac (four records of U.fac's rows renamed), E002 weighing
# 1e200 (heavy_etalons.fac) and 1e250 (far_etalons.fac) times as much, by
# ../nuedyn_far_weights/scale_weights.py etalons.fac heavy_etalons.fac 1e200 E002.
