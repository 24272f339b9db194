# Zeros that rounding noise leaves a hair below zero print with a minus sign on some builds.
s/-\(0\.0*\)\([^0-9]\|$\)/ \1\2/g
