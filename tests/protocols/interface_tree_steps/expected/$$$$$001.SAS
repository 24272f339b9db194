* genere par saspar.for; 
libname D        SASV5XPT
 'usa12.xpt                                                       ';
DATA D.PARTS          ; infile '$$$$$001.E1';
INPUT _NOM     $ 1-4 (_P1     - _P3     ) (5.)
; run;
