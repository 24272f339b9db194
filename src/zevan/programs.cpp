/*
 * Builds the table that ties each program name to the function that runs it. The included headers
 * supply those functions, and main hands the finished table to zevan_main inside a MonitorSetup,
 * beside W_VURED and the exchange readers. Nothing runs here and no state is kept: each call
 * returns a new table by value. A program added to the build needs both its header above and its
 * pair below, since without the pair the table has no name under which to find it.
 */
#include "zevan/programs.h"

#include "analyses/aids/aidacp.h"
#include "analyses/aids/aidafc.h"
#include "analyses/aids/dovuro.h"
#include "analyses/classification/cah2co.h"
#include "analyses/classification/cah2in.h"
#include "analyses/classification/cahdis.h"
#include "analyses/aids/repcah.h"
#include "analyses/aids/reppar.h"
#include "analyses/classification/cahvor.h"
#include "analyses/classification/clacah.h"
#include "analyses/classification/compqu.h"
#include "analyses/classification/histpr.h"
#include "analyses/classification/impcah.h"
#include "analyses/classification/simcah.h"
#include "analyses/classification/supcah.h"
#include "analyses/classification/zozeva.h"
#include "analyses/contributions/cncacp.h"
#include "analyses/contributions/cncacr.h"
#include "analyses/contributions/cncafa.h"
#include "analyses/contributions/cninfo.h"
#include "analyses/contributions/cnpacp.h"
#include "analyses/contributions/cnpacr.h"
#include "analyses/contributions/cnpafa.h"
#include "analyses/classification/boulop.h"
#include "analyses/classification/nuedyn.h"
#include "analyses/discriminant/baryc2.h"
#include "analyses/discriminant/baryc3.h"
#include "analyses/discriminant/razud2.h"
#include "analyses/discriminant/river2.h"
#include "analyses/discriminant/rerez3.h"
#include "analyses/discriminant/vador3.h"
#include "analyses/regression/regqox.h"
#include "analyses/regression/vizuru.h"
#include "analyses/preparation/vadaz1.h"
#include "analyses/preparation/veduzi.h"
#include "analyses/preparation/zodar2.h"
#include "analyses/factorial/acmspe.h"
#include "analyses/factorial/acmult.h"
#include "analyses/factorial/acppon.h"
#include "analyses/factorial/anadis.h"
#include "analyses/factorial/ancomp.h"
#include "analyses/factorial/ancorr.h"
#include "analyses/factorial/dscorr.h"
#include "analyses/multitable/afmult.h"
#include "analyses/multitable/kelma2.h"
#include "analyses/preparation/duzeri.h"
#include "analyses/preparation/rerezi.h"
#include "analyses/preparation/ruduru.h"
#include "analyses/preparation/vizevu.h"
#include "analyses/preparation/zadure.h"
#include "analyses/preparation/zorazi.h"
#include "exchange/export/zvsxpt.h"

ProgramTable shipped_programs() {
  // The function half of a pair is checked by the compiler, the text half is not: a misspelt or
  // swapped name still builds and then leads to the wrong program, or to none. The text must match
  // what a protocol writes, as "$RUN AIDAFC" goes with {"AIDAFC", AIDAFC}. The pairs do not follow
  // the order of the includes (CNPACR stands before CNPACP here), so compare each pair by itself.
  return {
      {"ANCORR", ANCORR}, {"ACMULT", ACMULT}, {"ACMSPE", ACMSPE}, {"ANCOMP", ANCOMP},
      {"DSCORR", DSCORR}, {"ACPPON", ACPPON}, {"ANADIS", ANADIS}, {"CAH2CO", CAH2CO},
      {"CAH2IN", CAH2IN}, {"CAHDIS", CAHDIS}, {"CAHVOR", CAHVOR}, {"CLACAH", CLACAH},
      {"IMPCAH", IMPCAH}, {"NUEDYN", NUEDYN}, {"BOULOP", BOULOP}, {"HISTPR", HISTPR},
      {"SUPCAH", SUPCAH}, {"SIMCAH", SIMCAH}, {"COMPQU", COMPQU}, {"RAZUD2", RAZUD2},
      {"RIVER2", RIVER2}, {"BARYC2", BARYC2}, {"BARYC3", BARYC3}, {"VADOR3", VADOR3},
      {"REREZ3", REREZ3}, {"AIDACP", AIDACP}, {"AIDAFC", AIDAFC}, {"DOVURO", DOVURO},
      {"ZOZEVA", ZOZEVA}, {"AFMULT", AFMULT}, {"KELMA2", KELMA2}, {"REGQOX", REGQOX},
      {"VIZURU", VIZURU}, {"VADAZ1", VADAZ1}, {"ZODAR2", ZODAR2}, {"VEDUZI", VEDUZI},
      {"REPCAH", REPCAH}, {"REPPAR", REPPAR}, {"CNCACP", CNCACP}, {"CNCACR", CNCACR},
      {"CNCAFA", CNCAFA}, {"CNINFO", CNINFO}, {"CNPACR", CNPACR}, {"CNPACP", CNPACP},
      {"CNPAFA", CNPAFA}, {"VIZEVU", VIZEVU}, {"ZADURE", ZADURE}, {"REREZI", REREZI},
      {"RUDURU", RUDURU}, {"ZORAZI", ZORAZI}, {"DUZERI", DUZERI}, {"ZVSXPT", ZVSXPT},
  };
}
