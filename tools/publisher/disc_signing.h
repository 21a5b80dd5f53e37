// The signing side of the disc verification, used by the mastering tool: key pairs, and the
// registry, signature and key file of a disc folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <filesystem>
#include <optional>

#include "publisher/signing_keys.h"

// Writes a new 512-bit key pair into dir (created if missing): "private.pem" (mode 0600),
// "public.pem" and "keyspace.pub", and a new Ed25519 key pair: "ed25519-private.pem" (mode 0600)
// and "ed25519-public.pem". Refuses (Error) to replace an existing private key of either.
void WriteKeyFiles(const std::filesystem::path& dir);

// Signs the disc folder with a 512-bit private key: lists it (ListCDFiles), writes the registry
// (names in the edition's code page, the digest texts of the build's DigestMask, directories as
// ">" keys with "0"), packs it as "registry.raw" into an archive encrypted with the registry
// password, encrypts that into "registry.sig" and writes "keyspace.pub". Intermediate files live
// in the private temporary folder only and are removed; the outputs are written atomically.
// With an Ed25519 key, then writes "registry.sig.ed25519", that key's signature of the bytes of
// "registry.sig"; without, removes such a file, which would sign an earlier "registry.sig".
// A disc with a name that Windows readers would not find (RefusedDiscNames) is refused with
// RefusedNamesError before anything is written. The keys of the files that the program looks
// for by name (ImportantFiles, StartWindowFiles, and the folders on their way) are written in the
// program's spelling whatever case the folder gives them: the program finds files without regard
// to case but looks some keys up as it spells them. Raises Error.
struct SignSummary {
  std::size_t files = 0;
  std::uintmax_t bytes = 0;  // of the registered files
};
SignSummary SignDisc(const std::filesystem::path& disc, const RsaPrivateKey& key,
                     const std::optional<Ed25519KeyPair>& ed25519 = std::nullopt);

// The registry key of a listing name (disc-relative, narrow, "\"; ">" for a folder) with every
// leading part that names a file or folder the program looks for spelt as the program spells it.
std::string ProgramSpelling(const std::string& listing_name);
