// The signing side of "registry.zip" and "registry.sig": the registry archive packed under the
// registry password, and RSA blocks made with the private key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "publisher/signing_keys.h"

// One block of key.bits / 8 bytes from at most bits / 8 - 11 data bytes, least significant byte
// first. Block type 1 pads with 255, block type 2 with random values from 1 to 253.
std::vector<std::uint8_t> EncryptBlock(const RsaPrivateKey& key, std::span<const std::uint8_t> data, int block_type);

// Encrypts input into the signature file output (written atomically) with block type 1.
void EncryptRegistry(const std::filesystem::path& input, const std::filesystem::path& output,
                     const RsaPrivateKey& key);

// Writes an archive (atomically) holding one deflated entry of the given name with the content of
// input, encrypted under password.
void PackRegistry(const std::filesystem::path& input, std::string_view entry_name,
                  const std::filesystem::path& archive, std::string_view password);
