#include "tiny_gif.h"

#include <stdexcept>

namespace {

void PutWord(std::string& out, int value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}

// Packs codes of a fixed width, least significant bit first, into data sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(int width) : width_(width) {}
  void Put(unsigned code) {
    buffer_ |= code << bits_;
    bits_ += width_;
    while (bits_ >= 8) {
      bytes_ += char(buffer_ & 0xFF);
      buffer_ >>= 8;
      bits_ -= 8;
    }
  }
  std::string Finish() {
    if (bits_ > 0) bytes_ += char(buffer_ & 0xFF);
    std::string blocks;
    for (size_t i = 0; i < bytes_.size(); i += 255) {
      const size_t n = std::min<size_t>(255, bytes_.size() - i);
      blocks += char(n);
      blocks.append(bytes_, i, n);
    }
    return blocks + '\0';
  }

 private:
  int width_;
  unsigned buffer_ = 0;
  int bits_ = 0;
  std::string bytes_;
};

}  // namespace

std::string MakeGif(const GifImage& image) {
  if (image.width < 1 || image.height < 1 || image.width > 0xFFFF || image.height > 0xFFFF ||
      image.palette.empty() || image.palette.size() > 256 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height) ||
      image.transparent >= int(image.palette.size()))
    throw std::invalid_argument("inconsistent GIF image");
  for (std::uint8_t p : image.pixels)
    if (p >= image.palette.size()) throw std::invalid_argument("GIF pixel outside the palette");

  int bits = 2;  // the format's smallest code size
  while ((1u << bits) < image.palette.size()) ++bits;

  std::string gif = "GIF89a";
  PutWord(gif, image.width);
  PutWord(gif, image.height);
  gif += char(0x80 | ((bits - 1) << 4) | (bits - 1));  // global colour table of 2^bits entries
  gif += '\0';                                          // background colour
  gif += '\0';                                          // no aspect ratio
  for (size_t i = 0; i < (1u << bits); ++i) {
    const std::uint32_t rgb = i < image.palette.size() ? image.palette[i] : 0;
    gif += char((rgb >> 16) & 0xFF);
    gif += char((rgb >> 8) & 0xFF);
    gif += char(rgb & 0xFF);
  }
  if (image.transparent >= 0) {
    gif += "\x21\xF9\x04\x01";  // graphic control extension with a transparent colour
    PutWord(gif, 0);
    gif += char(image.transparent);
    gif += '\0';
  }
  gif += ',';
  PutWord(gif, 0);
  PutWord(gif, 0);
  PutWord(gif, image.width);
  PutWord(gif, image.height);
  gif += '\0';
  gif += char(bits);

  // Every pixel is sent as its own code, and the table is cleared before it would grow past the
  // code width, so all codes keep the width bits + 1. Decoders still build their tables from
  // the codes; the image decodes exactly.
  const unsigned clear = 1u << bits, end = clear + 1;
  const unsigned codes_per_clear = clear - 2;
  CodeWriter writer(bits + 1);
  unsigned since_clear = codes_per_clear;
  for (std::uint8_t p : image.pixels) {
    if (since_clear == codes_per_clear) {
      writer.Put(clear);
      since_clear = 0;
    }
    writer.Put(p);
    ++since_clear;
  }
  writer.Put(end);
  gif += writer.Finish();
  gif += ';';
  return gif;
}
