// "registry.zip": the decrypted registry archive, its entries protected with the traditional ZIP
// encryption under the registry password.
#pragma once

#include <filesystem>
#include <string_view>

// The name of the registry's entry at the archive's root.
inline constexpr std::string_view kRegistryEntryName = "registry.raw";

// Writes the archive's entry "registry.raw" (at its root; the case of the name does not matter)
// into the file target; every other entry is ignored and never written anywhere. Raises Error
// when the archive is missing, empty or damaged, holds no such entry, or the password is wrong; a
// partly written target is removed.
void UnpackRegistry(const std::filesystem::path& archive, const std::filesystem::path& target,
                    std::string_view password);
