// Helpers of the tools' tests: the shared fixtures (running a program as a process with a time
// limit, temporary folders, whole-file reads and writes) and readers of the search files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures/file_io.h"
#include "fixtures/run_process.h"
#include "fixtures/temp_folder.h"

using test_fixtures::ProcessOptions;
using test_fixtures::ProcessResult;
using test_fixtures::ReadFileBytes;
using test_fixtures::RunProcess;
using test_fixtures::RunTool;
using test_fixtures::TempFolder;
using test_fixtures::WriteFileBytes;

// The search files as plain containers: the DMap of wide strings of "qz.od" or "qzt.od" and the
// DSet of "qzs.od". Throws when the file does not hold a container of that class and kind.
std::map<std::u16string, std::u16string> ReadWideMapFile(const std::filesystem::path& path);
std::vector<std::u16string> ReadWideSetFile(const std::filesystem::path& path);
