# Tab text and transport files whose names a list must tell apart: Rscript make_data.R (in a UTF-8 locale); the front end case and list_words_refused take theirs too
library(haven)
# Names equal case aside, and ABCDE that begins as ABCD does.
t <- data.frame(id = c("r1", "r2", "r3"), ABCDE = c(1, 2, 3), abcd = c(10, 20, 30),
                ABCD = c(100, 200, 300), Total = c(1000, 2000, 3000), TOTAL = c(7, 8, 9),
                check.names = FALSE, stringsAsFactors = FALSE)
write.table(t, "case_names.txt", sep = "\t", quote = FALSE, row.names = FALSE)
# Names that begin alike, and an interval's ends.
b <- data.frame(id = c("r1", "r2"), ALPHA = c(1, 2), BETA = c(3, 4), BET = c(5, 6),
                BETAMAX = c(7, 8), GAMMA = c(9, 10), Poids = c(11, 12), poids = c(13, 14),
                check.names = FALSE)
write.table(b, "beta_names.txt", sep = "\t", quote = FALSE, row.names = FALSE)
# A Turkish heading saved in Windows-1254.
k <- data.frame(id = c("r1", "r2"), c(1, 2), c(3, 4), c(5, 6), c(7, 8))
names(k) <- c("id", "YİL", "Yıl", "ŞEHİR", "şehir")
write.table(k, "turkish_1254.txt", sep = "\t", quote = FALSE, row.names = FALSE,
            fileEncoding = "CP1254")
# Arabic names in UTF-8 tab text.
a <- data.frame(id = c("a", "b"), c(1, 5), c(2, 6), c(3, 7), c(4, 8))
names(a) <- c("id", "الوزن", "الطول", "العمر", "المدة")
write.table(a, "arabic_names.txt", sep = "\t", quote = FALSE, row.names = FALSE)
# Long names that eight characters make one, for the front end.
p <- data.frame(id = c("r1", "r2"), POPULATION2020 = c(11, 12), POPULATION2021 = c(21, 22),
                Total = c(1, 2), TOTAL = c(3, 4), Вес = c(5, 6), ВЕС = c(7, 8),
                check.names = FALSE)
write.table(p, "long_names.txt", sep = "\t", quote = FALSE, row.names = FALSE)
# A transport file with Total and TOTAL, and identifiers beyond ASCII.
x <- data.frame(ID = c("Gdańsk", "東京都", "Kraków"), Total = c(1, 2, 3), TOTAL = c(10, 20, 30),
                stringsAsFactors = FALSE)
write_xpt(x, "case_names.xpt", version = 5, name = "CASES")
# A member named beyond ASCII (haven writes ASCII member names only: its name is written in
# over VENTES, in UTF-8), for $T11= naming it case aside.
v <- data.frame(ID = c("r1", "r2", "r3"), V1 = c(1, 2, 4), V2 = c(3, 5, 2),
                stringsAsFactors = FALSE)
write_xpt(v, "member_name.xpt", version = 5, name = "VENTES")
b <- readBin("member_name.xpt", "raw", file.info("member_name.xpt")$size)
from <- charToRaw("VENTES  ")
to <- c(charToRaw(enc2utf8("VENT\u00c9S")), charToRaw(" "))
for (k in seq_len(length(b) - 7)) if (all(b[k:(k + 7)] == from)) b[k:(k + 7)] <- to
writeBin(b, "member_name.xpt")
