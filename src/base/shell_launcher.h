// Hands a file to the desktop with a verb, as the shell's "open" and "print" do: the platform's
// document launcher (DesktopVerb) starts whatever program the user associates with the file.
// Programs are never started through a shell command line. When the environment variable
// VERBALUCE_SHELL names a program, it is run instead as PROGRAM VERB FILE in the working directory
// (tests record launches with it, and make launches fail with its exit status).
#pragma once

#include <filesystem>
#include <string_view>

#include "base/process.h"

// Starts the hand-over. The waiter (called once, on any thread; it may wait as long as the
// launcher runs) tells whether the desktop took the file: the launcher ended with exit status 0
// (Windows: the shell performed the verb). nullptr when no launcher could be started.
ProgramWaiter ShellExecute(std::string_view verb, const std::filesystem::path& file,
                           const std::filesystem::path& working_directory);

// The platform's launcher, with the same result:
//   Linux:   open: xdg-open ./FILE (FILE relative to the working directory) or xdg-open FULLPATH;
//            print: lp FULLPATH
//   Windows: the shell's verb on FILE with the working directory, performed by the waiter.
ProgramWaiter DesktopVerb(std::string_view verb, const std::filesystem::path& file,
                          const std::filesystem::path& working_directory);

// Whether this system starts the disc-relative file at all: a Windows program (".exe", in any
// case) starts on Windows only, so the Linux edition does not offer the disc's Windows installers.
bool StartsOnThisSystem(std::string_view disc_relative);

// True when the disc-relative file exists (FileExists) and this system starts it: what a button
// that runs a program of the disc is shown for.
bool OfferedOnThisSystem(std::string_view disc_relative);
