// The ZIP library's reader behind the program's reader interface: the oracle against which the
// tests and the fuzz target hold the program's own reader. Linux only; the program itself does
// not read archives with it.
#pragma once

#include <filesystem>
#include <memory>

#include "base/zip_reader.h"

// Opens the archive at path with the library; throws ZipError with the library's code and text.
std::unique_ptr<ZipReader> OpenLibraryZipReader(const std::filesystem::path& path, ZipOpenOptions options = {});
