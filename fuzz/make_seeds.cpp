// Writes the seed corpora of the fuzz targets into fuzz/<target>/corpus/, from the system's own
// writers, the ZIP library and the tests' zip64 end records, so that every seed is a small,
// known input:
//   make_seeds FUZZ_FOLDER
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "build_settings.h"
#include "diag/debug_wire.h"
#include "fixtures/zip_writing.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "objstream/streams.h"
#include "verify/key_file.h"

namespace {

namespace fs = std::filesystem;

using Seeds = std::map<std::string, std::string>;  // file name -> content

struct ZipEntry {
  std::string name, content;
  bool link = false, deflate = false, encrypt = false;
  std::string password = "secret";
  zip_uint16_t encryption = ZIP_EM_TRAD_PKWARE;
  zip_int32_t method = -1;  // a compression method other than deflate and store
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes of an archive of the entries, written with the ZIP library.
std::string ZipBytes(const std::vector<ZipEntry>& entries) {
  const fs::path file = fs::temp_directory_path() / "verbaluce-make-seeds.zip";
  int error = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) throw std::runtime_error("zip_open failed");
  for (const ZipEntry& e : entries) {
    zip_source_t* source = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
    const zip_int64_t index = zip_file_add(za, e.name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) throw std::runtime_error("zip_file_add failed: " + e.name);
    const auto i = static_cast<zip_uint64_t>(index);
    // A fixed time, so that the seeds differ only where encryption salts them. Not for encrypted
    // entries: the library's writer makes the password check byte from the time the entry had
    // before, and the archive would then not open with its own password.
    if (!e.encrypt) zip_file_set_mtime(za, i, 946684800, 0);
    if (e.link)
      zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    zip_set_file_compression(za, i, e.method >= 0 ? e.method : e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    if (e.encrypt) zip_file_set_encryption(za, i, e.encryption, e.password.c_str());
  }
  if (zip_close(za) != 0) throw std::runtime_error("zip_close failed");
  std::string bytes = ReadAll(file);
  fs::remove(file);
  return bytes;
}

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Overwrites a size field of every local (PK 3 4) and central (PK 1 2) header.
std::string WithSizes(std::string bytes, std::uint32_t compressed, std::uint32_t uncompressed) {
  for (std::size_t at = 0; (at = bytes.find("PK", at)) != std::string::npos; at += 2) {
    if (bytes.compare(at, 4, "PK\3\4") == 0) {
      PutLe32(bytes, at + 18, compressed);
      PutLe32(bytes, at + 22, uncompressed);
    } else if (bytes.compare(at, 4, "PK\1\2") == 0) {
      PutLe32(bytes, at + 20, compressed);
      PutLe32(bytes, at + 24, uncompressed);
    }
  }
  return bytes;
}

// Flips the bits of mask in the byte at local_field of every local header and at central_field of
// every central header (a negative field: that header is left alone).
std::string FlipInHeaders(std::string bytes, int local_field, int central_field, std::uint8_t mask) {
  for (std::size_t at = 0; (at = bytes.find("PK", at)) != std::string::npos; at += 2) {
    if (local_field >= 0 && bytes.compare(at, 4, "PK\3\4") == 0) bytes[at + local_field] ^= static_cast<char>(mask);
    if (central_field >= 0 && bytes.compare(at, 4, "PK\1\2") == 0) bytes[at + central_field] ^= static_cast<char>(mask);
  }
  return bytes;
}

// The structured form of the print-path target: FLAGS NAMELEN NAME CONTENTLEN(2) CONTENT.
std::string Described(const std::vector<ZipEntry>& entries) {
  std::string out(1, '\1');
  for (const ZipEntry& e : entries) {
    out += static_cast<char>((e.link ? 1 : 0) | (e.deflate ? 2 : 0) | (e.encrypt ? 4 : 0));
    out += static_cast<char>(e.name.size());
    out += e.name;
    out += static_cast<char>(e.content.size() & 0xff);
    out += static_cast<char>(e.content.size() >> 8);
    out += e.content;
  }
  return out;
}

Seeds PrintPathSeeds() {
  const std::string pdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";
  const std::string raw(1, '\0');
  const std::vector<ZipEntry> plain = {{"0182", pdf}, {"0012a", pdf, false, true}};
  const std::vector<ZipEntry> hostile = {
      {"../0101", "up"},          {"sub/../../0102", "nested up"}, {"/0103", "absolute"},
      {"..\\0104", "backslash up"}, {"C:\\0105", "drive"},         {"..", "dot dot"},
      {"01/", ""},                {"0106", "/etc/passwd", true},   {"0107", "../../victim", true},
      {"0108", pdf, false, false, true}, {"*", "a mask that matches every entry"},
      {"0?0*", "a mask that matches some"},
  };
  std::string damaged = ZipBytes({{"0182", std::string(2048, 'P'), false, true}});
  damaged[damaged.size() / 2] ^= 0x55;
  return {
      {"plain", raw + ZipBytes(plain)},
      {"hostile-names", raw + ZipBytes(hostile)},
      {"huge-uncompressed", raw + WithSizes(ZipBytes({{"0182", pdf}}), 54, 0xffffffffu)},
      {"huge-compressed", raw + WithSizes(ZipBytes({{"0182", pdf}}), 0x7fffffffu, 54)},
      {"damaged-deflate", raw + damaged},
      {"not-a-zip", raw + "PK\5\6 no archive"},
      {"described-plain", Described(plain)},
      {"described-hostile", Described(hostile)},
  };
}

// The first byte chooses the piece size of the incremental feed.
Seeds TopicTableSeeds() {
  return {
      {"table", std::string("\x03") + "K1\tAmore\tL'amore di Dio\t0182 0183a\r\n"
                                      "K2\tPace\r\n\r\nK1\tFede\tdescrizione\t0001\t0002\n"},
      {"bom-and-line-ends", std::string("\x07") + "\xEF\xBB\xBFK\tT\rK2\tT2\n\rK3"},
      {"accents", std::string("\x01") + "K\xC3\xA8\tCarit\xC3\xA0\t\xE2\x80\xA8\t0012b0013"},
      {"invalid-utf8", std::string("\x02") + "\x80\xC0\xAF\xE0\x80\xAF\xF0\x9F\x98\x80"
                                             "\xF8\x88\x80\x80\x80\xFE\xFF\xED\xA0\x80\tx\xE2\x82"},
  };
}

// The record of the object as the system's writer makes it.
std::string Record(const TObject& object, bool track_references = false) {
  TMemoryStream memory;
  {
    TObjStreamOptions options;
    options.TrackReferences = track_references;
    TObjStream stream(memory, options);
    stream.WriteObjectRecord(&object);
  }
  return memory.Bytes();
}

std::string Le32(std::int32_t value) {
  std::string out(4, '\0');
  PutLe32(out, 0, static_cast<std::uint32_t>(value));
  return out;
}

// The first byte: bit 0 reference tracking, bit 1 also read from a file, bits 2 to 7 the block
// size of the buffered stream check.
Seeds ObjectStreamSeeds() {
  DMap fulltext;
  fulltext.Put(Atom::WideString(u"AMORE"), Atom::WideString(u"0182 0183a"));
  fulltext.Put(Atom::WideString(u"PACE"), Atom::WideString(u"0001\t"));
  fulltext.Put(Atom::WideString(u"CARIT\u00c0"), Atom::WideString(u""));
  DSet stop_words;
  for (const char16_t* word : {u"CHE", u"DEL", u"PER"}) stop_words.Insert(Atom::WideString(word));
  DMap registry;
  registry.Put(Atom::String("07_HTML\\default.css"), Atom::String("A0FF101111111111111"));
  registry.Put(Atom::String(">07_HTML"), Atom::String("0"));
  registry.Put(Atom::String("09_data\\qz.od"), Atom::String(""));

  DMultiMap multi_map;
  multi_map.Put(Atom::Integer(2), Atom::Char('b'));
  multi_map.Put(Atom::Integer(2), Atom::Char('a'));
  multi_map.Put(Atom::Integer(-7), Atom::Boolean(true));
  DMultiSet multi_set;
  multi_set.Insert(Atom::String("x"));
  multi_set.Insert(Atom::String("x"));
  DList list;
  list.Append(Atom::Object(&multi_map));
  list.Append(Atom::Object(&multi_set));
  list.Append(Atom::Object(nullptr));
  DArray kinds;
  kinds.Append({Atom::Integer(-1), Atom::Boolean(true), Atom::Char(0xe8),
                Atom::Extended({0, 0, 0, 0, 0, 0, 0, 0x80, 0xff, 0x3f}), Atom::ShortString("breve"),
                Atom::PChar("zero-terminated"), Atom::WideChar(u'\u20ac'), Atom::String("8-bit"),
                Atom::Currency(-12345678901234), Atom::WideString(u"wide"), Atom::WideString(u""),
                Atom::String(""), Atom::Object(&list)});

  // Zero-terminated texts as keys compare by address: the map's order is that of the reader's
  // allocations, which differs from one read to the next.
  DMap pchar_keys;
  for (const char* text : {"gamma", "alpha", "beta", "alpha"})
    pchar_keys.Put(Atom::PChar(text), Atom::Integer(static_cast<std::int32_t>(pchar_keys.Count())));
  pchar_keys.Put(Atom::PChar("delta"), Atom::PChar("value"));

  DArray shared;
  shared.Append({Atom::Object(&fulltext), Atom::Object(&fulltext), Atom::Object(&shared)});

  const std::string header = "\x04" "DMap" + Le32(1) + Le32(1);
  return {
      {"fulltext-index", "\x06" + Record(fulltext)},
      {"stop-words", "\x0e" + Record(stop_words)},
      {"registry", "\x12" + Record(registry)},
      {"every-kind", "\x42" + Record(kinds)},
      {"pchar-keys", "\x02" + Record(pchar_keys)},
      {"shared-and-cyclic", "\x09" + Record(shared, true)},
      {"null", std::string("\x02\x00trailing", 10)},
      {"null-tracked", "\x01\xff\xff\xff\x7f"},
      {"odd-wide-length", "\x02" + header + Le32(1) + "\x0f" + std::string(1, '\0') + Le32(3) +
                              std::string("A\0B", 3) + "\x0f" + std::string(1, '\0') + Le32(0)},
      {"negative-count", "\x06" + header + Le32(-5) + "after"},
      {"version-2", "\x02" + std::string("\x04" "DMap") + Le32(1) + Le32(2) + Le32(1)},
      {"unregistered", "\x02\x07" "DVector" + Le32(1)},
      {"pointer-tag", "\x02" + header + Le32(1) + std::string("\x05\0", 2)},
      {"huge-string", "\x02" + header + Le32(1) + "\x0b" + std::string(1, '\0') + Le32(0x7fffffff) + "abc"},
      {"set-with-value", "\x02\x04" "DSet" + Le32(1) + Le32(1) + Le32(1) + "\x0b" +
                             std::string(1, '\0') + Le32(0) + std::string("\0\0\x05\0\0\0", 6)},
  };
}

// The same streams without the options byte: the search indexes are read as the bytes are.
Seeds IndexMapSeeds() {
  Seeds seeds;
  for (const auto& [name, bytes] : ObjectStreamSeeds()) seeds.emplace(name, bytes.substr(1));
  return seeds;
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The first byte: 0, the rest is the key file; 1, the rest is the deciphered key layer.
Seeds KeyFileSeeds() {
  const std::string_view passphrase = "verbaluce-cd";
  TRSAKey key;
  for (int i = 0; i < 64; ++i) key.modulus.push_back(static_cast<std::uint8_t>(0x5a + 7 * i));
  key.exponent = {0x01, 0x00, 0x01};
  const std::vector<std::uint8_t> layer = EncodeKeyLayer(key);

  // A last block whose count byte, once deciphered, is 8.
  std::array<std::uint8_t, 8> bad_count = {0, 0, 0, 0, 0, 0, 0, 8};
  KeyFileCipher(passphrase).Transform(bad_count);

  const std::string file = "\0", raw = "\1";
  return {
      {"key-file", file + Text(EncipherKeyFile(layer, passphrase))},
      {"seven-bytes", file + "1234567"},
      {"count-above-seven", file + std::string(bad_count.begin(), bad_count.end())},
      {"too-long", file + Text(EncipherKeyFile(std::vector<std::uint8_t>(4100, 0x30), passphrase))},
      {"layer", raw + Text(layer)},
      {"long-lengths", raw + std::string("\x30\x82\x00\x0a\x02\x81\x03\x00\xc8\x01\x02\x82\x00\x02\x00\x80", 16)},
      {"wrong-sequence-tag", raw + std::string("\x31\x06\x02\x01\x05\x02\x01\x03", 8)},
      {"wrong-integer-tag", raw + std::string("\x30\x06\x03\x01\x05\x02\x01\x03", 8)},
      {"length-beyond-data", raw + std::string("\x30\x06\x02\x7f\x05", 5)},
      {"ends-in-length", raw + std::string("\x30\x84\x01", 3)},
  };
}

// A signature block's plaintext, least significant byte first: data, a zero byte, padding up to
// byte 61, the block type at 62 and a zero byte at 63.
std::string PlainBlock(const std::string& data, int block_type) {
  std::string m(64, '\0');
  m.replace(0, data.size(), data);
  for (std::size_t i = data.size() + 1; i < 62; ++i)
    m[i] = static_cast<char>(block_type == 1 ? 255 : 1 + (i * 37) % 253);
  m[62] = static_cast<char>(block_type);
  return m;
}

// A plaintext block laid out below the top: data, a zero byte, the padding, the block type.
std::string LaidOut(const std::string& data, const std::string& padding, int block_type) {
  std::string m(64, '\0');
  m.replace(0, data.size(), data);
  m.replace(data.size() + 1, padding.size(), padding);
  m[data.size() + 1 + padding.size()] = static_cast<char>(block_type);
  return m;
}

// The first byte: 0, the rest is the signature file; 1, the rest is the blocks' plaintext;
// 2, the rest is an archive to sign and decrypt.
Seeds SignatureSeeds() {
  const std::string data53(53, 'Z');
  std::string no_zero = PlainBlock("", 1);
  no_zero[0] = '\x7f';
  std::string type3 = PlainBlock("abc", 1);
  type3[62] = 3;
  std::string too_long = PlainBlock(std::string(54, 'L'), 1);
  std::string tiny(64, '\0');
  tiny.replace(0, 10, "\x41\x42\x00\xff\xff\xff\xff\xff\xff\x01");
  std::string bad_padding = PlainBlock("abc", 1);
  bad_padding[30] = '\x7e';
  DMap registry;
  registry.Put(Atom::String("07_HTML\\default.css"), Atom::String("A0FF101111111111111"));
  const std::string archive = ZipBytes({{"registry.raw", Record(registry), false, true}});
  return {
      {"two-blocks", "\1" + PlainBlock(data53, 1) + PlainBlock("P", 1)},
      {"random-padding", "\1" + PlainBlock("registry", 2)},
      {"data-at-the-bottom", "\1" + PlainBlock("", 1) + "\x11\x22"},
      {"one-byte-a-block", "\1" + PlainBlock("P", 2) + PlainBlock("K", 2) + PlainBlock("\3", 2)},
      {"short-first-block", "\1" + PlainBlock("P", 1) + PlainBlock(data53, 1)},
      {"empty-last-block", "\1" + PlainBlock(data53, 1) + PlainBlock("", 1)},
      {"type-1-bad-padding", "\1" + PlainBlock(data53, 1) + bad_padding},
      {"padding-too-short", "\1" + LaidOut("abcdefghijk", std::string(7, '\x17'), 2)},
      {"shortest-padding", "\1" + LaidOut("abcdefghijk", std::string(8, '\xff'), 1)},
      {"no-zero-byte", "\1" + no_zero},
      {"block-type-3", "\1" + PlainBlock(data53, 1) + type3},
      {"data-too-long", "\1" + too_long},
      {"block-too-small", "\1" + tiny},
      {"signed-archive", "\2" + archive},
      {"empty-file", std::string(1, '\0')},
      {"zero-block", std::string(65, '\0')},
      {"ragged-length", std::string(1, '\0') + std::string(70, '\x33')},
  };
}

// The first byte: even, the rest is the archive; odd, the rest describes entries that are
// encrypted with the registry password (FLAGS bit 2: a wrong one).
Seeds RegistryArchiveSeeds() {
  DMap registry;
  registry.Put(Atom::String("07_HTML\\default.css"), Atom::String("A0FF101111111111111"));
  const std::string raw = Record(registry);
  const std::vector<ZipEntry> hostile = {
      {"../registry.raw", "up"}, {"/victim", "absolute"}, {"..\\victim", "backslash up"},
      {"sub/../../x", "nested"}, {"..", "dot dot"},      {"dir/", ""},
      {"link", "/etc/passwd", true}, {"registry.raw", raw, false, true},
  };
  std::string described = Described(hostile);
  std::string wrong_password = Described({{"registry.raw", raw, false, true}});
  wrong_password[1] = static_cast<char>(wrong_password[1] | 4);
  return {
      {"unencrypted", std::string(1, '\0') + ZipBytes({{"registry.raw", raw, false, true}})},
      {"hostile-names", described},
      {"wrong-password", wrong_password},
      {"huge-size", std::string(1, '\0') + WithSizes(ZipBytes({{"registry.raw", raw}}), 0x7fffffffu, 0xffffffffu)},
      {"no-entry", std::string(1, '\0') + ZipBytes({})},
  };
}

// Archives for the program's reader and the ZIP library's, as they are: the kinds of entry the
// disc holds, the encryption of the registry archive, zip64 end records, what only the ZIP
// library reads, and damage of each layer.
Seeds ZipReaderSeeds() {
  const std::string password(build_settings::RegistryPassword);
  const std::string pdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";
  std::string text;
  for (int i = 0; i < 40; ++i) text += "07_HTML\\" + std::to_string(1000 + i) + ".html A0FF1011\r\n";
  const std::string entries = ZipBytes({{"0182", pdf},
                                        {"0012a", pdf, false, true},
                                        {"empty", ""},
                                        {"L\x92" "anima \xe8", "cp1252"},
                                        {"sub/", ""}});
  const std::string registry = ZipBytes({{.name = "registry.raw", .content = text, .deflate = true, .encrypt = true,
                                          .password = password}});
  std::string damaged = ZipBytes({{"0182", text, false, true}});
  damaged[damaged.size() / 3] ^= 0x55;
  std::string commented = entries;
  commented[commented.size() - 2] = 26;  // the comment: an end record of an empty archive and more
  commented += std::string("PK\5\6", 4) + std::string(18, '\0') + "ment";
  // Six copies of the end record in its comment: more candidates than the program's reader reads.
  std::string copies = entries;
  const std::string end_record = entries.substr(entries.size() - 22);
  PutLe32(copies, copies.size() - 4, 0);
  copies[copies.size() - 2] = static_cast<char>(6 * end_record.size());
  for (int i = 0; i < 6; ++i) copies += end_record;
  using test_fixtures::WithZip64EndRecords;
  using test_fixtures::Zip64Escapes;
  return {
      {"entries", entries},
      {"registry", registry},
      {"registry-stored", ZipBytes({{.name = "registry.raw", .content = text, .encrypt = true, .password = password}})},
      {"wrong-password", ZipBytes({{"registry.raw", text, false, true, true}})},
      {"bzip2", ZipBytes({{.name = "0182", .content = text, .method = ZIP_CM_BZIP2}})},
      {"aes", ZipBytes({{.name = "registry.raw", .content = pdf, .encrypt = true, .password = password,
                         .encryption = ZIP_EM_AES_256}})},
      {"strong-encryption", FlipInHeaders(registry, 6, 8, 0x40)},
      {"bad-crc", FlipInHeaders(entries, 17, 19, 0x01)},
      {"local-name-differs", FlipInHeaders(entries, 30, -1, 0x20)},
      {"huge-sizes", WithSizes(ZipBytes({{"0182", pdf}}), 0x7fffffffu, 0xffffffffu)},
      {"damaged-deflate", damaged},
      {"comment-with-end-record", commented},
      {"cut-directory", entries.substr(0, entries.size() - 30)},
      {"not-a-zip", "PK\3\4 no archive"},
      {"zip64-end-records", WithZip64EndRecords(entries)},
      {"zip64-end-records-all-escaped", WithZip64EndRecords(registry, Zip64Escapes::All)},
      {"zip64-end-records-beside-values", WithZip64EndRecords(entries, Zip64Escapes::None)},
      {"end-record-copies", copies},
      // The 1,120 bytes of text declared as 96 (0x460 with its 0x400 bit cleared).
      {"deflated-beyond-declared-size", FlipInHeaders(ZipBytes({{"0182", text, false, true}}), 23, 25, 0x04)},
  };
}

// A stream of frames: 24-byte headers (type, payload length, wParam, lParam) and payloads.
std::string FrameBytes(std::uint32_t type, const std::string& payload, std::uint64_t wparam = 0) {
  std::string out = Le32(static_cast<std::int32_t>(type)) + Le32(static_cast<std::int32_t>(payload.size()));
  for (int i = 0; i < 8; ++i) out += static_cast<char>((wparam >> (8 * i)) & 0xff);
  out += std::string(8, '\0');
  return out + payload;
}

Seeds DebugWireSeeds() {
  const std::string data = "\x01\x02\x03";
  TNxDebugMessageDesc desc;
  desc.kind = 6;
  desc.text = "CheckCompleteFiles";
  desc.data_type = kNxTextDataType;
  desc.data_length = static_cast<std::int32_t>(data.size());
  desc.data = reinterpret_cast<const std::uint8_t*>(data.data());
  const auto block = BuildMessageBlock(-1, desc, 45000.5);
  const std::string message(block.begin(), block.end());
  return {
      {"block", message},
      {"frames", FrameBytes(1, "") + FrameBytes(3, message) + FrameBytes(4, "", 1) + FrameBytes(2, "")},
      {"cut-frame", FrameBytes(3, message).substr(0, 40)},
      {"huge-length", Le32(3) + Le32(0x7fffffff) + std::string(16, '\0') + "rest"},
  };
}

// A count byte, the index words (a length byte and UTF-16LE code units each), then the query.
std::string Utf16(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xff);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::string SearchInput(const std::vector<std::u16string>& words, std::u16string_view query) {
  std::string out(1, static_cast<char>(words.size()));
  for (const auto& word : words) out += static_cast<char>(word.size()) + Utf16(word);
  return out + Utf16(query);
}

Seeds SearchQuerySeeds() {
  const std::vector<std::u16string> words = {u"AMORE", u"AMOREVOLE", u"MORTE", u"PACE", u"VITA,",
                                             u"CITT\u00c0", u"amore", u"PERCH\u00c8", u"DELLA"};
  return {
      {"two-terms", SearchInput(words, u"amore  pace")},
      {"comma-and-accent", SearchInput(words, u" vita, citt\u00e0\t")},
      {"stop-words-only", SearchInput(words, u"che della per di la")},
      {"line-separator", SearchInput(words, u"mor\u2028ore\u2028amorevole")},
      {"nothing-found", SearchInput(words, u"xyz amore")},
      {"odd-units", SearchInput({std::u16string(u"\xffff\xd800" u"AB\0CD", 7), u"\x0100\x0041\x0141"},
                                u"\xd800" u"ab \x41\x41\x41")},
  };
}

const std::map<std::string, std::function<Seeds()>>& Targets() {
  static const std::map<std::string, std::function<Seeds()>> targets = {
      {"print_path", PrintPathSeeds},
      {"topic_table", TopicTableSeeds},
      {"object_stream", ObjectStreamSeeds},
      {"index_map", IndexMapSeeds},
      {"key_file", KeyFileSeeds},
      {"signature", SignatureSeeds},
      {"registry_archive", RegistryArchiveSeeds},
      {"debug_wire", DebugWireSeeds},
      {"search_query", SearchQuerySeeds},
      {"zip_reader", ZipReaderSeeds},
  };
  return targets;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FUZZ_FOLDER\n");
    return 2;
  }
  ProcessStart();
  try {
    for (const auto& [target, make] : Targets()) {
      const fs::path corpus = fs::path(argv[1]) / target / "corpus";
      fs::create_directories(corpus);
      for (const auto& [name, content] : make()) {
        std::ofstream out(corpus / name, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) throw std::runtime_error("cannot write " + (corpus / name).string());
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_seeds: %s\n", e.what());
    return 2;
  }
  ProcessEnd();
  return 0;
}
