#include "verify/wrong_cd_artwork_win32.h"

#include "ui/artwork_resource_ids.h"

// Loaded on first use, on the main thread, and kept until the program ends.
const Picture& PortraitPicture() {
  static const Picture portrait = Picture::FromResource(VERBALUCE_PORTRAIT_PICTURE);
  return portrait;
}

const GlyphStrip& ButtonPictures() {
  static const GlyphStrip pictures = GlyphStrip::FromResource(VERBALUCE_WRONG_CD_BUTTONS, 16);
  return pictures;
}
