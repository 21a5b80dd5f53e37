// Process start and end of the start program (and of the tools and tests that use the same
// process-wide objects).
#pragma once

// Creates the process-wide objects in their order: the debug log objects, the container
// registrations of the object stream, the cleared search data, the booklet catalogue.
void ProcessStart();

// Ends the process-wide objects: the verification thread is asked to stop and waited for, then
// the search data are freed, the debug log objects destroyed and the registrations released.
void ProcessEnd();
