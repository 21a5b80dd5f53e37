// The Win32 views' shared parts.
#include <windows.h>
