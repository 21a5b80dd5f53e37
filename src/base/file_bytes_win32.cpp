// The Windows edition reads whole files through NativeFile (the portable part of
// FileBytes::Read); it maps none.
#include "base/file_bytes.h"

const std::uint8_t* FileBytes::Map(const std::filesystem::path&, std::size_t&) noexcept { return nullptr; }

void FileBytes::Unmap(const std::uint8_t*, std::size_t) noexcept {}
