libname X        SASV5XPT
 'steps.xpt                                                       ';
DATA X.I              ; infile '$$$$$005.E1';
  * relecture de nv=           4 ;
INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     )(E15.8)
 ; run;
libname X        SASV5XPT
 'steps.xpt                                                       ';
DATA X.J              ; infile '$$$$$005.E3';
  * relecture de nv=           4 ;
INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     )(E15.8)
 ; run;
