// The functions of libzip that the publisher calls (the writing of archives), from the library
// loaded at the first call of Libzip(): a command that writes no archive does not load it, nor
// what it needs.
#pragma once

#include <zip.h>

#include "base/shared_library.h"

struct LibzipFunctions {
  explicit LibzipFunctions(SharedLibrary loaded) : library(std::move(loaded)) {}

  SharedLibrary library;
  VERBALUCE_LIBRARY_FUNCTION(library, zip_open);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_close);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_discard);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_strerror);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_error_init_with_code);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_error_strerror);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_error_fini);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_source_buffer);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_source_file);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_source_free);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_file_add);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_set_file_compression);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_file_set_dostime);
  VERBALUCE_LIBRARY_FUNCTION(library, zip_file_set_encryption);
};

// Loads the library at the first call. Throws std::runtime_error (SharedLibrary) when the library
// or one of its functions cannot be found; a later call tries again.
const LibzipFunctions& Libzip();
