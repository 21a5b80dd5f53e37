// File helpers of the mastering tool: whole-file reads, writes that never leave a half-written
// file behind, and the native path of a disc-relative name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The file's bytes. Throws std::runtime_error naming the file and the system's reason.
std::string ReadWholeFile(const std::filesystem::path& path);

// Writes the bytes under a temporary name beside the file and renames it into place; the parent
// folders are created when missing. Throws std::runtime_error naming the file and the reason;
// the file of that name, if any, is then left as it was.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The native path of a disc-relative name (Windows-1252, "\") under root. Throws
// std::invalid_argument for a name that would reach outside the root.
std::filesystem::path DiscFile(const std::filesystem::path& root, std::string_view disc_relative);
