// STUB, see autorun_error.h.
#include "verify/autorun_error.h"

TfrmError* frmError = nullptr;

TfrmError::TfrmError(QWidget* parent) : QWidget(parent) {}
