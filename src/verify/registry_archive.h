// "registry.zip": the decrypted registry archive, its entries protected with the traditional ZIP
// encryption under the registry password.
#pragma once

#include <filesystem>
#include <string_view>

// Writes every entry of the archive into directory under the entry's base name (never a path of
// the archive's choosing); folder entries are skipped. Raises Error when the archive is missing,
// empty or damaged, or the password is wrong; a partly written entry is removed.
void UnpackRegistry(const std::filesystem::path& archive, const std::filesystem::path& directory,
                    std::string_view password);
