#include "zevan/programs.h"

#include "analyses/aids/aidafc.h"
#include "analyses/classification/cahvor.h"
#include "analyses/classification/clacah.h"
#include "analyses/classification/impcah.h"
#include "analyses/discriminant/razud2.h"
#include "analyses/regression/regqox.h"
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
      {"RAZUD2", RAZUD2},
      {"AIDAFC", AIDAFC},
      {"REGQOX", REGQOX},
  };
}
