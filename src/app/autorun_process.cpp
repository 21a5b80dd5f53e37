/*
 * Sets up process-wide state and tears it down again, stopping the verification thread before any
 * of that state goes.
 */
#include "app/autorun_process.h"

#include "app/theme_booklets.h"
#include "diag/DebugLog.h"
#include "objstream/ContainerIO.h"
#include "search/autorun_data.h"
#include "verify/autorun_check.h"

void ProcessStart() {
  CreateDebugLog();
  RegisterContainers();
  ClearSearchData();
  BuildThemeBooklets();
}

void ProcessEnd() {
  StopVerificationThread();
  FreeSearchData();
  DestroyDebugLog();
  UnregisterContainers();
}
