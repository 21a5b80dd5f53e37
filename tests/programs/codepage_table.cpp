// Prints what the code page and the case mapping give for every byte and every UTF-16 code unit,
// one line each: the disc's Linux folder carries only the library data these need, and must give
// the same lines as the library's full data.
#include <cstdio>
#include <string>

#include "base/codepage.h"

int main() {
  for (int byte = 1; byte < 256; ++byte) {
    std::printf("byte %02x:", byte);
    for (char16_t unit : NarrowToWide(std::string(1, static_cast<char>(byte)))) std::printf(" %04x", unsigned{unit});
    std::printf("\n");
  }
  for (unsigned unit = 1; unit < 0x10000; ++unit) {
    const std::u16string wide(1, static_cast<char16_t>(unit));
    const std::u16string upper = UpperCaseWide(wide);
    std::printf("unit %04x: narrow", unit);
    for (char c : WideToNarrow(wide)) std::printf(" %02x", unsigned{static_cast<unsigned char>(c)});
    std::printf(", upper %04x, same as upper %d, as lower a %d\n", unsigned{upper[0]}, EqualIgnoringCase(wide, upper),
                EqualIgnoringCase(wide, u"a"));
  }
  return 0;
}
