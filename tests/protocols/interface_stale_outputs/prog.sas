LIBNAME X ZEVANXCL 'data.txt';
LIBNAME A ZEVANXCL 'a.txt';
* The factor files an earlier run left go when the step is prepared anew;
PROC ZEVAN MEMBER1=ANCORR DATA=X.T OUT1=A.T;
PARAM NF=2;
VAR X1 X2 X3 X4;
IDEN ID;
RUN;
