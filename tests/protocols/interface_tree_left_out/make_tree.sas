* tree.xpt is what this text writes: CAHVOR leaves the empty row R003 out of its tree.;
LIBNAME D ZEVANXCL 'counts.txt';
LIBNAME T XPORT 'tree.xpt';
PROC ZEVAN MEMBER1=CAHVOR DATA=D.COUNTS OUT=T.TREE;
PARAM IOPT=2;
VAR A B C D; IDEN ID; RUN;
