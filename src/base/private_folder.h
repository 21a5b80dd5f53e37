// The user's private folders: where the program's temporary files go, made so that other users
// cannot read them, replace them or plant a folder of their own in their place.
#pragma once

#include <filesystem>
#include <string>

// The system's temporary folder for this user: $TMPDIR or /tmp on Linux; the user's temporary
// path on Windows.
std::filesystem::path UserTempRoot();

// A suffix that tells this user's folders from other users' in a shared folder ("-<uid>"); empty
// where the temporary folder is the user's own.
std::string UserTag();

// Creates folder for this user only, or accepts an existing one that is a folder (not a link),
// belongs to this user and is then made reachable by this user only. False otherwise.
bool MakePrivateFolder(const std::filesystem::path& folder);
