LIBNAME X ZEVANXCL 'data.txt';
LIBNAME A ZEVANXCL 'a.txt';
* A negative count ends the analysis: its OUT1= keeps what it held;
PROC ZEVAN MEMBER1=ANCORR DATA=X.T OUT1=A.T;
PARAM NF=2;
VAR X1 X2 X3 X4;
IDEN ID;
RUN;
