// The image's trees through libarchive's ISO 9660 reader, which reads the Joliet names without
// Rock Ridge when told so and converts them to UTF-8 itself. The library is loaded when the first
// image is read: the other commands do not load it, nor what it needs.
#include <archive.h>
#include <archive_entry.h>
#include <clocale>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "base/native_file.h"
#include "base/shared_library.h"
#include "iso_image.h"

namespace fs = std::filesystem;

namespace {

// The functions of libarchive that the reader calls.
struct LibarchiveFunctions {
  explicit LibarchiveFunctions(SharedLibrary loaded) : library(std::move(loaded)) {}

  SharedLibrary library;
  VERBALUCE_LIBRARY_FUNCTION(library, archive_read_new);
  VERBALUCE_LIBRARY_FUNCTION(library, archive_read_free);
  VERBALUCE_LIBRARY_FUNCTION(library, archive_error_string);
  VERBALUCE_LIBRARY_FUNCTION(library, archive_read_support_format_iso9660);
  VERBALUCE_LIBRARY_FUNCTION(library, archive_read_set_options);
  VERBALUCE_LIBRARY_FUNCTION(library, archive_read_open_filename);
  VERBALUCE_LIBRARY_FUNCTION(library, archive_read_next_header);
  VERBALUCE_LIBRARY_FUNCTION(library, archive_read_data_block);
  VERBALUCE_LIBRARY_FUNCTION(library, archive_entry_pathname_utf8);
  VERBALUCE_LIBRARY_FUNCTION(library, archive_entry_hardlink_utf8);
  VERBALUCE_LIBRARY_FUNCTION(library, archive_entry_filetype);
};

// Loads the library at the first call (VERBALUCE_LIBARCHIVE_SONAME, the soname of the library the
// build was made with). Throws std::runtime_error when it or one of its functions is missing.
const LibarchiveFunctions& Libarchive() {
  static const LibarchiveFunctions functions(SharedLibrary::Load(VERBALUCE_LIBARCHIVE_SONAME));
  return functions;
}

struct ArchiveFree {
  void operator()(archive* a) const { Libarchive().archive_read_free(a); }
};

// A relative path that stays inside: no empty, "." or ".." component, no leading "/".
bool StaysInside(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == ".." || (part.empty() && end != path.size())) return false;
    start = end + 1;
  }
  return true;
}

// The reader converts Joliet's UTF-16 names through the locale's character set: UTF-8 while the
// image is read, the earlier locale afterwards.
class Utf8Locale {
 public:
  Utf8Locale() : earlier_(std::setlocale(LC_CTYPE, nullptr)) { std::setlocale(LC_CTYPE, "C.UTF-8"); }
  ~Utf8Locale() { std::setlocale(LC_CTYPE, earlier_.c_str()); }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  std::string earlier_;
};

}  // namespace

std::vector<std::string> ExtractIsoTree(const fs::path& image, IsoTree tree, const fs::path& folder) {
  const LibarchiveFunctions& lib = Libarchive();
  const Utf8Locale utf8;
  std::unique_ptr<archive, ArchiveFree> reader(lib.archive_read_new());
  if (!reader) throw std::runtime_error("out of memory");
  const auto fail = [&](const std::string& what) {
    const char* reason = lib.archive_error_string(reader.get());
    return std::runtime_error(PathToUtf8(image) + ": " + what + (reason ? std::string(": ") + reason : ""));
  };
  lib.archive_read_support_format_iso9660(reader.get());
  if (lib.archive_read_set_options(reader.get(), tree == IsoTree::Joliet ? "iso9660:!rockridge" : "iso9660:!joliet") !=
      ARCHIVE_OK)
    throw fail("cannot choose the tree");
  if (lib.archive_read_open_filename(reader.get(), image.c_str(), 64 * 1024) != ARCHIVE_OK)
    throw fail("not an ISO 9660 image");
  std::vector<std::string> paths;
  archive_entry* entry = nullptr;
  for (int status; (status = lib.archive_read_next_header(reader.get(), &entry)) != ARCHIVE_EOF;) {
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) throw fail("cannot be read");
    const char* name = lib.archive_entry_pathname_utf8(entry);
    std::string path = name ? name : "";
    while (path.ends_with('/')) path.pop_back();
    if (path == "." || !StaysInside(path)) continue;
    const fs::path target = folder / PathFromUtf8(path);
    std::error_code ec;
    if (const char* link = lib.archive_entry_hardlink_utf8(entry)) {
      // The same file under a second name: a copy of the first.
      if (!StaysInside(link)) continue;
      fs::copy_file(folder / PathFromUtf8(link), target, fs::copy_options::overwrite_existing, ec);
      if (ec) throw std::runtime_error(PathToUtf8(target) + ": " + ec.message());
      paths.push_back(path);
      continue;
    }
    const mode_t type = lib.archive_entry_filetype(entry);
    if (type == AE_IFDIR) {
      fs::create_directories(target, ec);
      if (ec) throw std::runtime_error(PathToUtf8(target) + ": " + ec.message());
      paths.push_back(path);
      continue;
    }
    if (type != AE_IFREG) continue;
    fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(PathToUtf8(target) + ": cannot be written");
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (int read; (read = lib.archive_read_data_block(reader.get(), &block, &size, &offset)) != ARCHIVE_EOF;) {
      if (read != ARCHIVE_OK && read != ARCHIVE_WARN) throw fail(path + " cannot be read");
      out.seekp(offset);
      out.write(static_cast<const char*>(block), std::streamsize(size));
    }
    if (!out.flush()) throw std::runtime_error(PathToUtf8(target) + ": cannot be written");
    paths.push_back(path);
  }
  return paths;
}
