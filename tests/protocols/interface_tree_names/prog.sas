* What a tree's names are comes from the step that made it: respondent
  numbers checked on either engine, against a table with rows 1 and 2
  swapped (refused) or in order (runs), numbers or texts, a rank tree
  on its own table with IDEN, a ZOZEVA without IDEN, and a text ID
  holding right-aligned numbers with its own tree on either engine, and
  numbers past 9999, whose pairing cannot be checked.;
LIBNAME N XPORT 'num.xpt';
LIBNAME S XPORT 'num_sw.xpt';
LIBNAME D ZEVANXCL 'num.txt';
LIBNAME T1 XPORT 'tnum.xpt';
LIBNAME T2 ZEVANXCL 'tnum.txt';
LIBNAME T3 XPORT 'ttext.xpt';
LIBNAME T4 ZEVANXCL 'tzero.txt';
LIBNAME T5 ZEVANXCL 'trank.txt';
PROC ZEVAN MEMBER1=CLACAH DATA=S.NUM DATACAH=T1.TREE;
TITRE 'Numeros, transport, lignes echangees';
PARAM NP=1; IDEN ID; PARMCARD;
3
;
RUN;
PROC ZEVAN MEMBER1=ZOZEVA DATA=S.NUM DATACAH=T2.TREE;
TITRE 'Numeros, texte, lignes echangees';
PARAM NOEUD=1; VAR A B C D; IDEN ID; PARMCARD;
19
;
RUN;
PROC ZEVAN MEMBER1=CLACAH DATA=S.NUM DATACAH=T4.TREE;
TITRE 'Numeros a zeros, lignes echangees';
PARAM NP=1; IDEN ID; PARMCARD;
3
;
RUN;
PROC ZEVAN MEMBER1=CLACAH DATA=D.NUM DATACAH=T1.TREE;
TITRE 'Arbre de numeros, table de textes';
PARAM NP=1; IDEN ID; PARMCARD;
3
;
RUN;
PROC ZEVAN MEMBER1=CLACAH DATA=N.NUM DATACAH=T3.TREE;
TITRE 'Arbre de textes, table de numeros';
PARAM NP=1; IDEN ID; PARMCARD;
3
;
RUN;
PROC ZEVAN MEMBER1=CLACAH DATA=D.NUM DATACAH=T5.TREE;
TITRE 'Arbre par rangs, sa table, IDEN';
PARAM NP=1; IDEN ID; PARMCARD;
3
;
RUN;
PROC ZEVAN MEMBER1=ZOZEVA DATA=S.NUM DATACAH=T1.TREE;
TITRE 'Sans IDEN';
PARAM NOEUD=1; VAR A B C D; PARMCARD;
19
;
RUN;
LIBNAME N XPORT 'chr.xpt';
LIBNAME T1 XPORT 'tchr.xpt';
LIBNAME T2 ZEVANXCL 'tchr.txt';
PROC ZEVAN MEMBER1=CLACAH DATA=N.CHR DATACAH=T1.TREE;
TITRE 'Textes de chiffres, arbre en transport';
PARAM NP=1; IDEN ID; PARMCARD;
3
;
RUN;
PROC ZEVAN MEMBER1=CLACAH DATA=N.CHR DATACAH=T2.TREE;
TITRE 'Textes de chiffres, arbre en texte';
PARAM NP=1; IDEN ID; PARMCARD;
3
;
RUN;
LIBNAME N XPORT 'big.xpt';
LIBNAME T1 XPORT 'tbig.xpt';
PROC ZEVAN MEMBER1=CLACAH DATA=N.BIG DATACAH=T1.TREE;
TITRE 'Numeros de plus de 4 chiffres';
PARAM NP=1; IDEN ID; PARMCARD;
3
;
RUN;
