/* Tab text as the spreadsheet programs and R save it (workbooks, make_saves.sh
   and make_r.R in tab_text_spreadsheet_saves): branch codes quoted as texts
   (01.11) say nothing of the decimal mark, so counts alone (1.180) are
   refused and counts beside decimals (13,2) read as their save without
   separators; R's unquoted texts that begin with a quote stay on their line;
   weights with three decimals only are refused with how to save them. */
LIBNAME N ZEVANXCL 'nace2_de.txt';
LIBNAME A ZEVANXCL 'nace_de.txt';
LIBNAME F ZEVANXCL 'nace_plain_de.txt';
LIBNAME V ZEVANXCL 'avis.txt';
LIBNAME G ZEVANXCL 'weights_en.txt';
PROC ZEVAN MEMBER1=ANCORR DATA=N.NACE;
PARAM NF=1 IMPVP IMPFI;
VAR BETRIEBE BESCHAEF; IDEN CODE; RUN;
PROC ZEVAN MEMBER1=ANCOMP DATA=A.NACE;
PARAM NF=1 IMPVP IMPFI;
VAR BETRIEBE ANTEIL; IDEN CODE; RUN;
PROC ZEVAN MEMBER1=ANCOMP DATA=F.NACE;
PARAM NF=1 IMPVP IMPFI;
VAR BETRIEBE ANTEIL; IDEN CODE; RUN;
PROC ZEVAN MEMBER1=ANCOMP DATA=V.AVIS;
PARAM NF=1 IMPVP IMPFI;
VAR NOTE PRIX; IDEN ID; RUN;
PROC ZEVAN MEMBER1=ANCOMP DATA=G.WEIGHTS;
PARAM NF=1 IMPVP IMPFI;
VAR POIDS TAILLE; IDEN LOT; RUN;
