// Helpers of the object stream tests: bytes written as hex, temporary folders, wide atoms.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "objstream/ObjStream.h"
#include "objstream/containers.h"

// "04 44 4D" -> the three bytes. Quoted parts are taken as text: R"(04 "DMap")".
inline std::string Hex(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == ' ' || c == ',' || c == '\n') {
      ++i;
    } else if (c == '"') {
      const std::size_t end = text.find('"', i + 1);
      bytes.append(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      bytes.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return bytes;
}

// The bytes as "04 44 4D", for readable failures.
inline std::string ToHex(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    char part[4];
    std::snprintf(part, sizeof part, "%02X ", static_cast<unsigned char>(c));
    text += part;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

inline Atom W(std::u16string_view text) { return Atom::WideString(text); }
inline Atom S(std::string_view text) { return Atom::String(text); }

// A fresh folder under the test temporary directory, removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "objstream-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path File(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Frees the objects that Object atoms of a container read from a stream refer to, recursively.
inline void FreeReferredObjects(const TObject* object) {
  const auto* container = ObjectAs<DContainer>(object);
  if (container == nullptr) return;
  const bool isMap = ObjectAs<DInternalMap>(object) != nullptr;
  for (DIterator it = container->First(); !it.IsEnd(); it.Next()) {
    for (int side = 0; side < (isMap ? 2 : 1); ++side) {
      if (isMap) side == 0 ? it.UseKey() : it.UseValue();
      const Atom& atom = it.CurrentRef();
      if (atom.Kind() != AtomKind::Object || atom.AsObject() == nullptr) continue;
      std::unique_ptr<TObject> owned(atom.AsObject());
      FreeReferredObjects(owned.get());
    }
  }
}
