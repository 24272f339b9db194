# Makes the samples of the river2_poison case from FactoMineR's poison table: the groups
# are Sick (group 1 Sick_y, group 2 Sick_n), the qualitative variables Sex and five foods
# (12 modalities, complete disjunctive coding). Rows 51 to 55 are anonymous, every third
# row of 1 to 50 is a test row, the others base rows; each sample lists group 1 first.
# Writes base.dat (base rows, then test rows: LECIT=-1) and anon.dat (for the cards).
library(FactoMineR)
data(poison)
vars <- c("Sex", "Potato", "Fish", "Mayo", "Courgette", "Cheese")
X <- do.call(cbind, lapply(vars, function(v) {
  m <- model.matrix(~ poison[[v]] - 1); colnames(m) <- levels(poison[[v]]); m }))
id <- sprintf("P%03d", seq_len(nrow(X)))
grp <- ifelse(poison$Sick == "Sick_y", 1, 2)
n <- seq_len(nrow(X))
kind <- ifelse(n > 50, "A", ifelse(n %% 3 == 0, "T", "B"))
row_line <- function(i) paste0(id[i], paste(sprintf("%2d", X[i, ]), collapse = ""))
ordered <- function(k) { r <- which(kind == k); r[order(grp[r], r)] }
b <- ordered("B"); t <- ordered("T"); a <- which(kind == "A")
writeLines(c(sapply(b, row_line), sapply(t, row_line)), "base.dat")
writeLines(sapply(a, row_line), "anon.dat")  # pasted after the cards of prot.par
cat("NIB", length(b), "groups", table(grp[b]), "NIT", length(t), "groups", table(grp[t]),
    "NIA", length(a), "\n")
