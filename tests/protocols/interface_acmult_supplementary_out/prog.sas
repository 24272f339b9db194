LIBNAME X XPORT 'steps.xpt';
LIBNAME R XPORT 'res.xpt';
* OUT4= holds the categories MODSUP names, no VARSUP;
PROC ZEVAN MEMBER1=ACMULT DATA=X.ACM OUT1=R.I OUT3=R.J OUT4=R.JS;
TITRE 'Trois questions';
PARAM NF=2 MODSUP;
VAR Q1 Q2 Q3;
IDEN ID;
PARMCARD;
Q1=(3) q2=(1)
;
RUN;
* No supplementary category: OUT4= is an empty table, the listing says why;
PROC ZEVAN MEMBER1=ACMULT DATA=X.ACM OUT1=R.I2 OUT3=R.J2 OUT4=R.JS2;
TITRE 'Trois questions';
PARAM NF=2;
VAR Q1 Q2 Q3;
IDEN ID;
RUN;
