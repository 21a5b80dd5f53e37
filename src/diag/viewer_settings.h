// Where the user names the log viewer program, and how the client starts it.
//
// Linux: the settings file $XDG_CONFIG_HOME/verbaluce/debug-viewer (default
// ~/.config/verbaluce/debug-viewer), whose line "Viewer=COMMAND" names the viewer program.
// Windows: the string value "Viewer" of the program's key under the current user's Software key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Opens the setting, creating it (an empty file, an empty key) when it is missing, and returns the
// viewer command (the name "Viewer" compared without regard to case); nullopt when there is none.
std::optional<std::string> ReadViewerCommand();

// Starts the viewer COMMAND without waiting for it, never through a shell command line: on Linux
// the program (a path, or a name looked up in PATH) with the one argument "--taskbar" in a
// session of its own; on Windows the command line with " /taskbar" appended. True when the
// program was started.
bool StartViewerProgram(const std::string& command);
