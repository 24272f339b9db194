# Writes texts.xpt: one member, TEXTES, of five rows of two 200-character texts whose bytes
# hold, on a record of their own, the header that opens a member, and 168 bytes after it the
# name LIGNES, as member headers have it. Run with Rscript make_data.R (needs haven).
library(haven)
pad <- function(s, n) formatC(s, width = -n)
header <- paste0("HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!",
                 "000000000000000001600000000140  ")
a <- pad(paste0(strrep("x", 80), header), 200)
b <- pad(paste0(strrep("-", 48), "LIGNES  "), 200)
d <- data.frame(A = rep(a, 5), B = rep(b, 5), stringsAsFactors = FALSE)
write_xpt(d, "texts.xpt", version = 5, name = "TEXTES")
