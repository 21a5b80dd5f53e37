// Lets the Qt event loop handle the log viewer's notices (attach, detach, enable, disable) on the
// main thread. The start program calls it once, after its QApplication exists.
#pragma once

void AttachDebugNoticesToEventLoop();
