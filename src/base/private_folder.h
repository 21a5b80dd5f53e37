// The user's private folders: where the program's temporary files go, made so that other users
// cannot read them, replace them or plant a folder of their own in their place.
#pragma once

#include <filesystem>
#include <string>

// The system's temporary folder for this user: on Linux $TMPDIR when it names a folder by an
// absolute path that this process may create files in, else /tmp; the user's temporary path on
// Windows.
std::filesystem::path UserTempRoot();

// A suffix that tells this user's folders from other users' in a shared folder ("-<uid>"); empty
// where the temporary folder is the user's own.
std::string UserTag();

// Creates folder for this user only, or accepts an existing one that is a folder (not a link),
// belongs to this user and is then made reachable by this user only. False otherwise.
bool MakePrivateFolder(const std::filesystem::path& folder);

// The program's private temporary folder, without a trailing separator; empty when none can be
// had. On Linux "verbaluce" in $XDG_RUNTIME_DIR when that names a folder private to this user,
// else "verbaluce" + UserTag() under UserTempRoot(). When that folder is refused (someone else
// made it first, or put a link or a file in its place), a fresh folder made for this process
// under UserTempRoot(), the same one for every later call, removed with its content when the
// process ends: a folder of another user never stops the program. On Windows "verbaluce" under
// the user's own temporary path.
std::filesystem::path PrivateTempFolder();
