#!/usr/bin/env bash
# Times one correspondence analysis of a generated 200,000 x 10 table read four ways: as
# fixed text (LISTE), as a transport library (SASXLISTE, written by R haven), as a portable
# file (SPSSLISTE, written by pspp) and as tab text (EXCELLISTE, written by R write.table).
# The four listings must show the same eigenvalues.
#   bench/exchange_speed.sh [path/to/zevan]      (default: build/zevan; needs R haven, pspp)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zevan=$(realpath "${1:-$here/../build/zevan}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
Rscript - <<'R'
library(haven)
set.seed(1)
n <- 200000
m <- matrix(sample(1:99, n * 10, replace = TRUE), n, 10)
d <- data.frame(ID = sprintf("R%03d", (0:(n - 1)) %% 1000), m)
names(d) <- c("ID", paste0("V", 0:9))
write_xpt(d, "big.xpt", version = 5, name = "BIG")
write.table(d, "big.txt", sep = "\t", quote = FALSE, row.names = FALSE)
writeLines(sprintf("%-4s%s", d$ID, apply(m, 1, function(r) paste(sprintf("%4d", r), collapse = ""))),
           "big.dat")
R
tail -n +2 big.txt >body.txt
printf "DATA LIST FILE='body.txt' FREE /ID (A4) V0 V1 V2 V3 V4 V5 V6 V7 V8 V9.\nEXPORT /OUTFILE='big.por'.\n" >big.sps
pspp big.sps >/dev/null
for k in fixed xport por tab; do
  case $k in
    fixed) f=big.dat; l="LISTE IDEN(1,4) V0(5,4) V1(9,4) V2(13,4) V3(17,4) V4(21,4)
  V5(25,4) V6(29,4) V7(33,4) V8(37,4) V9(41,4);" ;;
    xport) f=big.xpt; l="SASXLISTE ID V0 -- V9;" ;;
    por) f=big.por; l="SPSSLISTE ID V0 V1 V2 V3 V4 V5 V6 V7 V8 V9;" ;;
    tab) f=big.txt; l="EXCELLISTE ID V0 V1 V2 V3 V4 V5 V6 V7 V8 V9;" ;;
  esac
  printf '$MEM=9000000\n$RUN ANCORR\n$PRT=%s.lis\n$F11=%s\n$PAR=.\nTITRE vitesse;\nPARAM NI=200000 NJ=10 NF=2;\nOPTIONS IMPVP=0 IMPFI=0 IMPFJ=0;\n%s\n$END\n' \
    "$k" "$f" "$l" >$k.par
  start=$(date +%s.%N)
  "$zevan" -R $k.par >/dev/null
  end=$(date +%s.%N)
  printf '%-6s %6.2f s  eigenvalues %s\n' $k "$(echo "$end - $start" | bc)" \
    "$(grep -A8 'VAL(1)' $k.lis | md5sum | cut -c1-8)"
done
