// STUB: the container records; their developer replaces this file, keeping the names below.
#pragma once

// Adds the eight container registrations of the object stream, once per process.
void RegisterContainers();
// Releases the registration list at process end.
void UnregisterContainers();
