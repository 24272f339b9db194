* tree.xpt: CAHVOR on counts.txt, which leaves its last row R013 out (no count).;
LIBNAME D ZEVANXCL 'counts.txt';
LIBNAME T XPORT 'tree.xpt';
PROC ZEVAN MEMBER1=CAHVOR DATA=D.COUNTS OUT=T.TREE;
PARAM IOPT=2;
VAR A B C D; IDEN ID; RUN;
