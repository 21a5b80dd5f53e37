// File digests of the registry: MD5 of a file's content, masked and written as a digest text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/crypto.h"

// Each digest byte combined with the mask by exclusive-or, then written as upper-case
// hexadecimal without leading zeros (a zero byte gives "0"); 16 to 32 characters.
std::string DigestText(const Md5Digest& digest, std::uint8_t mask);

// The digest text of a file or directory, with the build's DigestMask: "0" for a directory,
// otherwise the text of the file's MD5. Only regular files are read (a link to a pipe or a device
// would read forever or do harm), in pieces of 1024 bytes through a buffered stream. Raises Error
// naming the full path and the system's reason when the file cannot be opened or read.
std::string FileDigestTextAt(const std::filesystem::path& path);
std::string FileDigestTextAt(const std::filesystem::path& path, std::uint8_t mask);

// FileDigestTextAt of a disc-relative name (narrow, "\" separators) under the current directory.
// A name that cannot be resolved (outside the disc) counts as a missing file.
std::string FileDigestText(std::string_view name);
