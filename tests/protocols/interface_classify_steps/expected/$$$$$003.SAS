* genere par saspar.for; 
libname X        SASV5XPT
 'usa50.xpt                                                       ';
DATA X.PARTS          ; infile '$$$$$003.E1';
INPUT _NOM     $ 1-4 (_P1     - _P1     ) (5.)
; run;
