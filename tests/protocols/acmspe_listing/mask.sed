# Eigenvalues of a null axis are rounding noise; only their smallness matters.
s/^[ -]0\.[0-9]\{8\}E-1[0-9]$/ null eigenvalue/
