# Makes the inputs of this case once, with Debian's r-base-core:  Rscript make_data.R
# usarrests.dat: R's USArrests (identifiers U001 ... U050); usarrests.cah: the hierarchy
# of hclust(dist(z), "ward.D2") on the columns standardised with divisor n (as in
# ../cncacp_usarrests); usarrests.part: cutree of it into 2, 3 and 4 classes, one row
# "(A4,3I5)" per element.
source("../cncacp_usarrests/pcah.R")
m <- as.matrix(USArrests)
n <- nrow(m)
ids <- sprintf("U%03d", seq_len(n))
writeLines(sprintf("%s%8.1f%8.1f%8.1f%8.1f", ids, m[, 1], m[, 2], m[, 3], m[, 4]),
           "usarrests.dat")
z <- sweep(m, 2, colMeans(m))
z <- sweep(z, 2, sqrt(colSums(z^2) / n), "/")
h <- hclust(dist(z), "ward.D2")
write_pcah(h, "usarrests.cah")
k <- cutree(h, k = 2:4)
writeLines(sprintf("%s%5d%5d%5d", ids, k[, 1], k[, 2], k[, 3]), "usarrests.part")
