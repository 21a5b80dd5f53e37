// STUB, see autorun_status.h.
#include "verify/autorun_status.h"

TfrmStatusDialog* frmStatusDialog = nullptr;

TfrmStatusDialog::TfrmStatusDialog(QWidget* parent) : QWidget(parent) {}

void StartCDVerification() {}
