// The search files as object stream files: two maps and a set of wide strings.
#include <stdexcept>
#include <system_error>

#include "disc_files.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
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
  // A folder that already exists is no error for create_directories, so writing again into the
  // same disc gets past this check.
  if (ec) throw std::runtime_error(folder.string() + ": " + ec.message());
  DSet stop_words;
  for (const std::u16string& word : files.stop_words) stop_words.Insert(Atom::WideString(word));
  WriteObjectFile(DiscFile(root, "09_data\\qzs.od"), &stop_words);
  // The temporary map lives until the end of the full statement, so the raw pointer stays valid
  // for the whole call to WriteObjectFile.
  WriteObjectFile(DiscFile(root, "09_data\\qzt.od"), WideMap(files.titles).get());
  WriteObjectFile(DiscFile(root, "09_data\\qz.od"), WideMap(files.words).get());
}
