# The reference for blocks.dat: Rscript blocks.R > blocks_reference.txt
# Two blocks that share no column: the eigenvalue 1 is double (the trivial axis and the split
# between the blocks). The first axis of the analysis is the split: each block at one point,
# -sqrt(m2/m1) and sqrt(m1/m2) for block masses m1, m2 (the sign of an axis is arbitrary).
library(FactoMineR)
x <- as.matrix(read.table("blocks.dat", row.names = 1))
colnames(x) <- paste0("C", 1:5)
r <- CA(x, ncp = 3, graph = FALSE)
print(round(r$eig[, 1], 6))
print(round(r$row$coord, 6))
print(round(r$col$coord, 6))
