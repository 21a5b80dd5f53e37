// STUB, see ContainerIO.h.
#include "objstream/ContainerIO.h"

void RegisterContainers() {}
void UnregisterContainers() {}
