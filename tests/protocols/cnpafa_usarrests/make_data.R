# Makes the partitions of this case once, with Debian's r-base-core:  Rscript make_data.R
# usarrests.cah (copied from ../cncafa_usarrests): Ward's hierarchy of USArrests standardised
# with divisor n; usarrests.part: cutree of the same hclust tree into 2, 3 and 4 classes, one
# row "(A4,3I5)" per element, identifiers U001 ... U050 as in usarrests.dat.
source("../cncacp_usarrests/pcah.R")
m <- as.matrix(USArrests)
n <- nrow(m)
z <- sweep(m, 2, colMeans(m))
z <- sweep(z, 2, sqrt(colSums(z^2) / n), "/")
h <- hclust(as.dist(0.5 * as.matrix(dist(z))^2), "ward.D")
h$height <- h$height / n
write_pcah(h, "check.cah")
stopifnot(identical(readLines("check.cah"), readLines("usarrests.cah")))
file.remove("check.cah")
k <- cutree(h, k = 2:4)
writeLines(sprintf("U%03d%5d%5d%5d", seq_len(n), k[, 1], k[, 2], k[, 3]), "usarrests.part")
