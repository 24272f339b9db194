#!/bin/sh
# Reads the three exports of this case back with the tools users read them with (pandas,
# haven), after a run of the case (in its folder, or in expected/): the names and values
# each one sees are those of read_back.txt: two columns, AVERYLON and AVERYLO1.
cd "${1:-expected}"
/usr/bin/python3 -c "
import pandas as pd
x = pd.read_sas('long.xpt', format='xport')
print('pandas read_sas', list(x.columns), x.iloc[:, 1:].values.tolist())
t = pd.read_csv('long.txt', sep='\t')
print('pandas read_csv', list(t.columns), t.iloc[:, 1:].values.tolist())
"
Rscript -e 'library(haven); for (f in c("long.xpt", "long.por")) {
  x <- if (grepl("xpt$", f)) read_xpt(f) else read_por(f)
  cat("haven", f, names(x), unlist(x[, 2:3]), "\n") }'
