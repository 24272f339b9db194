# Samples of the baryc3_iris case from R's iris: groups setosa (S), versicolor (V) and
# virginica (G), the four measurements (all positive). Rows 1, 3, ..., 49 of each species
# are base rows, rows 2, 4, ..., 46 test rows, rows 48 and 50 anonymous. Writes base.dat
# (base rows), test.dat (test rows) and anon.dat (anonymous rows).
# Run: Rscript make_data.R
sp <- as.integer(iris$Species)
k <- ave(seq_len(nrow(iris)), sp, FUN = seq_along)
line <- function(i, p) sprintf("%s%02d%s%6.1f%6.1f%6.1f%6.1f", p, k[i], c("S", "V", "G")[sp[i]],
                               iris[i, 1], iris[i, 2], iris[i, 3], iris[i, 4])
b <- which(k %% 2 == 1); t <- which(k %% 2 == 0 & k <= 46); a <- which(k %in% c(48, 50))
writeLines(line(b, "B"), "base.dat")
writeLines(line(t, "T"), "test.dat")
writeLines(line(a, "A"), "anon.dat")
cat("base", table(sp[b]), "test", table(sp[t]), "anonymous", length(a), "\n")
