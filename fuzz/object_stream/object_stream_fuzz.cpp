// The object stream reader on arbitrary bytes: ReadObjectRecord (with and without reference
// tracking) and ReadObjectFile. Properties besides no crash, no leak and no hang:
//  - a failed read raises one of the system's errors, never anything else;
//  - what was read writes back, that writing reads again, and writing it once more gives the
//    same bytes (unless a map is ordered by identity: keys of the kinds compared by address, such
//    as objects and zero-terminated texts, whose order changes with every read);
//  - ReadObjectFile reads the same object as a read from memory;
//  - the buffered input stream returns the source's bytes unchanged, whatever the block and
//    request sizes.
//
// Input: the first byte holds the options (bit 0 reference tracking, bit 1 also read from a
// file) and the block size of the buffered stream check (bits 2 to 7); the rest is the stream.
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "base/errors.h"
#include "fuzz_support.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "objstream/streams.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;

// Every object reachable from root (root included), each once.
std::set<TObject*> Reachable(TObject* root) {
  std::set<TObject*> seen;
  std::vector<TObject*> open;
  if (root) open.push_back(root);
  while (!open.empty()) {
    TObject* object = open.back();
    open.pop_back();
    if (!seen.insert(object).second) continue;
    const auto* container = ObjectAs<DContainer>(object);
    if (!container) continue;
    const bool is_map = ObjectAs<DInternalMap>(object) != nullptr;
    for (int pass = 0; pass < (is_map ? 2 : 1); ++pass) {
      for (DIterator it = container->First(); !it.IsEnd(); it.Next()) {
        if (pass == 1) it.UseKey();
        const Atom& atom = it.CurrentRef();
        if (atom.Kind() == AtomKind::Object && atom.AsObject()) open.push_back(atom.AsObject());
      }
    }
  }
  return seen;
}

// The reader's objects belong to the caller, those in atoms included.
void FreeGraph(std::unique_ptr<TObject> root) {
  for (TObject* object : Reachable(root.get()))
    if (object != root.get()) delete object;
}

// True when some map or set of the graph has keys whose order is that of addresses: the kinds that
// compare by reference (a PChar's copies share its text and compare by it).
bool OrderedByIdentity(TObject* root) {
  for (TObject* object : Reachable(root)) {
    const auto* map = ObjectAs<DInternalMap>(object);
    if (!map) continue;
    for (DIterator it = map->First(); !it.IsEnd(); it.Next()) {
      it.UseKey();
      const AtomKind kind = it.CurrentRef().Kind();
      if (kind == AtomKind::Object || kind == AtomKind::Pointer || kind == AtomKind::PChar ||
          kind == AtomKind::Class || kind == AtomKind::Interface || kind == AtomKind::PWideChar)
        return true;
    }
  }
  return false;
}

std::string Write(const TObject* object, TObjStreamOptions options) {
  TMemoryStream memory;
  {
    TObjStream stream(memory, options);
    stream.WriteObjectRecord(object);
  }
  return memory.Bytes();
}

struct ReadResult {
  std::unique_ptr<TObject> object;
  bool failed = false;
};

ReadResult ReadFromMemory(const std::string& bytes, TObjStreamOptions options) {
  TMemoryStream memory(bytes);
  TObjStream stream(memory, options);
  ReadResult result;
  try {
    result.object = stream.ReadObjectRecord().made;  // the first record names no earlier object
  } catch (const Error&) {
    result.failed = true;
  } catch (const std::exception& e) {
    fuzz::Fail(std::string("the reader raised a foreign error: ") + e.what());
  }
  return result;
}

void CheckBufferedStream(const std::string& bytes, int block_size) {
  TMemoryStream memory(bytes);
  TBufferedInputStream buffered(memory, block_size);
  std::string out;
  char chunk[97];
  for (std::size_t request = 1;; request = (request + 7) % sizeof chunk + 1) {
    const std::size_t n = buffered.Read(chunk, request);
    out.append(chunk, n);
    if (n < request) break;
  }
  Require(out == bytes, "the buffered stream changed the bytes");
  Require(buffered.Read(chunk, 1) == 0, "the buffered stream reads past the end");
}

fs::path* stream_file = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProcessStart();
  stream_file = new fs::path(fuzz::SandboxRoot() / "qz.od");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t flags = in.Byte();
  const std::string bytes = in.Rest();
  TObjStreamOptions options;
  options.TrackReferences = (flags & 1) != 0;

  CheckBufferedStream(bytes, 1 + (flags >> 2));

  ReadResult first = ReadFromMemory(bytes, options);
  if (!first.failed && !OrderedByIdentity(first.object.get())) {
    const std::string written = Write(first.object.get(), options);
    ReadResult again = ReadFromMemory(written, options);
    Require(!again.failed, "what was read does not read again once written");
    Require(Write(again.object.get(), options) == written, "writing what was read changes the bytes");
    FreeGraph(std::move(again.object));
  }

  if ((flags & 2) && !options.TrackReferences) {
    fuzz::WriteFile(*stream_file, bytes);
    std::unique_ptr<TObject> from_file;
    bool failed = false;
    try {
      from_file = TObjStream::ReadObjectFile(*stream_file, {});
    } catch (const Error&) {
      failed = true;
    } catch (const std::exception& e) {
      fuzz::Fail(std::string("ReadObjectFile raised a foreign error: ") + e.what());
    }
    Require(failed == first.failed, "the file and the memory read disagree on failing");
    if (!failed && !OrderedByIdentity(first.object.get()))
      Require(Write(from_file.get(), {}) == Write(first.object.get(), {}),
              "the file and the memory read give other objects");
    FreeGraph(std::move(from_file));
  }
  FreeGraph(std::move(first.object));
  return 0;
}
