# Makes ids.xpt: five rows whose numeric identifiers reach 5 columns (10000, 12345).
#   Rscript make_ids.R
library(haven)
t <- data.frame(ID = c(9998, 9999, 10000, 12345, 10001),
                POIDS = c(60, 72, 65, 80, 55), TAILLE = c(1.70, 1.82, 1.75, 1.90, 1.60))
write_xpt(t, "ids.xpt", version = 5, name = "IDS")
