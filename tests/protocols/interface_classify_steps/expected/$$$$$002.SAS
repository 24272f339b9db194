libname D        SASV5XPT
 'usa12.xpt                                                       ';
DATA D.ARBRE          ; infile '$$$$$002.E1';
INPUT _NUM     1-5 _P      6-10 _A       11-15 _B       16-20 _D       E15.8 ; 
run;
