#include "zevan/programs.h"

#include "analyses/aids/aidacp.h"
#include "analyses/aids/aidafc.h"
#include "analyses/aids/dovuro.h"
#include "analyses/classification/cahvor.h"
#include "analyses/classification/clacah.h"
#include "analyses/classification/impcah.h"
#include "analyses/classification/supcah.h"
#include "analyses/classification/zozeva.h"
#include "analyses/discriminant/razud2.h"
#include "analyses/factorial/acmspe.h"
#include "analyses/factorial/acmult.h"
#include "analyses/factorial/acppon.h"
#include "analyses/factorial/anadis.h"
#include "analyses/factorial/ancomp.h"
#include "analyses/factorial/ancorr.h"
#include "analyses/factorial/dscorr.h"

ProgramTable shipped_programs() {
  return {
      {"ANCORR", ANCORR},
      {"ACMULT", ACMULT},
      {"ACMSPE", ACMSPE},
      {"ANCOMP", ANCOMP},
      {"DSCORR", DSCORR},
      {"ACPPON", ACPPON},
      {"ANADIS", ANADIS},
      {"CAHVOR", CAHVOR},
      {"CLACAH", CLACAH},
      {"IMPCAH", IMPCAH},
      {"SUPCAH", SUPCAH},
      {"RAZUD2", RAZUD2},
      {"AIDACP", AIDACP},
      {"AIDAFC", AIDAFC},
      {"DOVURO", DOVURO},
      {"ZOZEVA", ZOZEVA},
  };
}
