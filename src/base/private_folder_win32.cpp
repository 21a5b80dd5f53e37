// Private folders through the Win32 calls: the user's own temporary path, a folder that is no
// link and belongs to the user.
#include <windows.h>
#include <aclapi.h>

#include <memory>

#include "base/private_folder.h"

namespace {

// Finds the user's temporary path and makes or accepts a private folder in it. PrivateTempFolder
// takes the root from UserTempRoot and hands the folder to MakePrivateFolder, which creates it,
// rejects links and plain files, and then has OwnedByCurrentUser compare the folder's owner with
// the user in the process token. A refusal comes back as false, and from PrivateTempFolder as an
// empty path.
struct LocalFreer {
  void operator()(void* p) const noexcept { ::LocalFree(p); }
};

// The owner of the folder is the user the process runs as.
bool OwnedByCurrentUser(const std::filesystem::path& folder) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  // owner points into this block, so the block must live until EqualSid has run.
  const std::unique_ptr<void, LocalFreer> free_descriptor(descriptor);
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
  const bool known = ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
  ::CloseHandle(token);
  return known && ::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, owner);
}

}  // namespace

std::filesystem::path UserTempRoot() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring path(buffer, n);
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return std::filesystem::path(path);
}

std::string UserTag() { return {}; }

bool MakePrivateFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // Reached for a new folder and for an existing name alike, so what really stands there is
  // tested.
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  return OwnedByCurrentUser(folder);
}

std::filesystem::path PrivateTempFolder() {
  const std::filesystem::path root = UserTempRoot();
  if (root.empty()) return {};
  const std::filesystem::path folder = root / "verbaluce";
  if (!MakePrivateFolder(folder)) return {};
  return folder;
}
