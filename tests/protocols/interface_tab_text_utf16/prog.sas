/* R's write.table(..., fileEncoding = "UTF-16LE"): UTF-16 without its
   byte-order mark (make_r.R in tab_text_spreadsheet_saves), refused as such. */
LIBNAME U ZEVANXCL 'counts_utf16.txt';
PROC ZEVAN MEMBER1=ANCOMP DATA=U.COUNTS;
PARAM NF=2 IMPVP IMPFI;
VAR EINWOHNE FLAECHE NOTE; IDEN REGION; RUN;
