/*
 * Creates the signing key pairs and turns a disc folder into a signed one. SignDisc checks the key
 * and the names, collects a digest for each listed file in a registry, then passes that registry
 * through two scratch files into the encrypted signature on the disc. The steps run strictly in
 * order, as each reads what the one before wrote, and the optional Ed25519 signature comes last
 * because it covers the finished "registry.sig". ProgramSpelling supplies the registry keys.
 */
#include "publisher/disc_signing.h"

#include <atomic>
#include <string>
#include <unordered_map>
#include <system_error>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/file_bytes.h"
#include "base/file_io.h"
#include "base/native_file.h"
#include "base/process.h"
#include "build_settings.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "publisher/disc_names.h"
#include "publisher/registry_signing.h"
#include "verify/autorun_check.h"
#include "verify/ed25519_signature.h"
#include "verify/file_digest.h"
#include "verify/key_file.h"

namespace fs = std::filesystem;

namespace {

// Key generation, the key file's size field and SignDisc's check of the caller's key all use this
// one size, so they must change together.
constexpr int kKeyBits = 512;

void WriteDiscKeyFile(const fs::path& path, const RsaPublicKey& key) {
  TRSAKey rsa;
  rsa.key_size = kKeyBits;
  rsa.passphrase = std::string(build_settings::RegistryPassword);
  rsa.modulus = key.modulus;
  rsa.exponent = key.exponent;
  WriteKeyFile(path, rsa);
}

// Names in the private temporary folder that no other signing run of this user can share.
class ScratchFiles {
 public:
  // The process id separates concurrent processes and the counter separates runs within one,
  // giving stems such as "sign-4711-0" and "sign-4711-1".
  ScratchFiles() {
    const fs::path dir = GetTempDir();
    if (dir.empty()) throw Error("The private temporary folder cannot be used");
    static std::atomic<unsigned> counter{0};
    const std::string stem = "sign-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++);
    raw = dir / (stem + ".raw");
    zip = dir / (stem + ".zip");
  }
  // Runs also when signing throws; the error_code overloads keep a failed removal from throwing
  // out of the destructor.
  ~ScratchFiles() {
    std::error_code ec;
    fs::remove(raw, ec);
    fs::remove(zip, ec);
  }
  // A copy would remove the same two files a second time, perhaps while the other object still
  // needs them.
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;

  fs::path raw, zip;
};

// The span only borrows the string's bytes, so the string must outlive it.
std::span<const std::uint8_t> TextBytes(const std::string& text) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

void WriteKeyFiles(const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path private_pem = dir / "private.pem", ed25519_private_pem = dir / "ed25519-private.pem";
  // Both private keys are checked before anything is generated or written, so a refusal leaves
  // either existing pair whole.
  for (const fs::path& existing : {private_pem, ed25519_private_pem}) {
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as existing.
    if (fs::exists(fs::symlink_status(existing, ec)))
      throw Error(existing.string() + " exists already; a key pair is never replaced");
  }
  const GeneratedKey generated = GenerateSigningKey(kKeyBits);
  const GeneratedEd25519Key ed25519 = GenerateEd25519Key();
  WriteFileAtomically(private_pem, TextBytes(generated.private_pem), 0600);
  WriteFileAtomically(dir / "public.pem", TextBytes(generated.public_pem), 0644);
  WriteDiscKeyFile(dir / "keyspace.pub", generated.key.public_key);
  WriteFileAtomically(ed25519_private_pem, TextBytes(ed25519.private_pem), 0600);
  WriteFileAtomically(dir / "ed25519-public.pem", TextBytes(ed25519.public_pem), 0644);
}

// Rebuilds the name part by part, replacing each leading path the table knows. If the program
// spells a file "Docs\Info.pdf", the table holds "DOCS" and "DOCS\INFO.PDF"; then ">DOCS" becomes
// ">Docs", and "docs\other.TXT" becomes "Docs\other.TXT", its unknown last part kept as listed.
std::string ProgramSpelling(const std::string& listing_name) {
  // The upper-cased spelling of every file the program looks for and of every folder on the way
  // to one, with the program's spelling.
  static const std::unordered_map<std::u16string, std::string> spellings = [] {
    std::unordered_map<std::u16string, std::string> map;
    const auto add = [&](const std::string& name) {
      // Each backslash ends a folder prefix, which gets its own entry; emplace keeps the first
      // spelling if two names share a prefix.
      for (std::size_t end = name.find('\\'); end != std::string::npos; end = name.find('\\', end + 1))
        map.emplace(UpperCaseWide(NarrowToWide(name.substr(0, end))), name.substr(0, end));
      map.emplace(UpperCaseWide(NarrowToWide(name)), name);
    };
    for (const std::string& name : ImportantFiles()) add(name);
    for (const std::string& name : StartWindowFiles()) add(name);
    add(std::string(sBookletFolder));
    return map;
  }();
  const bool folder = listing_name.starts_with('>');
  const std::string_view name = std::string_view(listing_name).substr(folder ? 1 : 0);
  std::string spelt;
  // The last part sets end to the name's size, so start passes it and the loop ends.
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('\\', start);
    if (end == std::string_view::npos) end = name.size();
    std::string candidate = (spelt.empty() ? "" : spelt + "\\") + std::string(name.substr(start, end - start));
    const auto known = spellings.find(UpperCaseWide(NarrowToWide(candidate)));
    spelt = known != spellings.end() ? known->second : std::move(candidate);
    start = end + 1;
  }
  return (folder ? ">" : "") + spelt;
}

SignSummary SignDisc(const fs::path& disc, const RsaPrivateKey& key, const std::optional<Ed25519KeyPair>& ed25519) {
  if (key.bits != kKeyBits) throw Error("The signing key must have 512 bits, not " + std::to_string(key.bits));
  std::error_code ec;
  if (!fs::is_directory(disc, ec)) throw Error("Not a folder: " + disc.string());
  if (std::vector<std::string> refused = RefusedDiscNames(disc); !refused.empty())
    throw RefusedNamesError(std::move(refused));

  const fs::path root = fs::absolute(disc);
  DMap registry;
  SignSummary summary;
  for (const std::string& name : ListCDFiles(disc)) {
    if (name.starts_with('>')) {
      registry.Put(Atom::String(ProgramSpelling(name)), Atom::String("0"));
      continue;
    }
    // The file is looked up by its listed name; only the registry key takes the program's
    // spelling.
    const auto path = ResolveDiscPath(root, name);
    if (!path) throw Error("Cannot list the disc entry " + name);
    registry.Put(Atom::String(ProgramSpelling(name)), Atom::String(FileDigestTextAt(*path)));
    ++summary.files;
    summary.bytes += fs::file_size(*path, ec);
  }

  // Declared before the first write, so the scratch files go away on return and on any exception
  // below.
  ScratchFiles scratch;
  WriteObjectFile(scratch.raw, &registry);
  PackRegistry(scratch.raw, "registry.raw", scratch.zip, build_settings::RegistryPassword);
  const fs::path signature = disc / "registry.sig";
  EncryptRegistry(scratch.zip, signature, key);
  WriteDiscKeyFile(disc / "keyspace.pub", key.public_key);
  const fs::path ed25519_signature = disc / kEd25519SignatureName;
  if (ed25519) {
    // The bytes are read back from the disc, so the signature covers the file exactly as written.
    const FileBytes signed_bytes = FileBytes::Read(signature, ec);
    if (ec) throw Error("Cannot read file " + signature.string() + ": " + ec.message());
    WriteFileAtomically(ed25519_signature, Ed25519Sign(ed25519->private_key, signed_bytes.Bytes()));
  } else if (fs::remove(ed25519_signature, ec); ec) {
    // Removing a file that is not there sets no error, so only a real failure to remove a stale
    // signature gets here.
    throw Error("Cannot remove " + ed25519_signature.string() + ": " + ec.message());
  }
  return summary;
}
