// Small GIF images for the demo disc's pages: an indexed image with a palette of up to 256
// colours, optionally with a transparent colour. The same input always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifImage {
  int width = 1, height = 1;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, 1 to 256 colours
  std::vector<std::uint8_t> pixels;    // width * height palette indexes, row by row
  int transparent = -1;                // a palette index, or -1 for none
};

// The GIF89a file of the image. Throws std::invalid_argument for an inconsistent image.
std::string MakeGif(const GifImage& image);
