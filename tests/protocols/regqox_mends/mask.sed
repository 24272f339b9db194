# The perfect fit's residuals, their deviations and its residual sum are rounding noise
# that depends on the build's floating-point code: such values, and zeros, read as NOISE.
s/[ -]0\.[0-9]\{5,8\}E-\(0[7-9]\|[1-9][0-9]\)/ NOISE/g
s/[ -]0\.0\{5,8\}E+00/ NOISE/g
