# Writes r_rownames.txt as R writes a data frame with its row names: run with Rscript make_data.R.
t <- data.frame(brown = c(68, 119, 26, 7), blue = c(20, 84, 17, 94),
                hazel = c(15, 54, 14, 10), green = c(5, 29, 14, 16),
                row.names = c("Black", "Brown", "Red", "Blond"))
write.table(t, "r_rownames.txt", sep = "\t")
