# Makes facteurs.xpt, the factor records of a correspondence analysis of the first twenty
# states of the public USArrests table (rows) by its four variables (columns), as a data set
# of 24 observations: the 20 rows, then the 4 columns. Run from this folder:
#   Rscript make_data.R table      writes usa20.dat, the table ANCORR reads
#   ../../../build/zevan -R make_fact.par    writes rows.fac and cols.fac (ANCORR, NF=3)
#   Rscript make_data.R xpt        writes facteurs.xpt from the two factor files
# Variables: ID (state code, or the column's name), INER, POIDS, F1 F2 F3 (the inertia,
# weight and coordinates of the factor records), NOM1 NOM2 (the state's name in two
# 8-character pieces; blank for the columns).
library(haven)
x <- USArrests[1:20, c("Murder", "Assault", "UrbanPop", "Rape")]
codes <- c("AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA",
           "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD")
mode <- commandArgs(trailingOnly = TRUE)[1]
if (mode == "table") {
  writeLines(sprintf("%-4s%s", codes,
                     apply(x, 1, function(r) paste(sprintf("%8.1f", r), collapse = ""))),
             "usa20.dat")
} else {
  # A factor record: A4 then 5E15.8 on its first line (identifier, inertia, weight, F1 F2 F3).
  read_fact <- function(f) {
    l <- readLines(f)
    l <- l[seq(1, length(l), 2)]  # each record is its line and an empty one
    v <- t(sapply(l, function(s) as.numeric(substring(s, seq(5, 65, 15), seq(19, 79, 15)))))
    data.frame(ID = trimws(substr(l, 1, 4)), INER = v[, 1], POIDS = v[, 2], F1 = v[, 3],
               F2 = v[, 4], F3 = v[, 5], stringsAsFactors = FALSE, row.names = NULL)
  }
  d <- rbind(read_fact("rows.fac"), read_fact("cols.fac"))
  names <- formatC(toupper(c(rownames(x), rep("", 4))), width = -16)
  d$NOM1 <- substr(names, 1, 8)
  d$NOM2 <- substr(names, 9, 16)
  write_xpt(d, "facteurs.xpt", version = 5, name = "FACTEURS")
}
