# Makes the cut files of this case and of exchange_cut_portable:  Rscript make_cut_files.R
# Twelve observations of an identifier and three numbers (28 bytes each), cut after the
# first observation and 9 bytes of the second.
library(haven)
set.seed(52)
d <- data.frame(ID = sprintf("R%03d", 1:12), A = round(runif(12, 1, 50)),
                B = round(runif(12, 1, 50)), C = round(runif(12, 1, 50)),
                stringsAsFactors = FALSE)
write_xpt(d, "whole.xpt", version = 5, name = "TWELVE")
x <- readBin("whole.xpt", "raw", file.size("whole.xpt"))
# The observations start after the record whose key is "HEADER...OBS".
key <- charToRaw("HEADER RECORD*******OBS     HEAD")
heads <- which(sapply(seq(1, length(x), 80), function(i) all(x[i:(i + 31)] == key)))
first <- (heads - 1) * 80 + 80
writeBin(x[1:(first + 28 + 9)], "cut.xpt")
invisible(file.remove("whole.xpt"))
# The portable file that pspp wrote for the exchange tests, cut inside its second case,
# after the identifier and two of its four numbers.
p <- readBin("../../exchange/fixtures/haireye_plain.por", "raw", 738)
at <- grepRaw("BROW3T/2O/", p)
writeBin(p[1:(at + 9)], "../exchange_cut_portable/cut.por")
