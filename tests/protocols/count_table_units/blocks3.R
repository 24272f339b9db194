# The reference for blocks3.dat: Rscript blocks3.R > blocks3_reference.txt
# Three blocks linked by two cells of 1 count among blocks of millions: the eigenvalues just
# below the trivial 1 are 1 - 2.3e-9 and 1 - 1.01e-8, apart though closer to 1 than the
# solver's test of a repeated eigenvalue. Axis 1 is the first of them: block 3 against
# block 1, block 2 between (the sign of an axis is arbitrary).
library(FactoMineR)
x <- as.matrix(read.table("blocks3.dat", row.names = 1))
colnames(x) <- paste0("C", 1:8)
r <- CA(x, ncp = 3, graph = FALSE)
print(format(1 - r$eig[1:2, 1], digits = 6))
print(round(r$eig[, 1], 6))
print(round(r$row$coord, 6))
print(round(r$col$coord, 6))
