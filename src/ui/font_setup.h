// The system's font configuration, read ahead: on Linux the font library reads its configuration
// and its caches the first time a face is looked up, which costs a good part of the program's
// start. Started before the application object exists, that work runs on a thread of its own
// while the toolkit sets itself up, and the windows' first text finds it done.
#pragma once

// Starts reading the font configuration on a thread of its own and returns at once. Harmless where
// there is nothing to read ahead (Windows). The thread ends by itself; nothing waits for it but
// the first use of fonts, which the font library makes wait when it comes earlier.
void PrepareFontsInBackground();
