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
#include "analyses/classification/histpr.h"
#include "analyses/classification/impcah.h"
#include "analyses/classification/zozeva.h"
#include "analyses/classification/boulop.h"
#include "analyses/classification/nuedyn.h"
#include "analyses/discriminant/razud2.h"
#include "analyses/regression/regqox.h"
#include "analyses/factorial/acmspe.h"
#include "analyses/factorial/acmult.h"
#include "analyses/factorial/acppon.h"
#include "analyses/factorial/anadis.h"
#include "analyses/factorial/ancomp.h"
#include "analyses/factorial/ancorr.h"
#include "analyses/factorial/dscorr.h"
#include "analyses/multitable/afmult.h"

ProgramTable shipped_programs() {
  return {
      {"ANCORR", ANCORR},
      {"ACMULT", ACMULT},
      {"ACMSPE", ACMSPE},
      {"ANCOMP", ANCOMP},
      {"DSCORR", DSCORR},
      {"ACPPON", ACPPON},
      {"ANADIS", ANADIS},
      {"CAH2CO", CAH2CO},
      {"CAH2IN", CAH2IN},
      {"CAHDIS", CAHDIS},
      {"CAHVOR", CAHVOR},
      {"CLACAH", CLACAH},
      {"IMPCAH", IMPCAH},
      {"NUEDYN", NUEDYN},
      {"BOULOP", BOULOP},
      {"HISTPR", HISTPR},
      {"RAZUD2", RAZUD2},
      {"AIDACP", AIDACP},
      {"AIDAFC", AIDAFC},
      {"DOVURO", DOVURO},
      {"ZOZEVA", ZOZEVA},
      {"AFMULT", AFMULT},
      {"REGQOX", REGQOX},
      {"REPCAH", REPCAH},
      {"REPPAR", REPPAR},
  };
}
