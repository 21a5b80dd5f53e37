// What a log viewer reads from a client, on arbitrary bytes: the frames of a local connection
// and the copy-data block of a message. Properties besides no crash and no hang:
//  - the connection yields exactly the complete frames at the start of the stream, and stops
//    at a frame that claims more than the largest payload;
//  - a block that parses builds again to the same bytes (the reserved word and the closing
//    zeros aside), and its lengths add up to its size.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "app/autorun_process.h"
#include "diag/debug_wire.h"
#include "diag/local_socket_posix.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;
using Bytes = std::vector<std::uint8_t>;

std::uint64_t Le(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// The frames at the start of the stream, as the header layout describes them.
std::vector<debug_socket::Frame> ModelFrames(const Bytes& stream) {
  std::vector<debug_socket::Frame> frames;
  std::size_t at = 0;
  while (stream.size() - at >= debug_socket::kHeaderSize) {
    const std::uint8_t* p = stream.data() + at;
    const std::uint64_t length = Le(p + 4, 4);
    if (length > debug_socket::kMaxPayload) break;
    if (stream.size() - at - debug_socket::kHeaderSize < length) break;
    debug_socket::Frame frame;
    frame.type = static_cast<std::uint32_t>(Le(p, 4));
    frame.wparam = Le(p + 8, 8);
    frame.lparam = Le(p + 16, 8);
    frame.payload.assign(p + debug_socket::kHeaderSize, p + debug_socket::kHeaderSize + length);
    frames.push_back(std::move(frame));
    at += debug_socket::kHeaderSize + length;
  }
  return frames;
}

std::vector<debug_socket::Frame> ReadFrames(const Bytes& stream) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) fuzz::Fail("socketpair failed");
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  for (std::size_t at = 0; at < stream.size();) {
    const ssize_t n = write(fds[0], stream.data() + at, stream.size() - at);
    if (n <= 0) fuzz::Fail("cannot feed the socket");
    at += std::size_t(n);
  }
  close(fds[0]);
  debug_socket::FrameConnection connection(fds[1], debug_socket::kMaxPayload);  // owns the reading end
  std::vector<debug_socket::Frame> frames;
  for (int rounds = 0; !connection.closed(); ++rounds) {
    Require(rounds < 1000, "the connection never sees the end of the stream");
    connection.ReadAvailable();
    while (auto frame = connection.Pop()) frames.push_back(std::move(*frame));
  }
  while (auto frame = connection.Pop()) frames.push_back(std::move(*frame));
  return frames;
}

void CheckBlock(const Bytes& block) {
  const std::optional<TNxMessageBlock> parsed = ParseMessageBlock(block);
  if (!parsed) return;
  Require(kNxBlockOverhead + parsed->text.size() + parsed->data.size() == block.size(),
          "a parsed block's lengths do not add up to its size");
  TNxDebugMessageDesc desc;
  desc.kind = parsed->kind;
  desc.text = parsed->text;
  desc.data_type = parsed->data_type;
  desc.data_length = static_cast<std::int32_t>(parsed->data.size());
  desc.data = reinterpret_cast<const std::uint8_t*>(parsed->data.data());
  const Bytes rebuilt = BuildMessageBlock(parsed->debugger_index, desc, parsed->time);
  if (block.size() > kNxMaxBlockSize) {
    Require(rebuilt.size() == kNxMaxBlockSize, "a block too long is not cut to the largest block");
    return;
  }
  Bytes expected = block;
  std::memset(expected.data(), 0, 4);
  std::memset(expected.data() + expected.size() - 5, 0, 5);
  Bytes got = rebuilt;
  if (std::isnan(parsed->time)) {  // a NaN's bits need not survive a copy as a double
    std::memset(expected.data() + 16, 0, 8);
    std::memset(got.data() + 16, 0, 8);
  }
  Require(got == expected, "a parsed block builds again to other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProcessStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes bytes(data, data + size);
  const auto expected = ModelFrames(bytes);
  const auto frames = ReadFrames(bytes);
  Require(frames.size() == expected.size(), "the connection yields another number of frames");
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Require(frames[i].type == expected[i].type && frames[i].wparam == expected[i].wparam &&
                frames[i].lparam == expected[i].lparam && frames[i].payload == expected[i].payload,
            "a frame differs from the stream");
    if (frames[i].type == debug_socket::kCopyData) CheckBlock(frames[i].payload);
  }
  CheckBlock(bytes);
  return 0;
}
