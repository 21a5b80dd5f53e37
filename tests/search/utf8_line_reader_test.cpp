/*
 * Checks how UTF-8 bytes become lines of UTF-16 code units, at three levels: a whole string
 * through DecodeUtf8Lines, pieces through Utf8LineDecoder, and a file through Utf8LineReader.
 * Table-driven cases fix the treatment of malformed sequences and of line ends. A decoder takes
 * its input in Feed calls and needs a closing Finish, which hands out a last line that has no line
 * end. A reader is opened first and reports trouble there through an error_code; ReadLine then
 * returns false when there is nothing to read and throws Error when a size limit is passed.
 */
#include "search/utf8_line_reader.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/errors.h"

namespace {

using Lines = std::vector<std::u16string>;

struct DecodeCase {
  const char* name;
  // A std::string rather than a C string, so that a case can hold a zero byte; such a case must
  // pass its length, as NulKept does.
  std::string bytes;
  std::u16string units;
};

class Utf8DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8DecodeTest, GivesTheCodeUnits) {
  const Lines lines = DecodeUtf8Lines(GetParam().bytes);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], GetParam().units);
}

// Cuts each sequence at every byte, so the decoder has to carry an unfinished sequence from one
// Feed to the next. No case holds a line end, so the single line comes out only with Finish.
TEST_P(Utf8DecodeTest, SameWhenFedByteByByte) {
  Utf8LineDecoder decoder;
  std::deque<std::u16string> lines;
  for (char c : GetParam().bytes) decoder.Feed(std::string_view(&c, 1), lines);
  decoder.Finish(lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], GetParam().units);
}

const std::u16string kBad = u"\uFFFD";

// A complete sequence of four to six bytes gives one U+FFFD, never a surrogate pair: F0 9F 98 80
// between a and z gives three units. Broken or overlong sequences give one U+FFFD for each byte,
// so E2 80 z gives two and then z, and F0 8F BF BF gives four. A sequence cut off by the end of
// the input gives nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8DecodeTest,
    ::testing::Values(
        DecodeCase{"Ascii", "Amore", u"Amore"},
        DecodeCase{"TwoBytes", "perch\xC3\xA9", u"perché"},
        DecodeCase{"ThreeBytes", "\xE2\x80\x99", u"’"},
        DecodeCase{"LargestThreeBytes", "\xEF\xBF\xBF", u"\uFFFF"},
        DecodeCase{"ByteOrderMarkKept", "\xEF\xBB\xBFK1", u"\uFEFFK1"},
        DecodeCase{"FourBytesOneReplacement", "a\xF0\x9F\x98\x80z", u"a\uFFFDz"},
        DecodeCase{"FiveBytesOneReplacement", "a\xF8\x88\x80\x80\x80z", u"a\uFFFDz"},
        DecodeCase{"SixBytesOneReplacement", "a\xFC\x84\x80\x80\x80\x80z", u"a\uFFFDz"},
        DecodeCase{"FourBytesBeyondUnicode", "\xF7\xBF\xBF\xBF", kBad},
        DecodeCase{"StrayContinuation", "a\x80z", u"a\uFFFDz"},
        DecodeCase{"LeadWithoutContinuation", "\xC3(", u"\uFFFD("},
        DecodeCase{"ThreeByteLeadCutShort", "\xE2\x80z", u"\uFFFD\uFFFDz"},
        DecodeCase{"OverlongTwoBytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"FeAndFf", "\xFE\xFF", u"\uFFFD\uFFFD"},
        DecodeCase{"IncompleteTailDropped", "ab\xE2\x80", u"ab"},
        DecodeCase{"IncompleteFourByteTailDropped", "ab\xF0\x9F\x98", u"ab"},
        DecodeCase{"SurrogateAsThreeBytes", "\xED\xA0\x80", u"\xD800"},
        DecodeCase{"NulKept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinesCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

class Utf8LinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(Utf8LinesTest, SplitsAtEveryLineEnd) { EXPECT_EQ(DecodeUtf8Lines(GetParam().bytes), GetParam().lines); }

// CR LF is one line end, while a lone CR or LF is one each: in "a\r\r\nb" the first CR ends "a"
// and the CR LF ends an empty line. A line exists after the last line end only if something was
// decoded there, so a stray 80 makes one and an unfinished C3 does not.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, Utf8LinesTest,
    ::testing::Values(LinesCase{"Empty", "", {}},
                      LinesCase{"NoLineEnd", "a", {u"a"}},
                      LinesCase{"FinalLineEndAddsNoLine", "a\r\n", {u"a"}},
                      LinesCase{"CrLfLfCr", "a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
                      LinesCase{"LfCrIsTwoLineEnds", "a\n\rb", {u"a", u"", u"b"}},
                      LinesCase{"EmptyLines", "\n\na\n\n", {u"", u"", u"a", u""}},
                      LinesCase{"CrCrLf", "a\r\r\nb", {u"a", u"", u"b"}},
                      LinesCase{"ReplacementMakesALine", "a\n\x80", {u"a", u"\uFFFD"}},
                      LinesCase{"DroppedTailMakesNoLine", "a\n\xC3", {u"a"}},
                      LinesCase{"LineEndEndsASequence", "\xC3\nb", {u"\uFFFD", u"b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8LineDecoderBound, ALineOfMoreBytesThanTheBoundStopsTheDecoding) {
  // Bytes of input count, not code units; the line end does not count.
  const struct {
    const char* name;
    std::string bytes;
    Lines lines;
    // The number of the line that broke the bound, counted from 1, or 0 when none did. With a
    // bound of 4, "abcd\nabcde\nabc" gives 2, and neither the overlong line nor the one after it
    // is delivered.
    std::size_t overlong;
  } cases[] = {
      {"AtTheBound", "abcd\r\nabcd", {u"abcd", u"abcd"}, 0},
      {"OneByteOver", "abcd\nabcde\nabc", {u"abcd"}, 2},
      {"ThreeByteSequenceCountsThree", "ab\xE2\x80\x99\nx", {}, 1},
      {"FourByteSequenceWithinTheBound", "\xF0\x9F\x98\x80", {u"\uFFFD"}, 0},
      {"ReplacementsCountTheirBytes", "\x80\x80\x80\x80\x80", {}, 1},
      {"EmptyLinesAreNumbered", "\n\n\nabcdef", {u"", u"", u""}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One byte at a time and all at once must agree. No case may be empty, since a piece of 0
    // would keep the loop below from advancing.
    for (const std::size_t piece : {std::size_t{1}, c.bytes.size()}) {
      Utf8LineDecoder decoder(4);
      std::deque<std::u16string> lines;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece)
        decoder.Feed(std::string_view(c.bytes).substr(at, piece), lines);
      decoder.Finish(lines);
      EXPECT_EQ(Lines(lines.begin(), lines.end()), c.lines) << "pieces of " << piece;
      EXPECT_EQ(decoder.OverlongLine(), c.overlong) << "pieces of " << piece;
    }
  }
}

class Utf8LineReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("utf8-reader-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& bytes) {
    const auto path = dir_ / "lines.txt";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before its path is returned. Binary mode keeps the line ends as given. Each call overwrites
    // the file of the call before.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  std::filesystem::path dir_;
};

TEST_F(Utf8LineReaderTest, ReadsLinesAcrossBlockBoundaries) {
  // A CR LF and a three-byte sequence straddle the 4096-byte blocks.
  std::string bytes(4095, 'x');
  // After 4095 letters the CR is at offset 4095 and its LF at 4096, in the next block. If the pair
  // were not recognised across that boundary, an extra empty line would appear.
  bytes += "\r\n\xE2\x80\x99" + std::string(4094, 'y') + "\xE2\x80\x99\rz";
  Utf8LineReader reader;
  std::error_code error;
  reader.Open(Write(bytes), error);
  ASSERT_FALSE(error);
  Lines lines;
  for (std::u16string line; reader.ReadLine(line);) lines.push_back(line);
  EXPECT_EQ(lines, (Lines{std::u16string(4095, u'x'), u"’" + std::u16string(4094, u'y') + u"’", u"z"}));
}

TEST_F(Utf8LineReaderTest, OpenOfAMissingFileFails) {
  Utf8LineReader reader;
  std::error_code error;
  reader.Open(dir_ / "missing.txt", error);
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  std::u16string line;
  // After a failed Open, ReadLine reports no lines instead of throwing.
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST_F(Utf8LineReaderTest, ALineLongerThanOneMebibyteIsAReadErrorAfterTheLinesBeforeIt) {
  const std::size_t bound = Utf8LineReader::kMaxLineBytes;
  // Pinned as a number because the message expected below spells it out.
  ASSERT_EQ(bound, 1048576u);
  const std::string path =
      Write("K1\tprima\n" + std::string(bound, 'x') + "\r\n" + std::string(bound + 1, 'y') + "\nK3\n");
  Utf8LineReader reader;
  std::error_code error;
  reader.Open(path, error);
  ASSERT_FALSE(error);
  std::u16string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, u"K1\tprima");
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line.size(), bound);  // a line of exactly the bound is read
  // The second attempt shows that the error lasts: the reader does not skip the overlong line and
  // go on to K3.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      reader.ReadLine(line);
      ADD_FAILURE() << "the overlong line was read";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), ("Cannot read file " + path + ". Line 3 is longer than 1048576 bytes").c_str());
    }
  }
}

// A file of more than 16 MiB is refused before any line: its lines would each become an object
// (a table of 101 MB of short lines took 1.9 GB).
TEST_F(Utf8LineReaderTest, AFileLargerThanSixteenMebibytesIsAReadErrorBeforeAnyLine) {
  const std::size_t bound = Utf8LineReader::kMaxFileBytes;
  ASSERT_EQ(bound, 16777216u);
  std::string lines;
  while (lines.size() < bound) lines += "K\tT\n";
  // Each line is 4 bytes and the bound is a multiple of 4, so the text already has exactly this
  // size.
  lines.resize(bound);
  for (const std::size_t size : {bound, bound + 1}) {
    SCOPED_TRACE(size);
    const std::string path = Write(lines + std::string(size - bound, 'x'));
    Utf8LineReader reader;
    std::error_code error;
    reader.Open(path, error);
    // Open accepts even the oversized file; the refusal comes from ReadLine.
    ASSERT_FALSE(error);
    std::u16string line;
    if (size == bound) {
      std::size_t count = 0;
      while (reader.ReadLine(line)) ++count;
      // Rounds up so that a partial last line would count; here it is 16777216 / 4 = 4194304
      // lines.
      EXPECT_EQ(count, (bound + 3) / 4);
      continue;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        reader.ReadLine(line);
        ADD_FAILURE() << "a line of the oversized file was read";
      } catch (const Error& e) {
        EXPECT_STREQ(e.what(), ("Cannot read file " + path + ". The file is larger than 16777216 bytes").c_str());
      }
    }
  }
}

#ifndef _WIN32
TEST_F(Utf8LineReaderTest, OnlyARegularFileIsOpened) {
  // A device that never ends and a pipe that nobody writes: both refused at once, neither read.
  const std::filesystem::path fifo = dir_ / "pipe";
  // Opening a pipe for reading normally blocks until a writer comes, so a reader that did so would
  // hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir_ / "zero");
  for (const std::filesystem::path& path : {dir_ / "zero", fifo}) {
    Utf8LineReader reader;
    std::error_code error;
    reader.Open(path, error);
    EXPECT_EQ(error, std::errc::invalid_argument) << path;
    std::u16string line;
    EXPECT_FALSE(reader.ReadLine(line));
  }
}
#endif

TEST_F(Utf8LineReaderTest, ADirectoryIsRefusedAtOpen) {
  Utf8LineReader reader;
  std::error_code error;
  reader.Open(dir_, error);
  // A directory has an error code of its own, unlike the device and the pipe, which give
  // invalid_argument.
  EXPECT_EQ(error, std::errc::is_a_directory);
  std::u16string line;
  EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
