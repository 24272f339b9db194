# Writes haireye.xpt, the library the front end reads and writes its results into.
# Run with Rscript make_data.R (needs haven).
library(haven)
h <- data.frame(id = c("BLAC", "BROW", "RED", "BLON"),
                brown = c(68, 119, 26, 7), blue = c(20, 84, 17, 94),
                hazel = c(15, 54, 14, 10), green = c(5, 29, 14, 16))
write_xpt(h, "haireye.xpt", version = 5, name = "haireye")
# After the run, foreign::read.xport("haireye.xpt") lists haireye, LIGNES and COLONNES.
