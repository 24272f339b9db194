# Makes the inputs of this case once, with Debian's r-base-core and r-cran-factominer:
#   Rscript make_data.R
# children.dat: FactoMineR's children table, its 14 active rows and 5 active columns;
# children.cah: Ward's hierarchy of its row profiles in the chi-square metric (as in
# ../cncacr_children); children.part: cutree of that hierarchy into 2, 3 and 4 classes,
# one row "(A4,3I5)" per element.
suppressMessages(library(FactoMineR))
data(children)
source("../cncacp_usarrests/pcah.R")
m <- as.matrix(children[1:14, 1:5])
ids <- sprintf("C%03d", seq_len(nrow(m)))
writeLines(sprintf("%s%s", ids,
                   apply(m, 1, function(r) paste(sprintf("%8d", as.integer(r)), collapse = ""))),
           "children.dat")
f <- m / sum(m)
w <- rowSums(f)
x <- sweep(f / w, 2, sqrt(colSums(f)), "/")
d0 <- outer(w, w, function(a, b) a * b / (a + b)) * as.matrix(dist(x))^2
h <- hclust(as.dist(d0), "ward.D", members = w)
write_pcah(h, "children.cah")
k <- cutree(h, k = 2:4)
writeLines(sprintf("%s%5d%5d%5d", ids, k[, 1], k[, 2], k[, 3]), "children.part")
