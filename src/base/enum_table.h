// Tables with one row for each enumerator of an enum, in the enumerators' order. Such an enum ends
// with kCount, which names no value of its own but the number of the others; each row carries its
// enumerator as `id`. IsTableOf lets a static_assert refuse a table that misses a row or has one
// out of place, so that adding an enumerator without its row does not build.
#pragma once

#include <cstddef>

template <typename Enum>
inline constexpr std::size_t kCountOf = static_cast<std::size_t>(Enum::kCount);

template <typename Enum>
constexpr std::size_t IndexOf(Enum value) {
  return static_cast<std::size_t>(value);
}

template <typename Enum, typename Row, std::size_t N>
constexpr bool IsTableOf(const Row (&rows)[N]) {
  if (N != kCountOf<Enum>) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (rows[i].id != static_cast<Enum>(i)) return false;
  return true;
}
