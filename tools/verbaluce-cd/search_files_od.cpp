// The search files as object stream files (two maps and a set of wide strings) and the side index
// of the full-text index.
#include <stdexcept>
#include <system_error>

#include "base/file_io.h"
#include "disc_files.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/fulltext_side_index.h"
#include "search_index.h"

namespace fs = std::filesystem;

namespace {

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
  WriteObjectFile(DiscFile(root, "09_data\\qzt.od"), WideMap(files.titles).get());
  const std::string qz_od = WriteObjectBytes(WideMap(files.words).get());
  const std::span<const std::uint8_t> qz_bytes(reinterpret_cast<const std::uint8_t*>(qz_od.data()), qz_od.size());
  WriteFileAtomically(DiscFile(root, "09_data\\qz.od"), qz_bytes);
  // The side index follows the qz.od it describes; a stale one left by a failure here does not
  // match the new qz.od and is not used.
  const std::optional<std::vector<std::uint8_t>> side_index = FulltextSideIndex::Build(qz_bytes);
  if (!side_index) throw std::runtime_error("qz.od: no side index can be made of it");
  WriteFileAtomically(DiscFile(root, kFulltextSideIndexFile), *side_index);
}
