# Makes the factor files of this case: the weights (third value) of a factor file times a factor.
# python3 scale_weights.py children.fac far.fac 3e305 (and etalons.fac far_etalons.fac 3e305,
# children.fac tiny.fac and etalons.fac tiny_etalons.fac 1e-300);
# children.fac is ANCORR's on the children table.
import sys
# scale_weights.py in out factor [ID]: multiplies the weight (third field) of each factor record
src, dst, k = sys.argv[1], sys.argv[2], float(sys.argv[3])
only = sys.argv[4] if len(sys.argv) > 4 else None
out = []
for line in open(src):
    line = line.rstrip('\n')
    if len(line) >= 34 and line[:4].strip() and not line[4:19].strip() == '' and (len(line)-4) % 15 == 0:
        if only is None or line[:4] == only:
            w = float(line[19:34]) * k
            line = line[:19] + ('%15.8E' % w).replace('E+', 'E+').rjust(15) + line[34:]
    out.append(line)
open(dst, 'w').write('\n'.join(out) + '\n')
