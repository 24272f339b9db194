# Writes the R tables of this case; run with Rscript make_data.R.
# haireye_na.txt:     the hair and eye table with a missing value in its third row, as
#                     write.table writes it (NA), tabs, no quotes;
# airquality.txt:     R's airquality the same way (missing values in its first rows);
# haireye_quoted.txt: the hair and eye table as write.table writes it by default (names and
#                     text quoted), tabs, no row names;
# haireye_long.txt:   the same with a column name of 60 characters.
t <- data.frame(id = c("Black hair", "Brown hair", "Red hair", "Blond hair"),
                brown = c(68, 119, 26, 7), blue = c(20, 84, 17, 94),
                hazel = c(15, 54, 14, 10), green = c(5, 29, 14, 16))
na <- t
na$brown[3] <- NA
write.table(na, "haireye_na.txt", sep = "\t", quote = FALSE, row.names = FALSE)
write.table(airquality, "airquality.txt", sep = "\t", quote = FALSE, row.names = FALSE)
write.table(t, "haireye_quoted.txt", sep = "\t", row.names = FALSE)
long <- t
names(long)[3] <- paste0("blue", strrep("x", 56))
write.table(long, "haireye_long.txt", sep = "\t", quote = FALSE, row.names = FALSE)
