# Makes the inputs of this case once, with Debian's r-base-core:  Rscript make_data.R
# usarrests.dat: R's USArrests (states in R's order, identifiers U001 ... U050);
# usarrests.cah: the hierarchy of hclust(dist(z), "ward.D2") on the columns standardised
# with divisor n, one record "(4I5,E15.8)" per node: node, size, elder, younger, level.
source("pcah.R")
m <- as.matrix(USArrests)
n <- nrow(m)
writeLines(sprintf("U%03d%8.1f%8.1f%8.1f%8.1f", seq_len(n), m[, 1], m[, 2], m[, 3], m[, 4]),
           "usarrests.dat")
z <- sweep(m, 2, colMeans(m))
z <- sweep(z, 2, sqrt(colSums(z^2) / n), "/")
write_pcah(hclust(dist(z), "ward.D2"), "usarrests.cah")
