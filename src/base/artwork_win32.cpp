#include "base/artwork_win32.h"

#include "base/artwork_resource_ids.h"

// Loaded on first use, on the main thread, and kept until the program ends.
const Picture& CoverPicture() {
  static const Picture cover = Picture::FromResource(VERBALUCE_COVER_PICTURE);
  return cover;
}

HICON ProgramIcon(bool small) {
  const int size = ::GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  // With LR_SHARED the system owns the icon, so callers must not pass it to DestroyIcon.
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(VERBALUCE_PROGRAM_ICON),
                                         IMAGE_ICON, size, size, LR_SHARED));
}

const GlyphStrip& ImageList() {
  static const GlyphStrip glyphs = GlyphStrip::FromResource(VERBALUCE_IMAGE_LIST, kImageListGlyphSize);
  return glyphs;
}
