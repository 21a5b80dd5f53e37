// Pieces shared by the code that reads and writes ZIP archives: the text of a libzip error code
// and owners for an open archive and an open entry.
#pragma once

#include <zip.h>

#include <memory>
#include <string>

// The library's text for an error code (ZIP_ER_...), as zip_open and zip_fclose return them.
std::string ZipErrorText(int code);

// Discards the archive: nothing is written back. An archive that is to be written is closed
// explicitly with zip_close, whose result matters, before the owner lets go of it.
struct ZipDiscard {
  void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};

// Closes the entry; its result (the CRC check) is lost, so a reader that needs it calls
// zip_fclose itself on the released pointer.
struct ZipFileClose {
  void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

using ZipArchivePtr = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;
