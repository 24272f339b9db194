# Writes income.xpt: run with Rscript make_data.R (needs haven). The version-5 writer cuts
# INCOME_2019 and INCOME_2020 to the same eight characters, INCOME_2.
library(haven)
inc <- data.frame(id = c("A", "B", "C"), INCOME_2019 = c(1, 2, 3), INCOME_2020 = c(4, 5, 6))
write_xpt(inc, "income.xpt", version = 5, name = "income")
