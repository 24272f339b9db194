libname RES      SASV5XPT
 'res.xpt                                                         ';
DATA RES.FAC          ; infile '$$$$$001.E1';
  * relecture de nv=           4 ;
INPUT _NOM     $ 1-4 (_INER   _POID   _F1     _F2     )(E15.8)
 ; run;
