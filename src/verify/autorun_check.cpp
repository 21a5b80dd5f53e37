// STUB, see autorun_check.h.
#include "verify/autorun_check.h"

void StopVerificationThread() {}
