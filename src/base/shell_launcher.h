// Hands a file to the desktop with a verb, as the shell's "open" and "print" do: the platform's
// document launcher (DesktopVerb) starts whatever program the user associates with the file.
// Programs are never started through a shell command line, and not waited for. When the
// environment variable VERBALUCE_SHELL names a program, it is run instead as PROGRAM VERB FILE in
// the working directory and waited for (tests record launches with it). Failures are silent.
#pragma once

#include <filesystem>
#include <string_view>

void ShellExecute(std::string_view verb, const std::filesystem::path& file,
                  const std::filesystem::path& working_directory);

// The platform's launcher:
//   Linux:   open: xdg-open ./FILE (FILE relative to the working directory) or xdg-open FULLPATH;
//            print: lp FULLPATH
//   Windows: the shell's verb on FILE with the working directory.
void DesktopVerb(std::string_view verb, const std::filesystem::path& file,
                 const std::filesystem::path& working_directory);

// Whether this system starts the disc-relative file at all: a Windows program (".exe", in any
// case) starts on Windows only, so the Linux edition does not offer the disc's Windows installers.
bool StartsOnThisSystem(std::string_view disc_relative);

// True when the disc-relative file exists (FileExists) and this system starts it: what a button
// that runs a program of the disc is shown for.
bool OfferedOnThisSystem(std::string_view disc_relative);
