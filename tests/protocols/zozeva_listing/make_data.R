# Makes iris.dat (identifier in columns 1-4, then four F6.1 fields) from R's iris table.
# Run from this folder:  Rscript make_data.R
x <- as.matrix(iris[, 1:4])
writeLines(sprintf("I%03d%s", seq_len(nrow(x)), apply(x, 1, function(r) paste(sprintf("%6.1f", r), collapse = ""))),
           "iris.dat")
