// The application's termination request. A request ends the message loop once the current
// event has been handled; the start window's close clean-up does not run. The window layer
// installs the handler that reaches the loop; without one (the command-line tool, core tests)
// a request is only recorded.
#pragma once

#include <functional>

void RequestTermination();

// True once any termination was requested in this process.
bool TerminationRequested();

// Installs the function that carries a request to the message loop (nullptr removes it).
void SetTerminationHandler(std::function<void()> handler);

// Forgets earlier requests; for tests that run several scenarios in one process.
void ResetTerminationRequest();
