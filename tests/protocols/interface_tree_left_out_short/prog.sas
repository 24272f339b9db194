* tree.xpt: that of interface_tree_left_out, R003 left out;
* and no element named: a table without R003 is short.;
LIBNAME D ZEVANXCL 'counts.txt';
LIBNAME T XPORT 'tree.xpt';
PROC ZEVAN MEMBER1=CLACAH DATA=D.COUNTS DATACAH=T.TREE;
TITRE 'Deux classes';
PARAM NP=1; IDEN ID;
PARMCARD;
2
;
RUN;
