# The shapes of R's write.table that a user meets: UTF-16 without a byte-order mark, and the
# default separator (a blank).
d <- read.delim("counts_plain.txt")
write.table(d, "counts_utf16.txt", sep = "\t", row.names = FALSE, fileEncoding = "UTF-16LE")
write.table(d, "counts_blank.txt")
