// Unpacking a registry archive whose entry claims an encryption that the ZIP library cannot
// undo: the unpacking fails with the library's reason, writes nothing, and holds on to nothing
// (the leak check of the sanitizer build sees what an opened-and-failed entry would keep).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fixtures/failure.h"
#include "fixtures/zip_writing.h"
#include "verify/registry_archive.h"
#include "verify/verify_helpers.h"

namespace fs = std::filesystem;
using namespace verify_test;

namespace {

// A stored archive of one entry whose headers mark it as encrypted with strong encryption.
void WriteStronglyEncryptedArchive(const fs::path& file, const std::string& name) {
  std::string bytes = test_fixtures::ZipBytes({{name, "registry"}});
  // General purpose flags: bit 0 encrypted, bit 6 strong encryption.
  const struct {
    const char* signature;
    std::size_t flags_at;
  } headers[] = {{"PK\3\4", 6}, {"PK\1\2", 8}};
  for (const auto& header : headers) {
    const std::size_t at = bytes.find(header.signature);
    ASSERT_NE(at, std::string::npos);
    bytes[at + header.flags_at] = 0x41;
    bytes[at + header.flags_at + 1] = 0;
  }
  WriteFile(file, bytes);
}

TEST(FaultRegistryArchive, AnEntryWithAnUnknownEncryptionFailsAndKeepsNothing) {
  TempFolder folder;
  const fs::path archive = folder.path() / "registry.zip";
  const fs::path out = folder.path() / "out";
  fs::create_directories(out);
  WriteStronglyEncryptedArchive(archive, "registry.raw");
  EXPECT_EQ(test_fixtures::MessageOf([&] { UnpackRegistry(archive, out, "verbaluce-cd"); }),
            "Cannot unpack archive " + archive.string() + ": registry.raw: Encryption method not supported");
  EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
