// STUB: the verification thread; its developer replaces this file, keeping the names below.
#pragma once

// Asks a running verification to stop and waits for it (at most the digest of the file it is
// reading). Does nothing when no verification runs.
void StopVerificationThread();
