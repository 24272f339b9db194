libname X        SASV5XPT
 'two_members.xpt                                                 ';
DATA X.LIGNES         ; infile '$$$$$001.E1';
  * relecture de nv=           5 ;
INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     _F3     )(E15.8)
#  2
 ; run;
libname X        SASV5XPT
 'two_members.xpt                                                 ';
DATA X.COLONNES       ; infile '$$$$$001.E3';
  * relecture de nv=           5 ;
INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     _F3     )(E15.8)
#  2
 ; run;
