// The key file "keyspace.pub" on arbitrary bytes: the deciphering of the whole file, the key
// layer, and LoadKeyFile on a file. Properties besides no crash:
//  - failures carry only the key file's own messages;
//  - a deciphered key is never longer than the working buffer allows;
//  - enciphering and deciphering give any key back;
//  - a parsed key, encoded again (where its form allows), parses to the same numbers;
//  - LoadKeyFile reads the same key as deciphering and parsing the bytes in memory.
//
// Input: the first byte chooses the form of the rest: bit 0 clear, the rest is the key file;
// bit 0 set, the rest is the deciphered key layer (and is enciphered for the file read).
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "base/errors.h"
#include "build_settings.h"
#include "fuzz_support.h"
#include "verify/key_file.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;
using Bytes = std::vector<std::uint8_t>;

const std::string_view kPassphrase = build_settings::RegistryPassword;

void RequireKnownError(const Error& e, const char* where) {
  static const std::set<std::string> known = {"Invalid file format", "Invalid Asymmetric Key",
                                              "Invalid RSA Key"};
  Require(known.count(e.what()) == 1, std::string(where) + " failed with: " + e.what());
}

struct Parsed {
  bool ok = false;
  TRSAKey key;
};

// Deciphers (unless the bytes are the key layer already) and parses.
Parsed DecipherAndParse(std::span<const std::uint8_t> bytes, bool layer_only) {
  Parsed parsed;
  try {
    Bytes layer(bytes.begin(), bytes.end());
    if (!layer_only) {
      layer = DecipherKeyFile(bytes, kPassphrase);
      Require(layer.size() <= kMaxKeyBytes, "a deciphered key beyond the working buffer");
    }
    ParseKeyLayer(layer, parsed.key);
    parsed.ok = true;
  } catch (const Error& e) {
    RequireKnownError(e, "deciphering or parsing");
  }
  return parsed;
}

fs::path* key_path = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProcessStart();
  key_path = new fs::path(fuzz::SandboxRoot() / "keyspace.pub");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const bool layer_only = (in.Byte() & 1) != 0;
  const std::string rest = in.Rest();
  const Bytes bytes(rest.begin(), rest.end());

  if (bytes.size() <= kMaxKeyBytes) {
    const Bytes file = EncipherKeyFile(bytes, kPassphrase);
    Require(DecipherKeyFile(file, kPassphrase) == bytes, "enciphering and deciphering lose the key");
  }

  const Parsed parsed = DecipherAndParse(bytes, layer_only);
  if (parsed.ok) {
    Bytes encoded;
    bool encodable = true;
    try {
      encoded = EncodeKeyLayer(parsed.key);
    } catch (const Error&) {
      encodable = false;  // a number whose first two bytes the reader would take for a sign byte
    }
    if (encodable) {
      TRSAKey again;
      ParseKeyLayer(encoded, again);
      Require(again.modulus == parsed.key.modulus && again.exponent == parsed.key.exponent,
              "an encoded key parses to other numbers");
    }
  }

  const Bytes file = layer_only ? (bytes.size() <= kMaxKeyBytes ? EncipherKeyFile(bytes, kPassphrase) : Bytes{})
                                : bytes;
  if (layer_only && file.empty()) return 0;
  fuzz::WriteFile(*key_path, std::string(file.begin(), file.end()));
  TRSAKey loaded;
  loaded.passphrase = std::string(kPassphrase);
  bool load_ok = false;
  try {
    LoadKeyFile(*key_path, loaded);
    load_ok = true;
  } catch (const Error& e) {
    RequireKnownError(e, "LoadKeyFile");
  }
  Require(load_ok == parsed.ok, "LoadKeyFile and the memory reading disagree on failing");
  if (load_ok)
    Require(loaded.modulus == parsed.key.modulus && loaded.exponent == parsed.key.exponent,
            "LoadKeyFile reads other numbers");
  return 0;
}
