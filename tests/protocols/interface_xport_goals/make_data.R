# Writes goals.xpt and goals_v8.xpt: run with Rscript make_data.R (needs haven).
library(haven)
# A 24-byte name column and two numbers: 40-byte observations, so the third one, whose
# value begins with HEADER, starts the second 80-byte record of the data.
g <- data.frame(name = c("alpha goal", "beta goal", "HEADER goal", "delta goal", "eps goal", "zeta goal"),
                x = c(3, 5, 2, 7, 4, 6), y = c(4, 2, 6, 3, 5, 1))
g$name <- formatC(g$name, width = -24)
write_xpt(g, "goals.xpt", version = 5, name = "goals")
write_xpt(g, "goals_v8.xpt", version = 8, name = "goals")
