// Where the user names the log viewer program, and how the client starts it.
//
// The settings file is $XDG_CONFIG_HOME/verbaluce/debug-viewer (default
// ~/.config/verbaluce/debug-viewer); its line "Viewer=COMMAND" names the viewer program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The settings file's path; empty when neither XDG_CONFIG_HOME nor a home folder is known.
std::filesystem::path ViewerSettingsPath();

// Opens the settings file, creating its folder and an empty file when they are missing, and
// returns the value of its "Viewer" line (the name compared without regard to case); nullopt
// when the file has no such line.
std::optional<std::string> ReadViewerCommand();

// Starts the program COMMAND (a path, or a name looked up in PATH; never a shell command line)
// with the one argument "--taskbar", in its own session, without waiting for it. True when the
// program was started.
bool StartViewerProgram(const std::string& command);
