// STUB, see DebugLog.h.
#include "diag/DebugLog.h"

TNxDebugger* DefaultDebugger = nullptr;
void CreateDebugLog() { DefaultDebugger = new TNxDebugger; }
void DestroyDebugLog() {
  delete DefaultDebugger;
  DefaultDebugger = nullptr;
}
