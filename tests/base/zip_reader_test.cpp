// The program's ZIP reader: what a writer wrote is read back byte for byte, and damaged or
// hand-made archives are refused with the code and text that the ZIP library gives them. On
// Linux the library writes the archives and its reader runs the same cases as the oracle, with
// its own answer where the program's reader deliberately differs; the Windows edition has no ZIP
// library, and there the tests' own writer makes the archives.
#if VERBALUCE_HAS_LIBZIP
#include <zip.h>
#endif

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "base/zip_reader.h"
#include "fixtures/file_io.h"
#include "fixtures/temp_folder.h"
#include "fixtures/zip_writing.h"
#if VERBALUCE_HAS_LIBZIP
#include "oracle/zip_reader_libzip.h"
#endif

namespace {

namespace fs = std::filesystem;
using test_fixtures::ReadFileBytes;
using test_fixtures::TempFolder;
using test_fixtures::WithZip64EndRecords;
using test_fixtures::WriteFileBytes;
using test_fixtures::Zip64Escapes;

constexpr const char* kPassword = "verbaluce-cd";

#if VERBALUCE_HAS_LIBZIP
// Both branches define the same four names, so Entry and the tables in the tests read alike with
// and without the library.
constexpr zip_int32_t kStored = ZIP_CM_STORE, kDeflated = ZIP_CM_DEFLATE;
constexpr zip_uint16_t kPlain = ZIP_EM_NONE, kTraditional = ZIP_EM_TRAD_PKWARE;
#else
constexpr int kStored = 0, kDeflated = 8;
constexpr int kPlain = 0, kTraditional = 1;
#endif

// An entry that gives only a name and content is stored and unencrypted. An encrypted one is
// locked with kPassword, which both writers use.
struct Entry {
  std::string name, content;
  int method = kStored;
  int encryption = kPlain;
};

// The bytes of an archive of the entries as the ZIP library writes it: local headers at the
// front, the first at offset 0, then the central directory and the end record.
#if VERBALUCE_HAS_LIBZIP
std::string LibraryArchive(const fs::path& folder, const std::vector<Entry>& entries) {
  const fs::path file = folder / "written.zip";
  int error = 0;
  // ZIP_TRUNCATE drops whatever an existing file of this name holds, so no entries of an earlier
  // archive are carried over.
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const Entry& entry : entries) {
    // The last argument 0 leaves the buffer with the caller. The library reads it no earlier than
    // zip_close, so `entries` must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    // ZIP_FL_ENC_RAW stores the name's bytes as they are given. A name with byte 0x92 is not valid
    // UTF-8 and has to come back unchanged from RawName.
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) throw std::runtime_error("zip_file_add failed");
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.method, 0);
    if (entry.encryption != ZIP_EM_NONE)
      zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), entry.encryption, kPassword);
  }
  // Compression, encryption and writing take place here; before this call the file on disk does
  // not hold the archive.
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
  std::string bytes = ReadFileBytes(file);
  fs::remove(file);
  return bytes;
}
#else
std::string LibraryArchive(const fs::path&, const std::vector<Entry>& entries) {
  std::vector<test_fixtures::ZipEntrySpec> specs;
  // The method and encryption numbers become the writer's own form: a flag for deflating, and a
  // password that is empty for a plain entry.
  for (const Entry& entry : entries)
    specs.push_back({entry.name, entry.content, entry.method == kDeflated, entry.encryption == kTraditional ? kPassword : ""});
  return test_fixtures::ZipBytes(specs);
}
#endif

// Where the n-th central header of an archive starts.
std::size_t CentralHeader(const std::string& zip, int n = 0) {
  // Finds headers by signature alone, so the same four bytes inside an entry's data would be
  // counted as a header. For n = 1 the search resumes four bytes after the first match and gives
  // the second header.
  std::size_t at = zip.find("PK\1\2");
  while (n-- > 0) at = zip.find("PK\1\2", at + 4);
  return at;
}

void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  byte_order::PutU16(reinterpret_cast<std::uint8_t*>(bytes.data()) + at, value);
}
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  byte_order::PutU32(reinterpret_cast<std::uint8_t*>(bytes.data()) + at, value);
}
void Put64(std::string& bytes, std::size_t at, std::uint64_t value) {
  byte_order::PutU64(reinterpret_cast<std::uint8_t*>(bytes.data()) + at, value);
}
std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  return byte_order::GetU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

using Opener = std::unique_ptr<ZipReader> (*)(const fs::path&, ZipOpenOptions);

struct Reader {
  const char* name;
  Opener open;
  bool oracle;  // the ZIP library's reader, which the program's is held against
};

// What became of reading entry `index`: its bytes or the error text, or the text that the
// archive's opening failed with.
std::string Outcome(Opener open, const fs::path& file, bool check_consistency, std::size_t index,
                    std::string_view password) {
  std::unique_ptr<ZipReader> reader;
  try {
    reader = open(file, {.check_consistency = check_consistency});
  } catch (const ZipError& error) {
    // The prefix tells a refusal of the whole archive from a refusal of one entry. The same text
    // can come from either step, such as "Zip archive inconsistent", and the tests tell them
    // apart.
    return std::string("open: ") + error.what();
  }
  std::string data;
  try {
    // The pieces are joined in the order they arrive. If the reader throws after delivering some,
    // they are dropped and the error text alone is returned.
    reader->Extract(index, password, [&](std::span<const std::uint8_t> bytes) { data.append(bytes.begin(), bytes.end()); });
  } catch (const ZipError& error) {
    return std::string("entry: ") + error.what();
  }
  return "data: " + data;
}

class ZipReaderTest : public ::testing::TestWithParam<Reader> {
 protected:
  std::string Read(const std::string& bytes, bool check_consistency, std::size_t index = 0,
                   std::string_view password = "") {
    // Every call overwrites the same file and opens it anew, so nothing of one damaged archive
    // reaches the next case.
    WriteFileBytes(file, bytes);
    return Outcome(GetParam().open, file, check_consistency, index, password);
  }

  TempFolder folder;
  // Built from `folder`, so it has to stay declared after it; members are initialized in the order
  // of declaration.
  const fs::path file = folder.path() / "archive.zip";
};

TEST_P(ZipReaderTest, ReadsWhatTheLibraryWroteByteForByte) {
  std::string large;
  // Numbers that jump about keep the text from being one short repeated pattern: i = 1 gives 7919,
  // and i = 13 gives 102947 % 100003 = 2944. The loop ends at the first length of 300 KiB or more.
  for (int i = 0; large.size() < 300 * 1024; ++i) large += std::to_string(i * 7919 % 100003) + ' ';
  const std::string pdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";
  // Covers stored and deflated data, each plain and encrypted, an empty entry, and a name outside
  // ASCII. That name's literal is split after \x92 because the following "a" is a hex digit and
  // would become part of the escape.
  const std::vector<Entry> entries = {
      {"0182", pdf},
      {"0012a", large, kDeflated},
      {"empty", ""},
      {"L\x92" "anima \xe0 \x80", "code page 1252 in the name"},
      {"registry.raw", large, kDeflated, kTraditional},
      {"stored.raw", pdf, kStored, kTraditional},
  };
  WriteFileBytes(file, LibraryArchive(folder.path(), entries));
  // An undamaged archive must read the same with and without the consistency check, so the check
  // may not refuse anything the writer produces.
  for (const bool check_consistency : {false, true}) {
    const std::unique_ptr<ZipReader> reader = GetParam().open(file, {.check_consistency = check_consistency});
    ASSERT_EQ(reader->Count(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(reader->RawName(i), entries[i].name);
      std::string data;
      std::size_t pieces = 0;
      // A plain entry is read with an empty password and an encrypted one with kPassword. The
      // callback may run several times, so it appends instead of assigning.
      reader->Extract(i, entries[i].encryption == kPlain ? "" : kPassword, [&](std::span<const std::uint8_t> bytes) {
        data.append(bytes.begin(), bytes.end());
        ++pieces;
      });
      EXPECT_EQ(data, entries[i].content) << entries[i].name;
      if (entries[i].content.size() > 200 * 1024) {
        // More than two calls for over 200 KiB show that the data is handed over in parts and not
        // as one block.
        EXPECT_GT(pieces, 2u) << "read in pieces: " << entries[i].name;
      }
    }
  }
}

// The archive with its first entry's sizes escaped in the central header and given in a zip64
// extra field, followed there by `more`.
std::string WithZip64Sizes(std::string zip, std::uint64_t uncompressed, std::uint64_t compressed,
                           const std::string& more = "") {
  const std::size_t central = CentralHeader(zip);
  // Little-endian, low byte first. The casts to uint8_t keep a byte above 0x7f from being
  // sign-extended where char is signed.
  const auto get16 = [&](std::size_t at) { return std::size_t(std::uint8_t(zip[at]) | std::uint8_t(zip[at + 1]) << 8); };
  // A central header has 46 fixed bytes, with the name's length at 28 and the extra field's length
  // at 30; the name and the extra field follow in that order.
  const std::size_t name_length = get16(central + 28), extra_length = get16(central + 30);
  // The first four bytes are held free for the field's id and length, since the length is known
  // only once `more` has been added.
  std::string field(4, '\0');
  // The zip64 field gives the uncompressed size before the compressed one, the reverse of their
  // order in the central header.
  for (const std::uint64_t value : {uncompressed, compressed})
    for (int i = 0; i < 8; ++i) field += char(value >> (8 * i));
  field += more;
  Put16(field, 0, 1);
  // The length leaves out the four bytes of id and length: two sizes give 16, and four more bytes
  // in `more` give 20.
  Put16(field, 2, std::uint16_t(field.size() - 4));
  // All bits set in a 32-bit size sends the reader to the zip64 field. Both sizes are escaped, so
  // both values in the field are used.
  Put32(zip, central + 20, 0xffffffff);
  Put32(zip, central + 24, 0xffffffff);
  // Goes in behind any extra fields the header already has, so these stay intact. The header
  // itself does not move, and the length at offset 30 can still be patched afterwards.
  zip.insert(central + 46 + name_length + extra_length, field);
  Put16(zip, central + 30, std::uint16_t(extra_length + field.size()));
  // Looked up after the insertion, which has pushed the end record back by the field's length.
  const std::size_t end_record = zip.rfind("PK\5\6");
  // The directory's size at offset 12 grows with the field. Its start needs no change, because the
  // bytes went in behind that point. With the old size the archive would be damaged in a second
  // way.
  Put32(zip, end_record + 12, Get32(zip, end_record + 12) + std::uint32_t(field.size()));
  return zip;
}

// A damaged or hand-made archive: the change made to a good one, which entry is read, and what
// comes of it without and with the consistency check; and where the program's reader
// deliberately differs from the library, what the library makes of it.
struct Damage {
  const char* name;
  std::function<std::string(std::string)> change;
  std::size_t index;
  std::string password;
  std::string plain, checked;
  std::optional<std::pair<std::string, std::string>> library = std::nullopt;
};

// Where the end records of an archive without a comment start: the end record, the zip64
// locator and the zip64 end record before it.
std::size_t EndRecord(const std::string& zip) { return zip.size() - 22; }
std::size_t Zip64Locator(const std::string& zip) { return EndRecord(zip) - 20; }
std::size_t Zip64EndRecord(const std::string& zip) { return Zip64Locator(zip) - 56; }

// The archive with a comment that holds `copies` end records, each the archive's own end record
// changed by `change`.
std::string WithEndRecordCopies(std::string zip, int copies, const std::function<void(std::string&)>& change = {}) {
  std::string copy = zip.substr(EndRecord(zip));
  if (change) change(copy);
  Put16(zip, zip.size() - 2, std::uint16_t(copies * copy.size()));
  for (int i = 0; i < copies; ++i) zip += copy;
  return zip;
}

TEST_P(ZipReaderTest, RefusesDamagedArchivesAsTheLibraryDoes) {
  const std::string text = "Proclamation 0182: the text of the proclamation, stored as it is.";
  std::string deflatable;
  for (int i = 0; i < 200; ++i) deflatable += "line " + std::to_string(i) + " of the registry\n";
  // Entry 0 stored, 1 deflated, 2 encrypted, 3 empty; the first local header is at offset 0.
  // The writer salts the encryption header at random, and one wrong password in about 128
  // passes its check byte: the archive is written anew until the reader refuses the wrong one.
  std::string good;
  for (int attempt = 0; attempt < 20; ++attempt) {
    good = LibraryArchive(folder.path(), {{"0182", text},
                                          {"0183", deflatable, kDeflated},
                                          {"registry.raw", deflatable, kDeflated, kTraditional},
                                          {"0184", ""}});
    WriteFileBytes(file, good);
    if (Outcome(GetParam().open, file, false, 2, "another-one") == "entry: Wrong password provided") break;
  }
  const std::string end_record = "PK\5\6";
  const std::string data = "data: " + text;
  const std::string not_zip = "open: Not a zip archive", inconsistent = "open: Zip archive inconsistent";
  const std::string multi_disk = "open: Multi-disk zip archives not supported";
  // A change that gives the archive zip64 end records (the directory's offset escaped), then patch.
  const auto zip64 = [](std::function<void(std::string&)> patch) {
    return [patch](std::string z) {
      z = WithZip64EndRecords(z);
      patch(z);
      return z;
    };
  };
  const std::vector<Damage> cases = {
      {"an empty file", [](std::string) { return std::string(); }, 0, "", not_zip, not_zip},
      {"no archive", [](std::string) { return std::string("PK\3\4 but nothing more of an archive"); }, 0, "", not_zip,
       not_zip},
      {"a cut central directory", [](std::string z) { return z.substr(0, z.size() - 30); }, 0, "", not_zip, not_zip},
      {"a cut end record", [](std::string z) { return z.substr(0, z.size() - 1); }, 0, "", not_zip, not_zip},
      {"the central directory beyond the end",
       [&](std::string z) { Put32(z, z.rfind(end_record) + 16, 0x7ffffff0); return z; }, 0, "", inconsistent,
       inconsistent},
      {"a second disk", [&](std::string z) { Put16(z, z.rfind(end_record) + 4, 1); return z; }, 0, "",
       "open: Multi-disk zip archives not supported", "open: Multi-disk zip archives not supported"},
      {"a central header without its signature",
       [](std::string z) { z[CentralHeader(z, 1)] = 'X'; return z; }, 0, "", not_zip, not_zip},
      {"bytes after the end record", [](std::string z) { return z + "trailing"; }, 0, "", data, inconsistent},
      {"a comment of the end record", [](std::string z) { z[z.size() - 2] = 4; return z + "note"; }, 0, "", data, data},
      {"a local header beyond the end",
       [](std::string z) { Put32(z, CentralHeader(z) + 42, 0x7ffffff0); return z; }, 0, "", "entry: Invalid argument",
       not_zip},
      {"a local header without its signature", [](std::string z) { z[0] = 'X'; return z; }, 0, "", data, not_zip},
      {"a local name that differs from the central one", [](std::string z) { return z.replace(30, 1, "9"); }, 0, "", data,
       inconsistent},
      {"a local time that differs", [](std::string z) { z[10] ^= 1; return z; }, 0, "", data, inconsistent},
      {"two entries of one name",
       [](std::string z) {
         z[CentralHeader(z, 1) + 46 + 3] = '2';
         z[Get32(z, CentralHeader(z, 1) + 42) + 30 + 3] = '2';
         return z;
       },
       0, "", data, "open: File already exists"},
      {"a wrong CRC", [](std::string z) { z[14] ^= 1; z[CentralHeader(z) + 16] ^= 1; return z; }, 0, "",
       "entry: CRC error", "entry: CRC error"},
      {"damaged deflated data",
       [](std::string z) { z[Get32(z, CentralHeader(z, 1) + 42) + 30 + 4] = '\xff'; return z; }, 1, "",
       "entry: Zlib error: data error", "entry: Zlib error: data error"},
      {"a compression method it lacks",
       [](std::string z) { z[8] = 1; z[CentralHeader(z) + 10] = 1; return z; }, 0, "",
       "entry: Compression method not supported", "entry: Compression method not supported"},
      {"no password", [](std::string z) { return z; }, 2, "", "entry: No password provided",
       "entry: No password provided"},
      {"a wrong password", [](std::string z) { return z; }, 2, "another-one", "entry: Wrong password provided",
       "entry: Wrong password provided"},
      {"strong encryption",
       [](std::string z) { z[Get32(z, CentralHeader(z, 2) + 42) + 6] |= 0x40; z[CentralHeader(z, 2) + 8] |= 0x40; return z; },
       2, kPassword, "entry: Encryption method not supported", "entry: Encryption method not supported"},
      {"a huge compressed size",
       [](std::string z) { Put32(z, 18, 0x7fffffff); Put32(z, CentralHeader(z) + 20, 0x7fffffff); return z; }, 0, "",
       "entry: Premature end of file", not_zip},
      {"a huge uncompressed size, stored",
       [](std::string z) { Put32(z, 22, 0x7fffffff); Put32(z, CentralHeader(z) + 24, 0x7fffffff); return z; }, 0, "",
       "entry: Zip archive inconsistent", "entry: Zip archive inconsistent"},
      {"a huge uncompressed size, deflated",
       [](std::string z) {
         Put32(z, Get32(z, CentralHeader(z, 1) + 42) + 22, 0xfffffff0);
         Put32(z, CentralHeader(z, 1) + 24, 0xfffffff0);
         return z;
       },
       1, "", "data: " + deflatable, "data: " + deflatable},
      {"an escaped size without its zip64 field",
       [](std::string z) { Put32(z, CentralHeader(z) + 20, 0xffffffff); return z; }, 0, "", "open: No such file",
       "open: No such file"},
      {"a name marked UTF-8 that is not",
       [](std::string z) { z[CentralHeader(z) + 9] |= 0x08; z[CentralHeader(z) + 46] = '\xff'; return z; }, 0, "",
       inconsistent, inconsistent},
      {"a zip64 compressed size that carries the end of the data past 2^64, before a local header "
       "without its signature",
       [&](std::string z) {
         z = WithZip64Sizes(z, text.size(), ~std::uint64_t{0});
         z[0] = 'X';
         return z;
       },
       0, "", "entry: Zip archive inconsistent", not_zip},
      {"a zip64 compressed size that carries the end of the data past 2^64, after local lengths that "
       "reach beyond the file",
       [&](std::string z) {
         z = WithZip64Sizes(z, text.size(), ~std::uint64_t{0});
         Put16(z, 26, 0xffff);
         return z;
       },
       0, "", "entry: Zip archive inconsistent", "open: Premature end of file"},
      {"an escaped disk number without its four bytes in the zip64 field",
       [&](std::string z) {
         z = WithZip64Sizes(z, text.size(), text.size());
         Put16(z, CentralHeader(z) + 34, 0xffff);
         return z;
       },
       0, "", inconsistent, inconsistent},
      {"an escaped disk number with its four bytes in the zip64 field",
       [&](std::string z) {
         z = WithZip64Sizes(z, text.size(), text.size(), std::string(4, '\0'));
         Put16(z, CentralHeader(z) + 34, 0xffff);
         return z;
       },
       0, "", data, data},
      {"an empty entry whose CRC is wrong", [](std::string z) { z[CentralHeader(z, 3) + 16] ^= 1; return z; }, 3, "",
       "data: ", "open: Zip archive inconsistent"},
      // Declared sizes hold: reading stops at the first byte beyond the uncompressed size.
      {"a deflated entry that declares fewer bytes than it inflates to",
       [](std::string z) {
         Put32(z, Get32(z, CentralHeader(z, 1) + 42) + 22, 100);
         Put32(z, CentralHeader(z, 1) + 24, 100);
         return z;
       },
       1, "", "entry: Zip archive inconsistent", "entry: Zip archive inconsistent",
       std::pair("data: " + deflatable, "data: " + deflatable)},
      {"a stored entry that declares fewer bytes than it holds",
       [](std::string z) { Put32(z, 22, 10); Put32(z, CentralHeader(z) + 24, 10); return z; }, 0, "",
       "entry: Zip archive inconsistent", "entry: Zip archive inconsistent"},
      // Zip64 end records: the directory's place is theirs, whatever the end record says.
      {"zip64 end records with the directory's offset escaped",
       [](std::string z) { return WithZip64EndRecords(z, Zip64Escapes::Offset); }, 0, "", data, data},
      {"zip64 end records with every value of the end record escaped",
       [](std::string z) { return WithZip64EndRecords(z, Zip64Escapes::All); }, 0, "", data, data},
      {"zip64 end records beside an end record whose values differ",
       [](std::string z) {
         z = WithZip64EndRecords(z, Zip64Escapes::None);
         Put16(z, EndRecord(z) + 4, 1);
         Put16(z, EndRecord(z) + 8, 1);
         Put32(z, EndRecord(z) + 12, 7);
         Put32(z, EndRecord(z) + 16, 1);
         return z;
       },
       0, "", data, data},
      {"zip64 end records of an archive with a comment",
       [](std::string z) { z = WithZip64EndRecords(z); z[z.size() - 2] = 4; return z + "note"; }, 0, "", data, data},
      {"a zip64 locator on another disk",
       zip64([](std::string& z) { Put32(z, Zip64Locator(z) + 4, 1); }), 0, "", multi_disk, multi_disk},
      // The library reads the locator's disk field as two disk numbers of 16 bits, either of
      // which, escaped, stands for the zip64 end record's.
      {"a zip64 locator whose disk numbers are escaped",
       zip64([](std::string& z) { Put32(z, Zip64Locator(z) + 4, 0xffffffff); }), 0, "", data, data},
      {"a zip64 locator whose disk numbers are escaped, of a zip64 end record on another disk",
       zip64([](std::string& z) {
         Put32(z, Zip64Locator(z) + 4, 0xffffffff);
         Put32(z, Zip64EndRecord(z) + 20, 1);
       }),
       0, "", multi_disk, multi_disk},
      {"a zip64 locator that names no zip64 end record",
       zip64([](std::string& z) { Put64(z, Zip64Locator(z) + 8, 0); }), 0, "", inconsistent, inconsistent},
      {"a zip64 locator that names a place beyond the file",
       zip64([](std::string& z) { Put64(z, Zip64Locator(z) + 8, z.size()); }), 0, "", inconsistent, inconsistent},
      {"a zip64 locator that names a place no file position holds",
       zip64([](std::string& z) { Put64(z, Zip64Locator(z) + 8, ~std::uint64_t{0}); }),
       0, "", "open: Seek error: File too large", "open: Seek error: File too large"},
      {"a zip64 end record whose count on this disk differs",
       zip64([](std::string& z) { Put64(z, Zip64EndRecord(z) + 24, 1); }), 0, "", multi_disk, multi_disk},
      {"a zip64 end record that counts more entries than its directory holds",
       zip64([](std::string& z) {
         Put64(z, Zip64EndRecord(z) + 24, 5);
         Put64(z, Zip64EndRecord(z) + 32, 5);
       }),
       0, "", inconsistent, inconsistent},
      {"a zip64 directory that reaches into the zip64 end record",
       zip64([](std::string& z) { Put64(z, Zip64EndRecord(z) + 40, Get32(z, Zip64EndRecord(z) + 40) + 1); }), 0, "",
       inconsistent, inconsistent},
      {"a zip64 directory offset that no file position holds",
       zip64([](std::string& z) { Put64(z, Zip64EndRecord(z) + 48, std::uint64_t{1} << 63); }),
       0, "", "open: Seek error: File too large", "open: Seek error: File too large"},
      {"an escaped directory offset without zip64 end records",
       [](std::string z) { Put32(z, EndRecord(z) + 16, 0xffffffff); return z; }, 0, "", inconsistent, inconsistent},
      // Only the last four end records are candidates: copies by the thousand cost little, and
      // a real one behind four that name no directory is not found.
      {"thousands of copies of the end record in its comment",
       [](std::string z) { return WithEndRecordCopies(z, 2979); }, 0, "", data, data},
      {"the end record behind four copies that name no directory",
       [](std::string z) { return WithEndRecordCopies(z, 4, [](std::string& copy) { Put32(copy, 16, 0x7ffffff0); }); },
       0, "", inconsistent, inconsistent, std::pair(data, data)},
  };
  for (const Damage& c : cases) {
    const std::string bytes = c.change(good);
    const auto& [plain, checked] = GetParam().oracle && c.library ? *c.library : std::pair(c.plain, c.checked);
    EXPECT_EQ(Read(bytes, false, c.index, c.password), plain) << c.name;
    EXPECT_EQ(Read(bytes, true, c.index, c.password), checked) << c.name << " (consistency check)";
  }
}

TEST_P(ZipReaderTest, NamesWhatCannotBeOpened) {
  EXPECT_EQ(Outcome(GetParam().open, folder.path() / "missing.zip", false, 0, ""), "open: No such file");
  EXPECT_EQ(Outcome(GetParam().open, folder.path(), false, 0, ""), "open: Operation not supported");
}

// Writers that stream, or hold more entries than the end record can count, end the archive with
// zip64 end records; the end record's counts are escaped.
TEST_P(ZipReaderTest, ReadsMoreThan65535Entries) {
  std::vector<test_fixtures::ZipEntrySpec> entries;
  for (int i = 0; i < 65536 + 2; ++i) entries.push_back({std::to_string(100000 + i), std::to_string(i)});
  WriteFileBytes(file, test_fixtures::ZipBytes(entries));
  for (const bool check_consistency : {false, true}) {
    const std::unique_ptr<ZipReader> reader = GetParam().open(file, {.check_consistency = check_consistency});
    ASSERT_EQ(reader->Count(), entries.size());
    EXPECT_EQ(reader->RawName(65537), "165537");
    EXPECT_EQ(Outcome(GetParam().open, file, check_consistency, 65537, ""), "data: 65537");
  }
}

#if VERBALUCE_HAS_LIBZIP
INSTANTIATE_TEST_SUITE_P(AgainstTheLibrary, ZipReaderTest,
                         ::testing::Values(Reader{"program", OpenZipReader, false},
                                           Reader{"library", OpenLibraryZipReader, true}),
                         [](const ::testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });
#else
INSTANTIATE_TEST_SUITE_P(ThisEdition, ZipReaderTest, ::testing::Values(Reader{"program", OpenZipReader, false}),
                         [](const ::testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });
#endif

// An entry that declares 100 bytes and inflates to 16 MiB: the sink gets the 100, and the
// reading fails at the first byte beyond them.
TEST(ZipReader, StopsAtTheFirstByteBeyondTheDeclaredSize) {
  TempFolder folder;
  const fs::path file = folder.path() / "archive.zip";
  std::string zip = test_fixtures::ZipBytes({{"0182", std::string(16 << 20, '\0'), true}});
  Put32(zip, 22, 100);
  Put32(zip, CentralHeader(zip) + 24, 100);
  WriteFileBytes(file, zip);
  const std::unique_ptr<ZipReader> reader = OpenZipReader(file);
  std::size_t handed = 0, pieces = 0;
  try {
    reader->Extract(0, "", [&](std::span<const std::uint8_t> bytes) {
      handed += bytes.size();
      ++pieces;
    });
    ADD_FAILURE() << "read in full";
  } catch (const ZipError& error) {
    EXPECT_EQ(error.code(), ZipErrorCode::Inconsistent);
    EXPECT_STREQ(error.what(), "Zip archive inconsistent");
  }
  EXPECT_EQ(handed, 100u);
  EXPECT_EQ(pieces, 1u);
}

#if VERBALUCE_HAS_LIBZIP
// bzip2 and AES, which the library reads, are refused with the codes for an unsupported method
// and encryption, on both editions. Neither is used on the disc.
TEST(ZipReader, RefusesWhatOnlyTheLibraryReads) {
  TempFolder folder;
  const fs::path file = folder.path() / "archive.zip";
  const std::string text = "read by the library alone";
  WriteFileBytes(file, LibraryArchive(folder.path(), {{"bzip2", text, ZIP_CM_BZIP2},
                                                      {"aes", text, kDeflated, ZIP_EM_AES_256}}));
  EXPECT_EQ(Outcome(OpenLibraryZipReader, file, true, 0, ""), "data: " + text);
  EXPECT_EQ(Outcome(OpenLibraryZipReader, file, true, 1, kPassword), "data: " + text);
  EXPECT_EQ(Outcome(OpenZipReader, file, true, 0, ""), "entry: Compression method not supported");
  EXPECT_EQ(Outcome(OpenZipReader, file, true, 1, kPassword), "entry: Encryption method not supported");
  // Without a password both answer alike.
  EXPECT_EQ(Outcome(OpenLibraryZipReader, file, true, 1, ""), "entry: No password provided");
  EXPECT_EQ(Outcome(OpenZipReader, file, true, 1, ""), "entry: No password provided");
}

// The error table's texts are the library's own, for every code; the codes that carry a system
// error take it from errno when the library makes the text.
TEST(ZipErrorText, IsTheLibrarysTextForEveryCode) {
  const ZipErrorCode codes[] = {
      ZipErrorCode::Ok,          ZipErrorCode::MultiDisk,    ZipErrorCode::Seek,
      ZipErrorCode::Read,        ZipErrorCode::Crc,          ZipErrorCode::NoEntry,
      ZipErrorCode::Exists,      ZipErrorCode::Open,         ZipErrorCode::Zlib,
      ZipErrorCode::Memory,      ZipErrorCode::CompressionNotSupported,
      ZipErrorCode::EndOfFile,   ZipErrorCode::Invalid,      ZipErrorCode::NotZip,
      ZipErrorCode::Internal,    ZipErrorCode::Inconsistent, ZipErrorCode::EncryptionNotSupported,
      ZipErrorCode::NoPassword,  ZipErrorCode::WrongPassword, ZipErrorCode::OperationNotSupported,
      ZipErrorCode::CompressedData,
  };
  for (const ZipErrorCode code : codes) {
    zip_error_t error;
    // Set right before the error is made, because zip_error_init_with_code copies errno for codes
    // of the system type. A later value would not reach the text.
    errno = EACCES;
    zip_error_init_with_code(&error, static_cast<int>(code));
    // Copied into a string before zip_error_fini, which frees the text that the error owns.
    const std::string library = zip_error_strerror(&error);
    const bool system = zip_error_system_type(&error) == ZIP_ET_SYS;
    zip_error_fini(&error);
    // The system error is passed for those codes alone that the library classes as system errors;
    // the others get 0.
    EXPECT_EQ(ZipErrorText(code, system ? EACCES : 0), library) << static_cast<int>(code);
  }
}
#endif

}  // namespace
