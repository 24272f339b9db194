proc print;
run;
