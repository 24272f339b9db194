# write_pcah(h, file): an R hclust tree as a hierarchy work file, one record "(4I5,E15.8)"
# per node: node NI+k, its size, its elder (first merged part) and younger, its height.
# Sourced by make_data.R here and in ../cncacr_children.
write_pcah <- function(h, file) {
  n <- length(h$order)
  node <- function(k) ifelse(k < 0, -k, n + k)
  size <- integer(n - 1)
  for (k in seq_len(n - 1)) {
    s <- function(m) if (m < 0) 1L else size[m]
    size[k] <- s(h$merge[k, 1]) + s(h$merge[k, 2])
  }
  writeLines(sprintf("%5d%5d%5d%5d%15.7E", n + seq_len(n - 1), size, node(h$merge[, 1]),
                     node(h$merge[, 2]), h$height), file)
}
