#include "objstream/wide_map_record.h"

#include <algorithm>
#include <string_view>

#include "objstream/ContainerIO.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"

namespace {

// The record of a DMap as the registrations read it: the name, the version of DMap (which
// carries no procedure), the version of DInternalMap (the map procedure) and its count.
bool RegistrationsReadMapsAsContainers() {
  for (const TStreamRegistration& r : StreamRegistrations()) {
    if (r.classRef->name == DMap::classInfo.name) {
      if (r.classRef != &DMap::classInfo) return false;
      break;
    }
  }
  const TStreamRegistration* own = FindRegistration(DMap::classInfo);
  if (own == nullptr || own->storeLoad != nullptr) return false;
  for (const TClassInfo* c = DMap::classInfo.parent; c != nullptr; c = c->parent) {
    const TStreamRegistration* r = FindRegistration(*c);
    if (c == &DInternalMap::classInfo) {
      if (r == nullptr || r->storeLoad != &StoreLoadMap) return false;
    } else if (r != nullptr) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<WideMapPairs> WideMapRecordPairs(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kName = "DMap";
  constexpr std::size_t kHeader = 1 + kName.size() + 4 + 4 + 4;
  if (bytes.size() < kHeader || bytes[0] != kName.size()) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(bytes.data() + 1), kName.size()) != kName) return std::nullopt;
  // The version of DMap itself is read and not looked at; the map part needs version 1.
  if (byte_order::GetU32(bytes.data() + 1 + kName.size() + 4) != 1) return std::nullopt;
  if (!RegistrationsReadMapsAsContainers()) return std::nullopt;
  const auto count = static_cast<std::int32_t>(byte_order::GetU32(bytes.data() + kHeader - 4));
  return WideMapPairs{kHeader, count > 0 ? static_cast<std::size_t>(count) : 0};
}

std::optional<std::size_t> FindWideMapPairs(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to,
                                            std::size_t chain) {
  to = std::min(to, bytes.size());
  for (std::size_t at = from; at + 6 <= to; ++at) {
    if (bytes[at] != 15 || bytes[at + 1] != 0) continue;
    std::size_t offset = at;
    if (ReadWideMapPairs(bytes, offset, chain, [](auto, auto) { return true; })) return at;
  }
  return std::nullopt;
}
