# Makes housetasks.dat (identifier in columns 1-4, then one I5 field per column) from
# ade4's housetasks table. Run from this folder:  Rscript make_data.R
suppressMessages(library(ade4))
data(housetasks)
x <- as.matrix(housetasks)
ids <- sprintf("T%03d", seq_len(nrow(x)))
writeLines(sprintf("%-4s%s", ids, apply(x, 1, function(r) paste(sprintf("%5.0f", r), collapse = ""))),
           "housetasks.dat")
# housetasks_empty.dat: the same table with an empty row after the seventh.
l <- readLines("housetasks.dat")
writeLines(c(l[1:7], "ZERO    0    0    0    0", l[8:length(l)]), "housetasks_empty.dat")
