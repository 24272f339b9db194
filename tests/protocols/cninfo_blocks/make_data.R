# Makes the inputs of this case once, with Debian's r-base-core:
#   Rscript make_data.R
# A small table of counts, 6 rows by 12 columns with zero cells and one row proportional
# to another, and Ward's hierarchy of its row profiles in the chi-square metric (as in
# ../cncacr_children), written into the protocol after its cards (LECAH 2, LECIJ 2).
source("../cncacp_usarrests/pcah.R")
m <- rbind(c(12, 0, 5, 7, 3, 0, 9, 4, 1, 0, 6, 2),
           c(24, 0, 10, 14, 6, 0, 18, 8, 2, 0, 12, 4),
           c(1, 8, 0, 2, 11, 5, 0, 3, 7, 9, 0, 4),
           c(3, 6, 2, 1, 9, 7, 1, 2, 5, 8, 1, 3),
           c(0, 0, 15, 0, 0, 0, 20, 0, 0, 0, 10, 0),
           c(5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5))
f <- m / sum(m)
w <- rowSums(f)
x <- sweep(f / w, 2, sqrt(colSums(f)), "/")
d0 <- outer(w, w, function(a, b) a * b / (a + b)) * as.matrix(dist(x))^2
write_pcah(hclust(as.dist(d0), "ward.D", members = w), "blocks.cah")
writeLines(sprintf("R%03d%s", seq_len(nrow(m)),
                   apply(m, 1, function(r) paste(sprintf("%4d", as.integer(r)), collapse = ""))),
           "blocks.dat")
