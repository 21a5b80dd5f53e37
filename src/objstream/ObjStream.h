// The object stream: persisted objects as object records in a byte stream, the process-wide list
// of class registrations, and the readers and writers of object stream files.
//
// An object record names the object's class and then carries, for every registered class of the
// class chain from the object's own class towards the root, an int32 version word and what that
// registration's store/load procedure writes. All integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/errors.h"
#include "objstream/atom.h"
#include "objstream/streams.h"

// The error of the object stream format.
class TObjStreamException : public Error {
 public:
  using Error::Error;
};

struct TObjStreamOptions {
  // Every record is preceded by a reference word, and an object written (read) before on the
  // same stream is written (read) as its index only.
  bool TrackReferences = false;
};

class TObjStream;

// A store/load procedure: writes (writing == true) or reads the payload of one class of the
// object's chain. `version` is the registration's version when writing and the version word
// read when reading. Setting `continueWalk` to false ends the walk along the class chain.
using StoreLoadProc = void (*)(TObject& object, TObjStream& stream, bool writing,
                               std::int32_t version, bool& continueWalk);

struct TStreamRegistration {
  const TClassInfo* classRef;
  StoreLoadProc storeLoad;  // may be none
  std::int32_t version;
};

// Appends a registration to the process-wide list. Registrations are made while the process
// starts, before any thread reads the list.
void RegisterStreamable(const TClassInfo& cls, StoreLoadProc storeLoad, std::int32_t version);
// The first registration that names exactly this class (not an ancestor), or none.
const TStreamRegistration* FindRegistration(const TClassInfo& cls);
// The registrations in the order in which they were added.
std::vector<TStreamRegistration> StreamRegistrations();
// Releases the registration list at process end.
void ReleaseRegistrations() noexcept;

// A stream over an inner stream: every operation goes to the inner stream. The adapter either
// owns the inner stream and destroys it with itself, or borrows it from a caller who keeps it
// alive for as long as the adapter lives.
class TStreamAdapter : public TStream {
 public:
  // Owns the inner stream, which must not be none.
  explicit TStreamAdapter(std::unique_ptr<TStream> inner) noexcept;
  explicit TStreamAdapter(TStream& inner) noexcept : inner_(inner) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

 protected:
  TStream& Inner() const noexcept { return inner_; }

 private:
  const std::unique_ptr<TStream> owned_;  // the inner stream when the adapter owns it
  TStream& inner_;
};

// A read-only adapter over its source stream (owned or borrowed, as any adapter's inner stream)
// that fetches the source in blocks of `blockSize` bytes. Write throws Error "Can't write to
// buffered input stream.", SetSize throws Error "Can't set size of buffered input stream.". Seek
// only reports the position (offset 0 from the current position).
class TBufferedInputStream : public TStreamAdapter {
 public:
  TBufferedInputStream(std::unique_ptr<TStream> source, std::int32_t blockSize);
  TBufferedInputStream(TStream& source, std::int32_t blockSize);

  // Returns less than asked only at the end of the source.
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  // Takes effect at the next refill; a size below 1 counts as 1.
  virtual void SetBlockSize(std::int32_t blockSize);

 private:
  bool Refill();

  std::vector<unsigned char> buffer_;
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_end_ = 0;
  std::int64_t consumed_ = 0;
  std::int32_t block_size_;
};

// The object of one record read. A record that makes its object hands it to the reader's caller
// (`made`). With TrackReferences a record may instead name an object read before on the same
// stream: that object is only lent (`earlier`); it belongs to whoever took it when it was made.
// Both are empty for a record of no object.
struct TRecordObject {
  std::unique_ptr<TObject> made;
  TObject* earlier = nullptr;

  // The object either way, or none.
  TObject* Get() const noexcept { return made ? made.get() : earlier; }
};

// Reads and writes object records over an inner stream, owned or borrowed as TStreamAdapter's.
class TObjStream : public TStreamAdapter {
 public:
  TObjStream(std::unique_ptr<TStream> stream, TObjStreamOptions options);
  TObjStream(TStream& stream, TObjStreamOptions options);

  // Writes the record of the object, or of no object. Throws TObjStreamException
  // "Trying to write unregistered class (%s)." when the object's own class has no
  // registration; nothing is written for the record then. Refuses records nested deeper than the
  // reader reads (a long chain, or a cycle without TrackReferences) with the reader's
  // TObjStreamException "Object records nested too deeply.".
  virtual void WriteObjectRecord(const TObject* object);
  // Reads one record. Throws TObjStreamException for a damaged record and Error "Cannot read -
  // unregistered class (%s)." for an unknown class name; objects made by a read that fails are
  // freed. The objects that object atoms of the record refer to were made by the read as well and
  // belong to the caller with the object that holds them; the stream frees only those that the
  // object read no longer reaches (dropped with a repeated key of a unique map or set).
  virtual TRecordObject ReadObjectRecord();

  // Reads exactly n bytes or throws TObjStreamException
  // "Fixed read failed -- incorrect number of bytes read.".
  void ReadExact(void* buffer, std::size_t n);
  // Writes the atom (writing == true), or reads one into it.
  void TransferAtom(Atom& atom, bool writing);
  void WriteAtom(const Atom& atom);
  void ReadAtom(Atom& atom);

  void WriteInt32(std::int32_t value);
  std::int32_t ReadInt32();

  const TObjStreamOptions& Options() const noexcept { return options_; }
  // The objects written or read so far, by index; empty without TrackReferences.
  const std::vector<const TObject*>& ReferenceList() const noexcept { return reference_list_; }

  // Reads the one object of an object stream file, which is opened for reading with other
  // readers allowed. Bytes after the record are not read. Throws Error when the file cannot be
  // opened (naming its full path and the reason) and the errors of ReadObjectRecord.
  static std::unique_ptr<TObject> ReadObjectFile(const std::filesystem::path& path,
                                                 TObjStreamOptions options);

 private:
  template <class Make>
  Atom ReadBody(std::size_t n, Make make);
  void ReadObjectAtom(Atom& atom);
  TRecordObject ReadRecord();
  void WriteRecord(const TObject* object);
  // At the end of a successful outermost read: frees what the read made for object atoms but the
  // object read no longer reaches (a unique map or set that repeats a key drops one of the two
  // pairs, and with it the only way to its object). The rest of referred_ is the caller's now.
  void FreeUnreachable(const TObject* root);

  const TObjStreamOptions options_;
  std::vector<const TObject*> reference_list_;
  std::unordered_map<const TObject*, std::int32_t> reference_index_;
  // Objects that the read in progress made and handed to object atoms: freed if the read fails.
  std::vector<TObject*> referred_;
  int read_depth_ = 0;
  int write_depth_ = 0;
};

// TObjStream::ReadObjectFile.
std::unique_ptr<TObject> ReadObjectFile(const std::filesystem::path& path,
                                        TObjStreamOptions options = {});

// The bytes of one object record.
std::string WriteObjectBytes(const TObject* object, TObjStreamOptions options = {});
// Reads one object record from the bytes (trailing bytes are not read); the object is the
// caller's.
std::unique_ptr<TObject> ReadObjectBytes(std::string_view bytes, TObjStreamOptions options = {});
// Writes a file that holds one object record. The record is made in memory first, so an object
// that cannot be written leaves the file as it was; the file is written under a temporary name in
// the same folder and renamed, so a failed write leaves no half-written file; the file gets mode
// 0644. Throws the errors of WriteObjectRecord, and Error naming the file and the reason when it
// cannot be written.
void WriteObjectFile(const std::filesystem::path& path, const TObject* object,
                     TObjStreamOptions options = {});
