// Libraries loaded while the program runs: a function found by name and typed by its declaration,
// and the messages when the library or the function is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "base/shared_library.h"

namespace {

std::string MessageOf(void (*action)()) {
  try {
    action();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

TEST(SharedLibrary, FindsAFunctionOfTheLibraryByItsName) {
  const SharedLibrary math = SharedLibrary::Load("libm.so.6");
  const auto cosine = math.Function<decltype(&::cos)>("cos");
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(cosine(M_PI), -1.0);
}

TEST(SharedLibrary, SaysWhatIsMissing) {
  EXPECT_EQ(MessageOf([] { SharedLibrary::Load("libverbaluce-absent.so.1"); }),
            "cannot load the library libverbaluce-absent.so.1 (libverbaluce-absent.so.1: cannot open shared object "
            "file: No such file or directory)");
  EXPECT_EQ(MessageOf([] { SharedLibrary::Load("libm.so.6").Symbol("verbaluce_absent"); }),
            "the library libm.so.6 has no symbol verbaluce_absent");
}

}  // namespace
