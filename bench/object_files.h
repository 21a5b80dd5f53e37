// The container of an object stream file as the benchmarks read it to pick their queries.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "objstream/ObjStream.h"

// The container of the file as a T; throws when it holds another.
template <class T>
std::unique_ptr<T> ReadContainer(const std::filesystem::path& file) {
  std::unique_ptr<TObject> object = ReadObjectFile(file);
  std::unique_ptr<T> typed = TakeObjectAs<T>(object);
  if (!typed) throw std::runtime_error(file.string() + ": not the expected container");
  return typed;
}
