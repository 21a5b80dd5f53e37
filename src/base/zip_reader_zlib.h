// The portable ZIP reader: the public ZIP format read on the compression library alone, for the
// edition that has no ZIP library. It accepts and refuses archives as the Linux edition's reader
// does, with the same codes, so that both editions fail alike.
#pragma once

#include <filesystem>
#include <memory>

#include "base/zip_reader.h"

// Opens the archive at path; reads stored and deflated entries, traditional PKWARE encryption
// included. Throws ZipError as OpenZipReader does. The reader keeps the file open until it is
// destroyed.
std::unique_ptr<ZipReader> OpenZlibZipReader(const std::filesystem::path& path, ZipOpenOptions options = {});
