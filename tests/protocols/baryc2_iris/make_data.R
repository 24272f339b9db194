# Samples of the baryc2_iris case from R's iris: group 1 versicolor, group 2 virginica,
# the four measurements (all positive). Rows 1, 3, 5, ... of each species are base rows,
# rows 2, 4, ..., 46 test rows, rows 48 and 50 anonymous. Writes iris.dat (base rows, then
# test rows: LECIT=-1) and anon.dat (pasted after the first step's cards in prot.par;
# iris2.dat is iris.dat followed by anon.dat, for the second step).
# Run: Rscript make_data.R
d <- iris[iris$Species != "setosa", ]
sp <- ifelse(d$Species == "versicolor", 1, 2)
k <- ave(seq_len(nrow(d)), sp, FUN = seq_along)
line <- function(i, p) sprintf("%s%02d%s%6.1f%6.1f%6.1f%6.1f", p, k[i], c("V", "G")[sp[i]],
                               d[i, 1], d[i, 2], d[i, 3], d[i, 4])
b <- which(k %% 2 == 1); t <- which(k %% 2 == 0 & k <= 46); a <- which(k %in% c(48, 50))
writeLines(c(line(b, "B"), line(t, "T")), "iris.dat")
writeLines(line(a, "A"), "anon.dat")
cat("base", table(sp[b]), "test", table(sp[t]), "anonymous", length(a), "\n")
