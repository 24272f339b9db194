#!/bin/sh
# Saves each workbook as tab text "as shown", in UTF-8, as a user of the spreadsheet program
# does (File > Save as > Text CSV, tab separator): counts.fods by a German user (de_DE) and by
# an English one; the others in English. gnumeric's ssconvert saves the German counts too.
set -e
cd "$(dirname "$0")"
filter='txt:Text - txt - csv (StarCalc):9,34,76,1'
save() {  # save LANG workbook output
  tmp=$(mktemp -d)
  LANG=$1 LC_ALL=$1 soffice -env:UserInstallation=file://$tmp --headless \
    --convert-to "$filter" --outdir "$tmp" "$2.fods" >/dev/null
  mv "$tmp/$2.txt" "$3"
  rm -rf "$tmp"
}
save de_DE.UTF-8 counts counts_de.txt
save en_US.UTF-8 counts counts_en.txt
save de_DE.UTF-8 counts_only counts_only_de.txt
for w in years decathlon placed_b3 wrapped departements titled wide_rows; do
  save en_US.UTF-8 $w $w.txt
done
save de_DE.UTF-8 mixed mixed_de.txt
save en_US.UTF-8 counts_plain counts_plain.txt
save de_DE.UTF-8 nace nace_de.txt
save de_DE.UTF-8 nace2 nace2_de.txt
save de_DE.UTF-8 nace_plain nace_plain_de.txt
save de_DE.UTF-8 weights weights_de.txt
save en_US.UTF-8 weights weights_en.txt
# A French user's saves: thousands grouped by a no-break space (1 180,5, 12 345).
save fr_FR.UTF-8 balances balances_fr.txt
save fr_FR.UTF-8 counts_only counts_only_fr.txt
save en_US.UTF-8 balances_plain balances_plain.txt
save en_US.UTF-8 long_ids long_ids.txt
# The departements in a single-byte code (ISO-8859-1), beside the protocol's UTF-8.
filter='txt:Text - txt - csv (StarCalc):9,34,12,1'
save en_US.UTF-8 departements departements_latin1.txt
# gnumeric's German save: gnumeric reads the workbook as the first program writes it
# (OpenDocument).
gnumeric_de() {
  local tmp
  tmp=$(mktemp -d)
  soffice -env:UserInstallation=file://$tmp --headless --convert-to ods --outdir "$tmp" \
    "$1.fods" >/dev/null
  LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 ssconvert -O 'separator="	" format=preserve' \
    --export-type=Gnumeric_stf:stf_assistant "$tmp/$1.ods" "$2" 2>/dev/null
  rm -rf "$tmp"
}
gnumeric_de counts counts_de_gnumeric.txt
# The balances' negatives come with a minus sign (U+2212).
gnumeric_de balances balances_de_gnumeric.txt
