# Makes children.dat (identifier in columns 1-4, then one I5 field per column; the missing
# counts of the supplementary rows in the supplementary columns written 0) and the files of
# identifiers in clear, from FactoMineR's children table. Run from this folder:
#   Rscript make_data.R
suppressMessages(library(FactoMineR))
data(children)
x <- as.matrix(children)
x[is.na(x)] <- 0
ids <- toupper(substr(rownames(x), 1, 4))
writeLines(sprintf("%-4s%s", ids, apply(x, 1, function(r) paste(sprintf("%5.0f", r), collapse = ""))),
           "children.dat")
writeLines(paste0("    ", substr(rownames(x), 1, 16)), "children_names.dat")
writeLines(paste0("    ", substr(colnames(x), 1, 16)), "children_cols.dat")
