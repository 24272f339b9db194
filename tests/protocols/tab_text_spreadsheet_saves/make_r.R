# The shapes of R's write.table that a user meets: UTF-16 without a byte-order mark, and the
# default separator (a blank). Texts written unquoted, two of them beginning with a quote.
d <- read.delim("counts_plain.txt")
write.table(d, "counts_utf16.txt", sep = "\t", row.names = FALSE, fileEncoding = "UTF-16LE")
write.table(d, "counts_blank.txt")
a <- data.frame(Id = c("c1", "c2", "c3", "c4"),
                Avis = c("\"Super produit", "bien", "\"Trop cher", "correct"),
                Note = c(5, 4, 2, 3), Prix = c(10, 12, 30, 15))
write.table(a, "avis.txt", sep = "\t", quote = FALSE, row.names = FALSE)
