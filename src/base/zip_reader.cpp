/*
 * Builds the message for a ZIP error by searching a constant table for its code; the row found
 * also decides whether system_error is ignored, read as an errno value or read as a zlib number,
 * whose wording then follows a colon.
 */
#include "base/zip_reader.h"

#include <cstring>

namespace {

enum class Detail { None, System, Zlib };

struct Entry {
  ZipErrorCode code;
  const char* text;
  Detail detail;
};

// Rows are matched by code and not by position, so their order is free and the gaps between the
// enum's values need no filler. A new enumerator needs a row here to get a text of its own.
constexpr Entry kTexts[] = {
    {ZipErrorCode::Ok, "No error", Detail::None},
    {ZipErrorCode::MultiDisk, "Multi-disk zip archives not supported", Detail::None},
    {ZipErrorCode::Seek, "Seek error", Detail::System},
    {ZipErrorCode::Read, "Read error", Detail::System},
    {ZipErrorCode::Crc, "CRC error", Detail::None},
    {ZipErrorCode::NoEntry, "No such file", Detail::None},
    {ZipErrorCode::Exists, "File already exists", Detail::None},
    {ZipErrorCode::Open, "Can't open file", Detail::System},
    {ZipErrorCode::Zlib, "Zlib error", Detail::Zlib},
    {ZipErrorCode::Memory, "Malloc failure", Detail::None},
    {ZipErrorCode::CompressionNotSupported, "Compression method not supported", Detail::None},
    {ZipErrorCode::EndOfFile, "Premature end of file", Detail::None},
    {ZipErrorCode::Invalid, "Invalid argument", Detail::None},
    {ZipErrorCode::NotZip, "Not a zip archive", Detail::None},
    {ZipErrorCode::Internal, "Internal error", Detail::None},
    {ZipErrorCode::Inconsistent, "Zip archive inconsistent", Detail::None},
    {ZipErrorCode::EncryptionNotSupported, "Encryption method not supported", Detail::None},
    {ZipErrorCode::NoPassword, "No password provided", Detail::None},
    {ZipErrorCode::WrongPassword, "Wrong password provided", Detail::None},
    {ZipErrorCode::OperationNotSupported, "Operation not supported", Detail::None},
    {ZipErrorCode::CompressedData, "Compressed data invalid", Detail::None},
};

// The texts of the compression library's error numbers, as its own message table words them.
const char* ZlibText(int error) {
  // Zero and unlisted numbers give an empty string, so the caller's message then ends in the bare
  // separator: Zlib with 0 becomes "Zlib error: ".
  switch (error) {
    case 2: return "need dictionary";
    case 1: return "stream end";
    case 0: return "";
    case -1: return "file error";
    case -2: return "stream error";
    case -3: return "data error";
    case -4: return "insufficient memory";
    case -5: return "buffer error";
    case -6: return "incompatible version";
    default: return "";
  }
}

}  // namespace

std::string ZipErrorText(ZipErrorCode code, int system_error) {
  for (const Entry& entry : kTexts) {
    if (entry.code != code) continue;
    std::string text = entry.text;
    // The detail is added even for the default system_error of 0, so Read alone gives "Read error:
    // " and the wording of strerror(0).
    if (entry.detail == Detail::System) text += std::string(": ") + std::strerror(system_error);
    if (entry.detail == Detail::Zlib) text += std::string(": ") + ZlibText(system_error);
    return text;
  }
  // Every enumerator has a row, so only another value cast to the enum gets here: 2 gives "Unknown
  // error 2".
  return "Unknown error " + std::to_string(static_cast<int>(code));
}
