#include "tools/tool_helpers.h"

#include <stdexcept>

#include "objstream/ObjStream.h"
#include "objstream/containers.h"

namespace fs = std::filesystem;

std::map<std::u16string, std::u16string> ReadWideMapFile(const fs::path& path) {
  std::unique_ptr<TObject> object = ReadObjectFile(path);
  if (!object || object->ClassName() != "DMap") throw std::runtime_error(path.string() + ": not a DMap");
  const auto* map = ObjectAs<DMap>(object.get());
  std::map<std::u16string, std::u16string> pairs;
  for (DIterator it = map->First(); !it.IsEnd(); it.Next()) {
    it.UseKey();
    std::u16string key = it.Current().AsWideString();
    it.UseValue();
    pairs.emplace(std::move(key), it.Current().AsWideString());
  }
  return pairs;
}

std::vector<std::u16string> ReadWideSetFile(const fs::path& path) {
  std::unique_ptr<TObject> object = ReadObjectFile(path);
  if (!object || object->ClassName() != "DSet") throw std::runtime_error(path.string() + ": not a DSet");
  std::vector<std::u16string> elements;
  for (DIterator it = ObjectAs<DSet>(object.get())->First(); !it.IsEnd(); it.Next())
    elements.push_back(it.Current().AsWideString());
  return elements;
}
