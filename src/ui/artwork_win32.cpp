/*
 * Loads bitmaps and the program icon from the running module's resources and paints pictures
 * scaled to the screen's DPI. A picture stays as it was loaded and is copied opaquely on each
 * draw. A glyph strip is instead decoded once into two premultiplied bitmaps, one for enabled and
 * one for disabled glyphs, and a draw blends a single cell of one of them. The picture control
 * holds just a pointer to its picture and repaints from it. The cover and the image list are built
 * on the first call of their accessor, and later calls return the same object.
 */
#include "ui/artwork_win32.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/artwork_resource_ids.h"

namespace {

HINSTANCE Module() { return ::GetModuleHandleW(nullptr); }

}  // namespace

Picture Picture::FromResource(int id) {
  Picture picture;
  auto* bitmap = static_cast<HBITMAP>(
      ::LoadImageW(Module(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // Without a bitmap the picture stays 0 x 0 with no handle, which Draw takes as nothing to paint.
  if (!bitmap) return picture;
  BITMAP info{};
  ::GetObjectW(bitmap, sizeof info, &info);
  picture.bitmap_ = GdiObject<HBITMAP>(bitmap);
  picture.width_ = info.bmWidth;
  picture.height_ = info.bmHeight;
  return picture;
}

void Picture::Draw(HDC dc, int x, int y) const {
  if (!bitmap_.Get()) return;
  HDC source = ::CreateCompatibleDC(dc);
  const HGDIOBJ old = ::SelectObject(source, bitmap_.Get());
  // At 96 DPI both sizes scale to themselves and the pixels are copied one to one. At 120 DPI a
  // width of 353 becomes 441, and HALFTONE averages source pixels instead of dropping or doubling
  // them.
  if (Scaled(width_) == width_ && Scaled(height_) == height_) {
    ::BitBlt(dc, x, y, width_, height_, source, 0, 0, SRCCOPY);
  } else {
    ::SetStretchBltMode(dc, HALFTONE);
    ::StretchBlt(dc, x, y, Scaled(width_), Scaled(height_), source, 0, 0, width_, height_, SRCCOPY);
  }
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

namespace {

// A top-down 32-bit bitmap of premultiplied pixels, as AlphaBlend wants them.
HBITMAP MakePremultiplied(const std::vector<std::uint32_t>& pixels, int width, int height) {
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  // The negative height puts the top row first. Rows of 32-bit pixels have no padding, so one
  // running index serves both the vector and the bitmap; pixels must hold exactly width * height
  // values.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  auto* out = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t p = pixels[i];
    const std::uint32_t a = p >> 24;
    // Adding 127 before dividing rounds to nearest: c = 200 with a = 128 gives 25727 / 255 = 100.
    // Full alpha returns c unchanged and zero alpha gives 0.
    const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    out[i] = (a << 24) | (premultiply((p >> 16) & 0xFF) << 16) | (premultiply((p >> 8) & 0xFF) << 8) |
             premultiply(p & 0xFF);
  }
  ::GdiFlush();
  return bitmap;
}

// The pixels of a 32-bit bitmap resource, top row first, alpha kept (0xAARRGGBB).
std::vector<std::uint32_t> ReadPixels(HBITMAP bitmap, int& width, int& height) {
  DIBSECTION section{};
  // GetObjectW fills a whole DIBSECTION only for a bitmap that is a DIB section, which is why the
  // loader asks for LR_CREATEDIBSECTION. On failure the result is empty and width and height are
  // left alone.
  if (::GetObjectW(bitmap, sizeof section, &section) != sizeof section || section.dsBm.bmBitsPixel != 32 ||
      !section.dsBm.bmBits)
    return {};
  width = section.dsBm.bmWidth;
  height = section.dsBm.bmHeight;
  const bool bottom_up = section.dsBmih.biHeight > 0;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const auto* rows = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
  for (int y = 0; y < height; ++y) {
    // In a bottom-up bitmap 16 rows high, y = 0 reads stored row 15. The step between rows is the
    // bitmap's own byte width.
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        rows + static_cast<std::size_t>(bottom_up ? height - 1 - y : y) * static_cast<std::size_t>(section.dsBm.bmWidthBytes));
    std::copy(row, row + width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  return pixels;
}

}  // namespace

GlyphStrip GlyphStrip::FromResource(int id, int glyph_size) {
  GlyphStrip strip;
  auto* bitmap = static_cast<HBITMAP>(
      ::LoadImageW(Module(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap || glyph_size <= 0) return strip;
  const GdiObject<HBITMAP> loaded(bitmap);
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels = ReadPixels(bitmap, width, height);
  // Draw reads from row 0 down, so the strip must be at least one glyph high; further rows are
  // ignored.
  if (pixels.empty() || height < glyph_size) return strip;
  // Made before the loop below, which overwrites the same pixels with their disabled form.
  strip.normal_ = GdiObject<HBITMAP>(MakePremultiplied(pixels, width, height));
  // Disabled: grey, lighter and half as opaque.
  for (std::uint32_t& p : pixels) {
    // The weights add up to 100, so grey stays within 0 to 255 and light within 128 to 255. Opaque
    // red, 0xFFFF0000, has grey 76 and light 166, and its alpha is halved to 127: 0x7FA6A6A6.
    const std::uint32_t grey = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
    const std::uint32_t light = 128 + grey / 2;
    p = ((p >> 25) << 24) | (light << 16) | (light << 8) | light;
  }
  strip.disabled_ = GdiObject<HBITMAP>(MakePremultiplied(pixels, width, height));
  strip.size_ = glyph_size;
  // A remainder narrower than one glyph is not counted: 192 pixels make twelve glyphs of 16, and
  // so do 200.
  strip.count_ = width / glyph_size;
  return strip;
}

void GlyphStrip::Draw(HDC dc, int index, int x, int y, bool enabled) const {
  if (index < 0 || index >= count_) return;
  HBITMAP bitmap = enabled ? normal_.Get() : disabled_.Get();
  if (!bitmap) return;
  HDC source = ::CreateCompatibleDC(dc);
  const HGDIOBJ old = ::SelectObject(source, bitmap);
  // The constant alpha of 255 leaves the pixels' own alpha in charge. Glyph 3 of a 16-pixel strip
  // is read from columns 48 to 63.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(dc, x, y, Scaled(size_), Scaled(size_), source, index * size_, 0, size_, size_, blend);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

namespace {

constexpr wchar_t kPictureClass[] = L"VerbalucePicture";

LRESULT CALLBACK PictureProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // Claiming the erase as done avoids a flash of background before the picture is painted over
    // it.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      // The pointer is 0 until MakePictureControl has stored it. A paint before that draws
      // nothing, but BeginPaint still validates the window.
      if (const auto* picture = reinterpret_cast<const Picture*>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
        picture->Draw(dc, 0, 0);
      ::EndPaint(window, &paint);
      return 0;
    }
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

HWND MakePictureControl(HWND parent, const ControlLook& look, const Picture* picture) {
  RegisterWindowClassOnce(kPictureClass, &PictureProcedure, nullptr, nullptr);
  // The picture can be attached only once the window exists, so the control is invalidated
  // afterwards to replace anything painted in between.
  HWND control = MakeControl(parent, kPictureClass, 0, 0, look, -1, {});
  ::SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(picture));
  ::InvalidateRect(control, nullptr, FALSE);
  return control;
}

// Loaded on first use, on the main thread, and kept until the program ends.
const Picture& CoverPicture() {
  static const Picture cover = Picture::FromResource(VERBALUCE_COVER_PICTURE);
  return cover;
}

HICON ProgramIcon(bool small) {
  // Asking for the exact system size lets the loader choose the best matching image in the icon
  // resource.
  const int size = ::GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(VERBALUCE_PROGRAM_ICON),
                                         IMAGE_ICON, size, size, LR_SHARED));
}

const GlyphStrip& ImageList() {
  static const GlyphStrip glyphs = GlyphStrip::FromResource(VERBALUCE_IMAGE_LIST, kImageListGlyphSize);
  return glyphs;
}
