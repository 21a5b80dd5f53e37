// The search files as object stream files (two maps and a set of wide strings) and the side
// indexes of the two maps.
#include <stdexcept>
#include <system_error>

#include "base/file_io.h"
#include "disc_files.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/autorun_data.h"
#include "search/side_index.h"
#include "search_index.h"

namespace fs = std::filesystem;

namespace {

// The caller owns the map. Pairs are put in ascending key order, the order of the std::map.
std::unique_ptr<DMap> WideMap(const std::map<std::u16string, std::u16string>& pairs) {
  auto map = std::make_unique<DMap>();
  for (const auto& [key, value] : pairs) map->Put(Atom::WideString(key), Atom::WideString(value));
  return map;
}

}  // namespace

void WriteSearchFiles(const fs::path& root, const SearchFiles& files) {
  const fs::path folder = DiscFile(root, "09_data");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw std::runtime_error(folder.string() + ": " + ec.message());
  DSet stop_words;
  for (const std::u16string& word : files.stop_words) stop_words.Insert(Atom::WideString(word));
  WriteObjectFile(DiscFile(root, "09_data\\qzs.od"), &stop_words);
  // Each side index follows the index file it describes; a stale one left by a failure here does
  // not match the new file and is not used.
  const struct {
    std::string_view file, side_file;
    const std::map<std::u16string, std::u16string>& pairs;
  } indexes[] = {{kTitleIndexFile, kTitleSideIndexFile, files.titles}, {kFulltextIndexFile, kFulltextSideIndexFile, files.words}};
  for (const auto& index : indexes) {
    const std::string od = WriteObjectBytes(WideMap(index.pairs).get());
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(od.data()), od.size());
    WriteFileAtomically(DiscFile(root, index.file), bytes);
    const std::optional<std::vector<std::uint8_t>> side_index = SideIndex::Build(bytes);
    if (!side_index) throw std::runtime_error(std::string(index.file.substr(8)) + ": no side index can be made of it");
    WriteFileAtomically(DiscFile(root, index.side_file), *side_index);
  }
}
