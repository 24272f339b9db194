# Writes haireye_na.txt: run with Rscript make_data.R. R's write.table writes a missing
# value as NA (tabs, no quotes, no row names).
t <- data.frame(id = c("Black hair", "Brown hair", "Red hair", "Blond hair"),
                brown = c(68, 119, NA, 7), blue = c(20, 84, 17, 94),
                hazel = c(15, 54, 14, 10), green = c(5, 29, 14, 16))
write.table(t, "haireye_na.txt", sep = "\t", quote = FALSE, row.names = FALSE)
