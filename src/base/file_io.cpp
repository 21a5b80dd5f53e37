/*
 * Turns the error codes of NativeFile into Error exceptions that name the action, the path and the
 * system's reason. On top of that it offers a buffered reader for going through a file in order,
 * and a writer that fills a temporary file and renames it over the target. The writer expects its
 * calls in the order construct, Write as often as needed, Commit once; without Commit, its
 * destructor throws the temporary file away.
 */
#include "base/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/errors.h"

namespace {

[[noreturn]] void Raise(const char* what, const std::filesystem::path& path, const std::error_code& error) {
  throw Error(std::string(what) + " " + PathToUtf8(path) + ": " + ReasonText(error));
}

}  // namespace

NativeFile OpenRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  NativeFile file = NativeFile::Open(path, NativeFile::Mode::ReadRegular, error);
  if (error) Raise("Cannot open file", path, error);
  return file;
}

std::uint64_t FileSize(NativeFile& file, const std::filesystem::path& path) {
  std::error_code error;
  const std::uint64_t size = file.Size(error);
  if (error) Raise("Cannot read file", path, error);
  return size;
}

void ReadExactlyAt(NativeFile& file, const std::filesystem::path& path, std::uint64_t offset,
                   std::span<std::uint8_t> buffer) {
  std::error_code error;
  const std::size_t got = file.ReadAt(offset, buffer, error);
  if (error) Raise("Cannot read file", path, error);
  // ReadAt does not count the end of the file as a failure, so a short read arrives with a clear
  // error and needs one made here.
  if (got != buffer.size()) Raise("Cannot read file", path, std::make_error_code(std::errc::io_error));
}

BufferedReader::BufferedReader(NativeFile& file, std::filesystem::path path, std::size_t buffer_size)
    : file_(file), path_(std::move(path)), buffer_(buffer_size) {}

// Overwrites the buffer from its start, so it may run only when begin_ equals end_. False means
// the end of the file; a read error throws before begin_ and end_ change.
bool BufferedReader::Refill() {
  std::error_code error;
  const std::size_t got = file_.Read(buffer_, error);
  if (error) Raise("Cannot read file", path_, error);
  begin_ = 0;
  end_ = got;
  return got > 0;
}

// The span points into buffer_ and holds only until the next refill, by Next or by Read. Its bytes
// count as consumed at once, so calls of Read and Next can be mixed.
std::span<const std::uint8_t> BufferedReader::Next() {
  if (begin_ == end_ && !Refill()) return {};
  std::span<const std::uint8_t> bytes(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_;
  return bytes;
}

std::size_t BufferedReader::Read(std::uint8_t* out, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    if (begin_ == end_ && !Refill()) break;
    // With a full 64 KiB buffer, a request for 100 KiB copies 64, refills, copies 36 and leaves up
    // to 28 for the next call.
    const std::size_t n = std::min(size - total, end_ - begin_);
    std::memcpy(out + total, buffer_.data() + begin_, n);
    begin_ += n;
    total += n;
  }
  return total;
}

NativeFile CreateOutputFile(const std::filesystem::path& path) {
  std::error_code error;
  NativeFile file = NativeFile::Open(path, NativeFile::Mode::CreateOwnerOnly, error);
  if (error) Raise("Cannot create file", path, error);
  return file;
}

void WriteAll(NativeFile& file, const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  file.Write(bytes, error);
  if (error) Raise("Cannot write file", path, error);
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, unsigned posix_mode) : target_(std::move(target)) {
  // A rename cannot cross file systems, so the temporary file goes into the target's own folder. A
  // bare name such as out.bin has no parent path and means the current folder.
  const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
  std::error_code error;
  // Built by appending: the 32-bit compiler warns falsely about "." + a temporary string.
  std::string prefix = ".";
  // For out.bin the prefix becomes ".out.bin.", and CreateUniqueFile adds the unique part.
  prefix += PathToUtf8(target_.filename());
  prefix += '.';
  file_ = CreateUniqueFile(folder, prefix, posix_mode, temporary_, error);
  if (error) Raise("Cannot create file", target_, error);
}

AtomicFileWriter::~AtomicFileWriter() {
  // Still open means that Commit did not run. Commit leaves the file closed on success and on
  // failure, with the temporary file then renamed or removed.
  if (file_.IsOpen()) {
    std::error_code ignored;
    file_.Close(ignored);
    RemoveFile(temporary_);
  }
}

void AtomicFileWriter::Write(std::span<const std::uint8_t> bytes) { WriteAll(file_, target_, bytes); }

void AtomicFileWriter::Commit() {
  std::error_code error;
  // The data must reach the device before the rename; otherwise a crash could leave the target's
  // name on incomplete content. Each step runs only if the one before it succeeded.
  file_.Sync(error);
  if (!error) file_.Close(error);
  if (!error) RenameFile(temporary_, target_, true, error);
  if (error) {
    // A separate code, so that the close does not overwrite the error that the message reports.
    std::error_code ignored;
    file_.Close(ignored);
    RemoveFile(temporary_);
    Raise("Cannot write file", target_, error);
  }
}

void WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, unsigned posix_mode) {
  // If Write throws, the writer's destructor removes the temporary file and the old target stays
  // as it was.
  AtomicFileWriter writer(target, posix_mode);
  writer.Write(bytes);
  writer.Commit();
}
