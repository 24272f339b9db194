# Writes haireye_r.txt (tabs) and haireye_blanks.txt (blanks); run with Rscript make_data.R.
# haireye_pandas.txt comes from make_data.py.
t <- data.frame(id = c("Black hair", "Brown hair", "Red hair", "Blond hair"),
                brown = c(68, 119, 26, 7), `light blue` = c(20, 84, 17, 94),
                hazel = c(15, 54, 14, 10), green = c(5, 29, 14, 16), check.names = FALSE)
write.table(t, "haireye_r.txt", sep = "\t", quote = FALSE, row.names = FALSE)
names(t)[3] <- "blue"
write.table(t, "haireye_blanks.txt", sep = " ", quote = FALSE, row.names = FALSE)
