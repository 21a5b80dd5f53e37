// What the POSIX platform files share of the private folders (private_folder.h): the fresh
// folders made for this process, and the test whether a folder is private.
#pragma once

#include <filesystem>
#include <string_view>

// A fresh folder for this process in root, named stem + "-XXXXXX" (the Xs made unique), mode
// 0700: made by the first call, the same for every later call with the same root and stem (made
// again when it went away, unless someone else took its name), removed with its content when the
// process ends. Empty when none can be made.
std::filesystem::path ProcessPrivateFolder(const std::filesystem::path& root, std::string_view stem);

// True for an absolute path that names a folder (not a link) of this user that no one else may
// enter.
bool IsPrivateFolder(const std::filesystem::path& folder);
