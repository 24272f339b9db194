proc zevan member1=ancorr;
run;
