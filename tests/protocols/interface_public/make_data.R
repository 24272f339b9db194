# Makes the data sets of this case and the reference values of the interface's check on public
# tables, once, with Debian's r-base-core, r-cran-haven and r-cran-factominer:
#   Rscript make_data.R
# FactoMineR's children (ANCORR: rows 15 to 18 and the three age columns supplementary) and
# decathlon (ANCOMP: the ten events active, Rank and Points supplementary, the athlete's name
# as a character identifier), written as:
#   children.xpt, decathlon.xpt   transport libraries (haven's write_xpt, version 5)
#   children.txt, decathlon.txt   tab text with a heading line
#   CHILDREN.SSD                  a 6.03 data set (216-byte header, 106-byte descriptors,
#                                 records of a 4-byte prefix and 8-byte little-endian reals)
#   children.spad                 an SPAD version 3 text base
#   children.dat, decathlon.dat   the same values for a protocol written by hand
#                                 (identifier in columns 1-4, then 8 or 20 columns a value)
# children's supplementary rows have no value in the supplementary columns: they are written
# as each engine's missing value (transport ".", an empty tab-text cell, 6.03 ".", SPAD empty), which
# the interface gives as 0 without NOMISS, and as 0 in children.dat and for FactoMineR.
# and the reference values children.ref and decathlon.ref, one line per value:
#   eig K value          eigenvalue of factor K
#   row ID c_1..c_NF     coordinates of a row (active rows, then supplementary ones)
#   col ID c_1..c_NF     coordinates of a column or variable (active, then supplementary)
suppressMessages({library(FactoMineR); library(haven)})
data(children); data(decathlon)

ch <- as.data.frame(lapply(children, as.numeric))
names(ch) <- c("UNQUALIF", "CEP", "BEPC", "HIGHSCHO", "UNIVERSI", "THIRTY", "FIFTY",
               "MOREFIFT")
ch_ids <- substr(toupper(rownames(children)), 1, 8)
de <- as.data.frame(lapply(decathlon[, 1:12], as.numeric))
names(de) <- c("X100M", "LONGJUMP", "SHOTPUT", "HIGHJUMP", "X400M", "X110MH", "DISCUS",
               "POLEVAUL", "JAVELINE", "X1500M", "RANK", "POINTS")
de_ids <- substr(rownames(decathlon), 1, 8)

write_xpt(data.frame(ID = ch_ids, ch, stringsAsFactors = FALSE), "children.xpt",
          version = 5, name = "CHILDREN")
write_xpt(data.frame(NAME = de_ids, de, stringsAsFactors = FALSE), "decathlon.xpt",
          version = 5, name = "DECATHLO")
tab <- function(d, idname, ids, file, digits) {
  cells <- cbind(ids, apply(as.matrix(d), 2, function(v)
    ifelse(is.na(v), "", formatC(v, format = "f", digits = digits))))
  writeLines(c(paste(c(idname, names(d)), collapse = "\t"),
               apply(cells, 1, paste, collapse = "\t")), file)
}
tab(ch, "ID", ch_ids, "children.txt", 0)
tab(de, "NAME", de_ids, "decathlon.txt", 3)
fixed <- function(d, ids, file, width, digits) {
  writeLines(sprintf("%-4s%s", substr(ids, 1, 4),
                     apply(as.matrix(d), 1, function(r)
                       paste(formatC(r, width = width, format = "f", digits = digits),
                             collapse = ""))), file)
}
ch0 <- ch; ch0[is.na(ch0)] <- 0
fixed(ch0, ch_ids, "children.dat", 8, 0)
# The binary table holds 4-byte reals: the protocol written by hand reads decathlon's values
# as they are there, rounded to single precision and written in 17 digits.
single <- function(v) readBin(writeBin(v, raw(), size = 4), "double", length(v), size = 4)
de4 <- as.data.frame(lapply(de, single))
writeLines(sprintf("%-4s%s", substr(de_ids, 1, 4),
                   apply(as.matrix(de4), 1, function(r)
                     paste(sprintf("%20.17g", r), collapse = ""))), "decathlon.dat")

# 6.03 data set: ID (character, 8) then the eight counts (numeric, 8).
ssd <- function(d, ids, file) {
  con <- file(file, "wb")
  header <- raw(216)
  header[1:8] <- charToRaw("SAS603  ")
  nv <- ncol(d) + 1
  header[123:124] <- as.raw(c(nv %% 256, nv %/% 256))
  reclen <- 4 + 8 * nv
  header[125:126] <- as.raw(c(reclen %% 256, reclen %/% 256))
  writeBin(header, con)
  desc <- function(name, type) {
    d <- raw(106)
    d[1] <- as.raw(type); d[5] <- as.raw(8)
    d[9:16] <- charToRaw(formatC(name, width = -8))
    d
  }
  writeBin(desc("ID", 2), con)
  for (n in names(d)) writeBin(desc(n, 1), con)
  for (i in seq_len(nrow(d))) {
    writeBin(raw(4), con)
    writeBin(charToRaw(formatC(ids[i], width = -8)), con)
    for (v in as.numeric(d[i, ]))
      if (is.na(v)) writeBin(as.raw(c(0, 0, 0, 0, 0, 0xD1, 0xFF, 0xFF)), con)
      else writeBin(v, con, size = 8, endian = "little")
  }
  close(con)
}
ssd(ch, ch_ids, "CHILDREN.SSD")

spad <- function(d, ids, file) {
  vars <- sprintf("(%d,continu,%s,\"%s\",)", seq_along(d), names(d), names(d))
  inds <- sprintf("(%d,\"%s\",)", seq_along(ids), ids)
  rows <- sprintf("(%s)", apply(as.matrix(d), 1, function(r)
    paste(ifelse(is.na(r), "", r), collapse = ",")))
  writeLines(c("BASE=(",
               sprintf("ENTETE=(titre=\"children\",nombre_variables=%d,version=3),", ncol(d)),
               "VARIABLES=(", paste(vars, collapse = ",\n"), "),",
               "INDIVIDUS=(", paste(inds, collapse = ",\n"), "),",
               "MATRICE_RECTANGLE=(", paste(rows, collapse = ",\n"), ")", ")"), file)
}
spad(ch, ch_ids, "children.spad")

ref <- function(file, eig, rows, cols, what) {
  f <- function(kind, m) sprintf("%s %s %s", kind, substr(rownames(m), 1, 4),
                                 apply(m, 1, function(r) paste(sprintf("%.10e", r),
                                                               collapse = " ")))
  writeLines(c(sprintf("# %s, FactoMineR %s (R %s)", what, packageVersion("FactoMineR"),
                       getRversion()),
               sprintf("eig %d %.12e", seq_along(eig), eig), f("row", rows), f("col", cols)),
             file)
}
x <- as.matrix(ch0); rownames(x) <- ch_ids
ca <- CA(as.data.frame(x), row.sup = 15:18, col.sup = 6:8, ncp = 4, graph = FALSE)
ref("children.ref", ca$eig[1:4, 1], rbind(ca$row$coord, ca$row.sup$coord),
    rbind(ca$col$coord, ca$col.sup$coord), "CA(children, row.sup = 15:18, col.sup = 6:8)")
y <- as.matrix(de); rownames(y) <- make.unique(de_ids)
pca <- PCA(as.data.frame(y), quanti.sup = 11:12, ncp = 5, graph = FALSE)
ref("decathlon.ref", pca$eig[1:5, 1], pca$ind$coord,
    rbind(pca$var$coord, pca$quanti.sup$coord), "PCA(decathlon, quanti.sup = 11:12)")
