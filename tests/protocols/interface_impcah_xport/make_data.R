# Makes the data sets of this case from R's hclust on ten states of the public USArrests
# table:   Rscript make_data.R
#
# tree10.xpt  member TREE10: hclust(dist(scale(x)), "ward.D2") as one observation per node:
#   _NUM node number (11 ... 19, the i-th merge of hclust is node 10 + i)
#   _P   number of elements of the node
#   _A   elder: the first part hclust merged (element k for -k, node 10 + m for m)
#   _B   younger: the second part
#   _D   level index: hclust's height of the merge
# usa10.xpt   member USA10: per state, in the order of the elements: ID (2-letter code),
#             NAME1 and NAME2 (its name in two 8-character pieces), GROUP (1 for the first
#             seven states, 2 for the last three).
library(haven)
states <- c("Alabama", "Alaska", "Arizona", "Arkansas", "California", "Colorado",
            "Connecticut", "Delaware", "Florida", "Georgia")
codes <- c("AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA")
x <- USArrests[states, ]
h <- hclust(dist(scale(x)), "ward.D2")
ni <- length(h$order)
num <- function(v) ifelse(v < 0, -v, ni + v)
a <- num(h$merge[, 1])
b <- num(h$merge[, 2])
p <- integer(2 * ni - 1)
p[1:ni] <- 1L
for (i in seq_len(ni - 1)) p[ni + i] <- p[a[i]] + p[b[i]]
tree <- data.frame(`_NUM` = ni + seq_len(ni - 1), `_P` = p[ni + seq_len(ni - 1)],
                   `_A` = a, `_B` = b, `_D` = h$height, check.names = FALSE)
write_xpt(tree, "tree10.xpt", version = 5, name = "TREE10")
padded <- formatC(toupper(states), width = -16)
usa <- data.frame(ID = codes, NAME1 = substr(padded, 1, 8), NAME2 = substr(padded, 9, 16),
                  GROUP = c(rep(1, 7), rep(2, 3)), stringsAsFactors = FALSE)
write_xpt(usa, "usa10.xpt", version = 5, name = "USA10")
