# Makes this case's hierarchy once, with Debian's r-base-core:  Rscript make_data.R
# usarrests.cah: Ward's hierarchy of USArrests on its columns standardised with divisor n
# (the space of ANCOMP's factors, weight 1 per state), each level the Ward increase of
# inertia over the total weight 50: hclust "ward.D" on w_i w_k / (w_i + w_k) d2(i, k).
source("../cncacp_usarrests/pcah.R")
m <- as.matrix(USArrests)
n <- nrow(m)
z <- sweep(m, 2, colMeans(m))
z <- sweep(z, 2, sqrt(colSums(z^2) / n), "/")
h <- hclust(as.dist(0.5 * as.matrix(dist(z))^2), "ward.D")
h$height <- h$height / n
write_pcah(h, "usarrests.cah")
