# Makes decathlon.dat (identifier in columns 1-4, then one F8.2 field per variable: the ten
# events, then Rank and Points) from FactoMineR's decathlon table, and the reference aids
# of FactoMineR's PCA (rows 38 to 41 and the last two variables supplementary) in
# reference.txt. Run from this folder:  Rscript make_data.R
suppressMessages(library(FactoMineR))
data(decathlon)
x <- as.matrix(decathlon[, 1:12])
ids <- sprintf("D%03d", seq_len(nrow(x)))
writeLines(sprintf("%-4s%s", ids, apply(x, 1, function(r) paste(sprintf("%8.2f", r), collapse = ""))),
           "decathlon.dat")
writeLines(paste0("    ", substr(rownames(x), 1, 16)), "decathlon_names.dat")
res <- PCA(decathlon[, 1:12], ind.sup = 38:41, quanti.sup = 11:12, ncp = 4, graph = FALSE)
out <- file("reference.txt", "w")
cat("eig", sprintf("%.8f", res$eig[1:4, 1]), "\n", file = out)
w <- function(tag, m) for (i in seq_len(nrow(m)))
  cat(tag, i, sprintf("%.6f", m[i, ]), "\n", file = out)
w("ind.coord", res$ind$coord); w("ind.contrib", res$ind$contrib); w("ind.cos2", res$ind$cos2)
w("sup.coord", res$ind.sup$coord); w("sup.cos2", res$ind.sup$cos2)
w("var.coord", res$var$coord); w("var.contrib", res$var$contrib); w("var.cos2", res$var$cos2)
w("qs.coord", res$quanti.sup$coord); w("qs.cos2", res$quanti.sup$cos2)
close(out)
