#include "publisher/zip_library_libzip.h"

const LibzipFunctions& Libzip() {
  // The soname of the library the build was made with (VERBALUCE_LIBZIP_SONAME, found at
  // configure time).
  static const LibzipFunctions functions(SharedLibrary::Load(VERBALUCE_LIBZIP_SONAME));
  return functions;
}
