* genere par saspar.for; 
libname D        SASV5XPT
 'usa12.xpt                                                       ';
DATA D.CLASSES        ; infile '$$$$$005.E1';
INPUT _NOM     $ 1-4 (_P1     - _P1     ) (5.)
; run;
* genere par sascgr.for ;
libname D        SASV5XPT
 'usa12.xpt                                                       ';
DATA D.CENTRES        ; infile '$$$$$005.E2';
INPUT _NOM     $ 1-4 _POID    E15.8 @35 (  MURDER ASSAULTURBANPOP)(E15.8)
#  2 (    RAPE)(E15.8)
; run;
