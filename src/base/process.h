// The running process and the programs it starts: started programs, the program's own path and
// process number, the verification thread's priority, the environment, the command-line
// arguments and the standard streams.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Starts the program argv[0] (a path, or a name looked up in the search path) with the arguments
// argv (UTF-8) in working_directory (empty: the current one), never through a shell command line.
// With wait the call returns when the program has ended; otherwise the program runs on in a
// session of its own and is not waited for. True when the program could be started.
bool StartProgram(const std::vector<std::string>& argv, const std::filesystem::path& working_directory, bool wait);

// Waits for the end of a program that StartWatchedProgram started: true when it ended with exit
// status 0. Called exactly once, on any thread (it also frees what the system keeps of the program).
using ProgramWaiter = std::function<bool()>;

// Starts the program as StartProgram does without wait (never through a shell command line, in a
// session of its own), but stays its parent, so that its end can be waited for. nullptr when the
// program could not be started.
ProgramWaiter StartWatchedProgram(const std::vector<std::string>& argv, const std::filesystem::path& working_directory);

// The running program's executable file; empty when the system does not tell.
std::filesystem::path ExecutablePath();

// The executable file of the process with that number; empty when the system does not tell (the
// process has ended, or belongs to another user).
std::filesystem::path ProcessExecutable(unsigned long process_id);

// The number of the running process.
unsigned long ProcessId();

// Puts the calling thread one step below normal priority.
void LowerCurrentThreadPriority();

// The value of an environment variable as UTF-8; nullopt when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

// The command-line arguments as UTF-8, the program name first.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Makes standard output and standard error take UTF-8 bytes unchanged (no line-end translation).
void UseBinaryUtf8Streams();
