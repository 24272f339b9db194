# Makes the inputs of this case once, with Debian's r-base-core and r-cran-factominer:
#   Rscript make_data.R
# children.dat: FactoMineR's children table, its 14 active rows and 5 active columns;
# children.cah: Ward's hierarchy of its row profiles in the chi-square metric (hclust
# "ward.D" on w_i w_k / (w_i + w_k) d2(i, k), members = the row masses), one record
# "(4I5,E15.8)" per node: node, size, elder, younger, level.
suppressMessages(library(FactoMineR))
data(children)
source("../cncacp_usarrests/pcah.R")
m <- as.matrix(children[1:14, 1:5])
writeLines(sprintf("C%03d%s", seq_len(nrow(m)),
                   apply(m, 1, function(r) paste(sprintf("%8d", as.integer(r)), collapse = ""))),
           "children.dat")
f <- m / sum(m)
w <- rowSums(f)
x <- sweep(f / w, 2, sqrt(colSums(f)), "/")
d0 <- outer(w, w, function(a, b) a * b / (a + b)) * as.matrix(dist(x))^2
write_pcah(hclust(as.dist(d0), "ward.D", members = w), "children.cah")
