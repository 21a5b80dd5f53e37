/*
 * Lays out Windows bitmap and icon files byte by byte in memory and then saves the finished buffer
 * in one go. The bitmap functions bring the image into the pixel format they need and share one
 * writer, which puts header, colour table and rows together. The icon writer uses the same header
 * and row helpers for its entries, adds a mask to each, and places a directory of sizes and
 * offsets in front. The helpers append to a buffer, so the order of the calls is the order of the
 * fields in the file.
 */
#include "windows_bitmaps.h"

#include <QByteArray>
#include <QSaveFile>

#include <cstdint>
#include <cstdio>

namespace {

constexpr std::int32_t kPixelsPerMetre = 3780;  // 96 dots per inch

// Low byte first, as these formats need whatever the byte order of the machine.
void Put16(QByteArray& out, std::uint16_t value) {
  out.append(char(value & 0xFF));
  out.append(char(value >> 8));
}

// Low byte first: 3780, which is 0xEC4, is stored as C4 0E 00 00.
void Put32(QByteArray& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.append(char((value >> shift) & 0xFF));
}

// Rounds the row's bits up to whole 32-bit units and gives the result in bytes. Five pixels of 24
// bits are 120 bits; (120 + 31) / 32 is 4 units, so 16 bytes for 15 bytes of colour.
int RowBytes(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// BITMAPINFOHEADER; height is the stored rows' count (twice the image's in an icon).
void PutInfoHeader(QByteArray& out, int width, int height, int bits, std::uint32_t image_size, int colours) {
  Put32(out, 40);
  Put32(out, std::uint32_t(width));
  Put32(out, std::uint32_t(height));
  Put16(out, 1);
  Put16(out, std::uint16_t(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, image_size);
  Put32(out, kPixelsPerMetre);
  Put32(out, kPixelsPerMetre);
  Put32(out, std::uint32_t(colours));
  Put32(out, 0);
}

// The pixel rows, bottom row first, each padded to four bytes.
QByteArray Rows(const QImage& image, int bits) {
  QByteArray rows;
  const int stride = RowBytes(image.width(), bits);
  for (int y = image.height() - 1; y >= 0; --y) {
    QByteArray row;
    for (int x = 0; x < image.width(); ++x) {
      if (bits == 8) {
        // An 8-bit row stores the index into the colour table, not a colour, so the image must be
        // an indexed one here.
        row.append(char(image.pixelIndex(x, y)));
        continue;
      }
      const QRgb p = image.pixel(x, y);
      row.append(char(qBlue(p)));
      row.append(char(qGreen(p)));
      row.append(char(qRed(p)));
      if (bits == 32) row.append(char(qAlpha(p)));
    }
    // The fill is 0 to 3 bytes; rows of 32 bits a pixel need none.
    row.append(QByteArray(stride - row.size(), '\0'));
    rows += row;
  }
  return rows;
}

bool Save(const QByteArray& content, const QString& path) {
  QSaveFile file(path);
  // A failed or short write skips the commit, and QSaveFile then drops its temporary file and
  // leaves an existing target alone.
  if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit()) return true;
  std::fprintf(stderr, "verbaluce-make-artwork: cannot write %s\n", qPrintable(path));
  return false;
}

bool WriteBitmap(const QImage& image, int bits, const QString& path) {
  QList<QRgb> table;
  // Stays empty for 24 and 32 bits, which makes the colour count 0 and lets the pixels follow the
  // headers directly.
  if (bits == 8) table = image.colorTable();
  const QByteArray rows = Rows(image, bits);
  // The pixels start after the file header (14 bytes), the info header (40) and four bytes per
  // colour: at 54 without a table, at 1078 with 256 colours.
  const std::uint32_t offset = 14 + 40 + 4 * std::uint32_t(table.size());
  QByteArray out;
  out.append("BM");
  Put32(out, offset + std::uint32_t(rows.size()));
  Put32(out, 0);
  Put32(out, offset);
  PutInfoHeader(out, image.width(), image.height(), bits, std::uint32_t(rows.size()), int(table.size()));
  for (const QRgb colour : table) {
    out.append(char(qBlue(colour)));
    out.append(char(qGreen(colour)));
    out.append(char(qRed(colour)));
    out.append('\0');
  }
  out += rows;
  return Save(out, path);
}

}  // namespace

bool WriteBitmap24(const QImage& image, const QString& path) {
  return WriteBitmap(image.convertToFormat(QImage::Format_RGB32), 24, path);
}

bool WriteBitmap32(const QImage& image, const QString& path) {
  return WriteBitmap(image.convertToFormat(QImage::Format_ARGB32), 32, path);
}

bool WriteBitmap8(const QImage& indexed, const QString& path) {
  // Only an indexed image has the pixel indices and the colour table that the 8-bit path reads, so
  // other formats are refused instead of converted.
  if (indexed.format() != QImage::Format_Indexed8) {
    std::fprintf(stderr, "verbaluce-make-artwork: %s needs an indexed picture\n", qPrintable(path));
    return false;
  }
  return WriteBitmap(indexed, 8, path);
}

bool WriteIcon(const QList<QImage>& sizes, const QString& path) {
  QList<QByteArray> entries;
  for (const QImage& size : sizes) {
    const QImage image = size.convertToFormat(QImage::Format_ARGB32);
    // The directory has one byte for each side, so nothing larger than 256 can be described. The
    // check comes before the output file is opened.
    if (image.width() > 256 || image.height() > 256) return false;
    const QByteArray colours = Rows(image, 32);
    // The mask: a set bit is a transparent pixel.
    QByteArray mask;
    const int stride = RowBytes(image.width(), 1);
    for (int y = image.height() - 1; y >= 0; --y) {
      // Starts with all pixels opaque and sets bits from the left: a transparent pixel at x = 10
      // sets 0x80 >> 2, that is 0x20, in byte 1.
      QByteArray row(stride, '\0');
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
      mask += row;
    }
    QByteArray entry;
    // The header's height counts the colour rows and the mask rows together, while the directory
    // further down gives the plain height.
    PutInfoHeader(entry, image.width(), image.height() * 2, 32, std::uint32_t(colours.size() + mask.size()), 0);
    entry += colours;
    entry += mask;
    entries.append(entry);
  }
  QByteArray out;
  Put16(out, 0);
  Put16(out, 1);  // an icon
  Put16(out, std::uint16_t(entries.size()));
  // The first entry's data follows the 6-byte header and 16 directory bytes per image, so with
  // three images it starts at 54. The loop then moves the offset on by each entry's size, which
  // holds only while the data is appended in the same order.
  std::uint32_t offset = 6 + 16 * std::uint32_t(entries.size());
  for (int i = 0; i < entries.size(); ++i) {
    const QImage& image = sizes[i];
    // 256 does not fit in a byte and is stored as 0.
    out.append(char(image.width() == 256 ? 0 : image.width()));
    out.append(char(image.height() == 256 ? 0 : image.height()));
    out.append('\0');  // no colour table
    out.append('\0');
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, std::uint32_t(entries[i].size()));
    Put32(out, offset);
    offset += std::uint32_t(entries[i].size());
  }
  for (const QByteArray& entry : entries) out += entry;
  return Save(out, path);
}
