/*
 * Replaces by plain search, so a text without %s comes back unchanged.
 */
#include "base/autorun_resource.h"

std::u16string FormatText(std::u16string_view format, std::u16string_view argument) {
  std::u16string out(format);
  if (auto at = out.find(u"%s"); at != std::u16string::npos) out.replace(at, 2, argument);
  return out;
}
