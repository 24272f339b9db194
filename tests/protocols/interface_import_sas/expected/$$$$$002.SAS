libname RES      SASV5XPT
 'res.xpt                                                         ';
DATA RES.LIGNES       ; infile '$$$$$002.E1';
  * relecture de nv=           5 ;
INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     _F3     )(E15.8)
#  2
 ; run;
libname RES      SASV5XPT
 'res.xpt                                                         ';
DATA RES.COLONNES     ; infile '$$$$$002.E3';
  * relecture de nv=           5 ;
INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     _F3     )(E15.8)
#  2
 ; run;
