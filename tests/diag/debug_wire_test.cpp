// The copy-data blocks as the log operations produce them, byte for byte, and the block's time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

#include "base/codepage.h"
#include "base/native_file.h"
#include "base/process.h"
#include "diag/DebugLog.h"
#include "diag/debug_wire.h"
#include "fixtures/scoped_state.h"
#include "support/memory_viewer.h"

namespace {

using test_fixtures::ScopedEnv;

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in order, so that an expected block can be written field by field.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
// Copies the bytes without a terminating zero, as text stands in a block; its length field alone
// says where it ends.
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// 1.5 as an IEEE 754 double, little-endian.
const Bytes kTime = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};
// Stands in the type field of the expected blocks whose message was logged without data.
const Bytes kNullGuid(16, 0x00);
// Stands in the type field whenever data are logged through LogMessageData, even empty data.
const Bytes kTextGuid = {0x87, 0xC7, 0x06, 0x21, 0x28, 0xE5, 0xD1, 0x11,
                         0xA3, 0x11, 0xBE, 0xC8, 0xF3, 0x08, 0xCF, 0x9B};
// Closes each expected block. With the 44 bytes of fixed fields before the text it makes 49 bytes
// around text and data.
const Bytes kTail(5, 0x00);

// A channel with the one default debugger and a running viewer that enables what it is told of;
// the clock stands at 1.5.
class WireTest : public ::testing::Test {
 protected:
  // The viewer must be running before a test's first log call, because that call makes the
  // debugger's connection attempt. The fixed clock makes the time field equal to kTime.
  WireTest() {
    viewer->SetRunning(true);
    viewer->SetEnableAnnounced(true);
    channel->SetClock([] { return 1.5; });
  }

  // Searches from the end because the first log call also sends the program and list blocks ahead
  // of its own. Without a copy-data event the result is empty, which no expected block equals.
  Bytes LastBlock() const {
    const auto events = viewer->Events();
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->type == InMemoryViewer::EventType::kCopyData) return it->block;
    return {};
  }

  // The order of these members matters: the channel needs the viewer and the debugger needs the
  // channel. They are destroyed in reverse, so the debugger goes while its channel still exists.
  std::shared_ptr<InMemoryViewer> viewer = std::make_shared<InMemoryViewer>();
  std::unique_ptr<TNxViewerChannel> channel = std::make_unique<TNxViewerChannel>(viewer);
  TNxDebugger debugger{"General", "All nonspecific messages", *channel};
};

struct BlockCase {
  const char* name;
  std::function<bool(TNxDebugger&)> log;
  Bytes expected;
};

// Found by GoogleTest through the argument's type, so a failure prints the case's name.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class LogOperationBlock : public WireTest, public ::testing::WithParamInterface<BlockCase> {};

// The log call connects first and then sends its own block, which is therefore the last one.
TEST_P(LogOperationBlock, IsExactlyTheWireLayout) {
  ASSERT_TRUE(GetParam().log(debugger));
  const Bytes block = LastBlock();
  EXPECT_EQ(block, GetParam().expected);
}

// The fields are four zero bytes, debugger index, kind, text length, time, type, data length,
// text, data and tail. Data that are not empty gain a zero byte that their length counts: "abc"
// gives 4, so the first block has 44 + 2 + 4 + 5 = 55 bytes.
INSTANTIATE_TEST_SUITE_P(
    Operations, LogOperationBlock,
    ::testing::Values(
        BlockCase{"MessageWithDataAbc",
                  [](TNxDebugger& d) { return d.LogMessageData("Hi", "abc"); },
                  Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, kTime, kTextGuid,
                          {4, 0, 0, 0}, Text("Hi"), {'a', 'b', 'c', 0}, kTail})},
        BlockCase{"MessageWithEmptyDataKeepsTheTextType",
                  [](TNxDebugger& d) { return d.LogMessageData("Hi", ""); },
                  Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, kTime, kTextGuid,
                          {0, 0, 0, 0}, Text("Hi"), kTail})},
        BlockCase{"EmptyTextWithData",
                  [](TNxDebugger& d) { return d.LogMessageData("", "x"); },
                  Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, kTime, kTextGuid,
                          {2, 0, 0, 0}, {'x', 0}, kTail})},
        BlockCase{"EmptyMessageIs49Bytes",
                  [](TNxDebugger& d) { return d.LogMessage(""); },
                  Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, kTime, kNullGuid,
                          {0, 0, 0, 0}, kTail})},
        BlockCase{"Message",
                  [](TNxDebugger& d) { return d.LogMessage("Caff\xE8"); },
                  Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {5, 0, 0, 0}, kTime, kNullGuid,
                          {0, 0, 0, 0}, {'C', 'a', 'f', 'f', 0xE8}, kTail})},
        BlockCase{"Error",
                  [](TNxDebugger& d) { return d.LogError("bad"); },
                  Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {3, 0, 0, 0}, {3, 0, 0, 0}, kTime, kNullGuid,
                          {0, 0, 0, 0}, Text("bad"), kTail})},
        BlockCase{"EnterMethod",
                  [](TNxDebugger& d) { return d.EnterMethod("Load"); },
                  Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {6, 0, 0, 0}, {4, 0, 0, 0}, kTime, kNullGuid,
                          {0, 0, 0, 0}, Text("Load"), kTail})},
        BlockCase{"LeaveMethod",
                  [](TNxDebugger& d) { return d.LeaveMethod("Load"); },
                  Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {7, 0, 0, 0}, {4, 0, 0, 0}, kTime, kNullGuid,
                          {0, 0, 0, 0}, Text("Load"), kTail})},
        BlockCase{"TextAndDataWithEmbeddedZeros",
                  [](TNxDebugger& d) {
                    // The explicit lengths keep the embedded zeros, which a plain literal would
                    // end at. The one zero byte of data gains its terminator, hence the data
                    // length 2.
                    return d.LogMessageData(std::string_view("a\0b", 3), std::string_view("\0", 1));
                  },
                  Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}, kTime, kTextGuid,
                          {2, 0, 0, 0}, {'a', 0, 'b'}, {0, 0}, kTail})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WireTest, ConnectSendsTheProgramPathAndTheDebuggerListAsTheChannelsOwn) {
  debugger.LogMessage("first");
  const auto events = viewer->Events();
  ASSERT_EQ(events.size(), 4u);  // broadcast, kind 100, kind 101, the message

  // The path is expected in the narrow code page, so its length must be taken after the
  // conversion, not from the UTF-8 form.
  const std::string path = Utf8ToNarrow(PathToUtf8(ExecutablePath()));
  ASSERT_FALSE(path.empty());
  // Little-endian length from two bytes, which is right for paths shorter than 65536 bytes.
  const Bytes path_length = {std::uint8_t(path.size()), std::uint8_t(path.size() >> 8), 0, 0};
  // The index is -1, all bits set, since the block comes from the channel and not from a debugger.
  EXPECT_EQ(events[1].block,
            Concat({{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {100, 0, 0, 0}, path_length, kTime,
                    kNullGuid, {0, 0, 0, 0}, Text(path), kTail}));
  // The length 34 is 7 for the name, 1 for the equals sign, 24 for the description and 2 for the
  // line end.
  EXPECT_EQ(events[2].block,
            Concat({{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {101, 0, 0, 0}, {34, 0, 0, 0}, kTime,
                    kNullGuid, {0, 0, 0, 0}, Text("General=All nonspecific messages\r\n"), kTail}));
  // Starts at 1 because event 0 is the broadcast, which is not addressed to the viewer's window.
  for (std::size_t i = 1; i < events.size(); ++i) {
    EXPECT_EQ(events[i].window, InMemoryViewer::kViewerWindow);
    EXPECT_EQ(events[i].wparam, 0u);
  }
}

TEST_F(WireTest, TheIndexIsTheDebuggersPlaceInTheList) {
  TNxDebugger second("Second", "The second one", *channel);
  debugger.LogMessage("connect");
  // The notice names a debugger by the same index that its blocks carry, here 1 for the second one
  // registered.
  viewer->Notify(TNxClientNotice::kEnable, 1);
  second.LogMessage("x");
  const Bytes block = LastBlock();
  // Stops here on a short block, as the iterators below would otherwise run past its end.
  ASSERT_GE(block.size(), 8u);
  EXPECT_EQ(Bytes(block.begin() + 4, block.begin() + 8), (Bytes{1, 0, 0, 0}));
}

TEST(MessageBlock, ParsesWhatItBuilds) {
  // The 4 takes in the literal's terminating zero, which must come back from parsing as part of
  // the data.
  const std::string data("abc", 4);
  TNxDebugMessageDesc desc{kNxError, "text", kNxTextDataType, 4,
                           reinterpret_cast<const std::uint8_t*>(data.data())};
  // Both the negative index and the time survive unchanged; 45000.25 is exact in binary, so the
  // doubles can be compared for equality.
  const auto block = BuildMessageBlock(-1, desc, 45000.25);
  const auto parsed = ParseMessageBlock(block);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->debugger_index, -1);
  EXPECT_EQ(parsed->kind, kNxError);
  EXPECT_EQ(parsed->time, 45000.25);
  EXPECT_EQ(parsed->data_type, kNxTextDataType);
  EXPECT_EQ(parsed->text, "text");
  EXPECT_EQ(parsed->data, data);
}

TEST(MessageBlock, RefusesLengthsThatDoNotMatchItsSize) {
  TNxDebugMessageDesc desc{kNxMessage, "text", kNxNullDataType, 0, nullptr};
  Bytes block = BuildMessageBlock(0, desc, 1.0);
  // The block has 49 + 4 = 53 bytes; its lengths must account for exactly that many, so one less
  // or one more is refused.
  EXPECT_FALSE(ParseMessageBlock(std::span(block).first(block.size() - 1)));
  block.push_back(0);
  EXPECT_FALSE(ParseMessageBlock(block));
  block.pop_back();
  // Byte 12 is the low byte of the text length, which goes from 4 to 255 and so points far past
  // the end.
  block[12] = 0xFF;  // n beyond the block
  EXPECT_FALSE(ParseMessageBlock(block));
  // One byte less than an empty message takes, so it is refused although its zero lengths claim
  // nothing.
  EXPECT_FALSE(ParseMessageBlock(Bytes(48, 0)));
}

// Room for text and data in the largest block.
constexpr std::size_t kRoom = kNxMaxBlockSize - kNxBlockOverhead;

// States the length before the cut. Its own bytes count against the room: 21 plus the digits, so
// 28 for 1000001.
std::string Marker(std::size_t length) { return " [cut: " + std::to_string(length) + " bytes in all]"; }

// Short text or data stay whole and the other part gets the rest of the room; when both are long
// the text gets half, rounded down. Cut data still end with their zero byte: beside a text of 6
// there are kRoom - 6 - 28 - 1 data bytes, then the marker, then the zero.
TEST(MessageBlock, AMessageTooLongForTheLargestBlockIsCutWithAMarker) {
  const struct {
    const char* name;
    std::size_t n, m;  // text and data lengths; data of the text-data type end with a zero byte
    std::string text, data;  // what the block holds
  } cases[] = {
      {"fits exactly", 100, kRoom - 100, std::string(100, 't'), std::string(kRoom - 101, 'd') + '\0'},
      {"a text one byte too long", kRoom + 1, 0,
       std::string(kRoom - Marker(kRoom + 1).size(), 't') + Marker(kRoom + 1), ""},
      {"long data keep the text and their zero", 6, 1000001, std::string(6, 't'),
       std::string(kRoom - 6 - Marker(1000001).size() - 1, 'd') + Marker(1000001) + '\0'},
      {"a long text leaves short data whole", 400000, 11,
       std::string(kRoom - 11 - Marker(400000).size(), 't') + Marker(400000), std::string(10, 'd') + '\0'},
      {"both long share the room", 300000, 300001,
       std::string(kRoom / 2 - Marker(300000).size(), 't') + Marker(300000),
       std::string(kRoom - kRoom / 2 - Marker(300001).size() - 1, 'd') + Marker(300001) + '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text(c.n, 't');
    std::string data(c.m, 'd');
    // The zero replaces the last byte instead of following it, so c.m counts it.
    if (!data.empty()) data.back() = '\0';
    const TNxDebugMessageDesc desc{kNxMessage, text, c.m ? kNxTextDataType : kNxNullDataType,
                                   std::int32_t(c.m), reinterpret_cast<const std::uint8_t*>(data.data())};
    const Bytes block = BuildMessageBlock(0, desc, 1.0);
    EXPECT_LE(block.size(), kNxMaxBlockSize);
    const auto parsed = ParseMessageBlock(block);
    ASSERT_TRUE(parsed);
    // Sizes are compared apart, and the contents through EXPECT_TRUE, so that a failure does not
    // print hundreds of thousands of characters.
    EXPECT_EQ(parsed->text.size(), c.text.size());
    EXPECT_TRUE(parsed->text == c.text);
    EXPECT_EQ(parsed->data.size(), c.data.size());
    EXPECT_TRUE(parsed->data == c.data);
  }
}

// The cut happens in the channel, for every transport: the message goes out shortened, and the
// viewer stays attached for the messages after it.
TEST_F(WireTest, AnOverLongMessageGoesOutCutAndTheViewerStays) {
  debugger.LogMessage("connect");
  // These are 73400320 bytes; the marker names one more, for the terminating zero.
  debugger.LogMessageData("Digest", std::string(70 << 20, 'x'));
  debugger.LogMessage("after");
  ASSERT_TRUE(channel->IsConnected());
  const auto blocks = viewer->Blocks();
  ASSERT_EQ(blocks.size(), 5u);  // program, debugger list, connect, the cut one, after
  EXPECT_EQ(blocks[3].text, "Digest");
  EXPECT_EQ(kNxBlockOverhead + blocks[3].text.size() + blocks[3].data.size(), kNxMaxBlockSize);
  EXPECT_TRUE(blocks[3].data.ends_with(Marker((70 << 20) + 1) + '\0'));
  EXPECT_EQ(blocks[4].text, "after");
}

TEST(BlockTime, CountsDaysSince30December1899WithTheTimeOfDayAsFraction) {
  // There are 25569 days from 30 December 1899 to 1 January 1970.
  EXPECT_EQ(DaysSince1899(0), 25569.0);
  EXPECT_EQ(DaysSince1899(std::int64_t(43200) * 1000000), 25569.5);
  // A moment before 1970 is negative and must still reach day 0 exactly.
  EXPECT_EQ(DaysSince1899(-std::int64_t(25569) * 86400 * 1000000), 0.0);
  // 2 January 2000 06:00
  EXPECT_EQ(DaysSince1899(std::int64_t(946792800) * 1000000), 36527.25);
  // 946792800 seconds are 10958.25 days, and 25569 more give 36527.25. The way back loses nothing,
  // because a quarter is exact in binary.
  EXPECT_EQ(MicrosecondsSince1970(36527.25), std::int64_t(946792800) * 1000000);
}

TEST(BlockTime, IsLocalTime) {
  {
    ScopedEnv tz("TZ", "XYZ-3");  // three hours east of UTC, no daylight saving
    // Makes the C library take up the changed TZ before the conversion.
    tzset();
    const auto moment = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 30));
    // The moment lies 262800 hours after 1970 in UTC, so the local clock reads 262803 hours.
    const double expected = DaysSince1899(std::int64_t(24 * 365 * 30 + 3) * 3600 * 1000000);
    EXPECT_EQ(LocalDays(moment), expected);
  }
  // Comes after the inner scope, when the zone set for the test no longer applies, so that later
  // tests do not inherit it.
  tzset();
}

}  // namespace
