/*
 * Measures the texts of a built window with Qt's font metrics and compares them with the room
 * their widgets give them. CutTexts and UnnamedControls walk all descendants of the window and
 * return one string per finding, so an empty vector is the good result. ExpectLargestFittingSize
 * reports through gtest expectations instead. Both label checks measure wrapped text through
 * WrappedBox.
 */
#include "ui/text_fit_helpers.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <climits>

#include "app/autorun_controls_qt.h"
#include "ui/design_faces_qt.h"
#include "ui/window_layout_qt.h"

namespace uitest {
namespace {

std::string Name(const QWidget& widget) { return widget.objectName().toStdString(); }

std::string Cut(const QWidget& widget, int needs, int has) {
  return Name(widget) + ": needs " + std::to_string(needs) + ", has " + std::to_string(has);
}

// The box a wrapped text takes at the label's width.
QRect WrappedBox(const QFont& font, const QString& text, int width) {
  // The height is left open (INT_MAX) so that the text's full wrapped height comes back. A single
  // word wider than the given width makes the box wider than asked, which is why callers compare
  // the width as well as the height.
  return QFontMetrics(font).boundingRect(QRect(0, 0, width, INT_MAX),
                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

}  // namespace

std::vector<std::string> CutTexts(const QWidget& window) {
  std::vector<std::string> cut;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    // Names that begin with "qt_" belong to parts that Qt builds inside its own widgets.
    if (label->text().isEmpty() || label->objectName().startsWith(QLatin1String("qt_"))) continue;
    const QRect room = label->contentsRect();
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
      const QRect needed = WrappedBox(label->font(), label->text(), room.width());
      // One label can give two entries, one for its width and one for its height.
      if (needed.width() > room.width()) cut.push_back(Cut(*label, needed.width(), room.width()));
      if (needed.height() > room.height()) cut.push_back(Cut(*label, needed.height(), room.height()));
    } else {
      const int needed = metrics.horizontalAdvance(label->text());
      if (needed > room.width()) cut.push_back(Cut(*label, needed, room.width()));
      if (metrics.height() > room.height()) cut.push_back(Cut(*label, metrics.height(), room.height()));
    }
  }
  for (const QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->text().isEmpty()) continue;
    // A caption may be broken into lines; each line must fit.
    const auto widest = [](const QFont& font, const QString& text) {
      int width = 0;
      for (const QString& line : text.split(u'\n')) width = std::max(width, QFontMetrics(font).horizontalAdvance(line));
      return width;
    };
    // A glyph button is measured with the font and text that Caption() returns, which need not
    // equal font() and text().
    if (const auto* glyph_button = qobject_cast<const TGlyphButton*>(button)) {
      const FittedCaption caption = glyph_button->Caption();
      const int needed = widest(caption.font, caption.text);
      const int room = glyph_button->CaptionRect().width();
      if (needed > room) cut.push_back(Cut(*button, needed, room));
    } else {
      const int needed = widest(button->font(), button->text());
      const int room = ButtonCaptionWidth(button);
      if (needed > room) cut.push_back(Cut(*button, needed, room));
    }
  }
  return cut;
}

std::vector<std::string> UnnamedControls(const QWidget& window) {
  std::vector<std::string> unnamed;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_"))) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface counts as unnamed; testing that first keeps the
    // null pointer from being used. A name of blanks alone counts as none.
    if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty()) unnamed.push_back(Name(*widget));
  }
  return unnamed;
}

void ExpectLargestFittingSize(const QLabel* label, int designed_pixels) {
  SCOPED_TRACE(Name(*label));
  const QFont font = label->font();
  const QSize room = label->contentsRect().size();
  const auto fits = [&](const QFont& face) {
    // A label on one line is judged by its width alone here, while CutTexts also checks the
    // height.
    if (!label->wordWrap()) return QFontMetrics(face).horizontalAdvance(label->text()) <= room.width();
    const QRect needed = WrappedBox(face, label->text(), room.width());
    return needed.width() <= room.width() && needed.height() <= room.height();
  };
  EXPECT_LE(font.pixelSize(), designed_pixels);
  EXPECT_TRUE(fits(font)) << "at " << font.pixelSize() << " pixels";
  // With a designed size of 16 and a face of 14, 14 must fit and 15 must not. At 16 there is no
  // larger size to try.
  if (font.pixelSize() < designed_pixels) {
    QFont larger = font;
    larger.setPixelSize(font.pixelSize() + 1);
    EXPECT_FALSE(fits(larger)) << "would fit at " << larger.pixelSize() << " pixels";
  }
}

bool DesignFacesInstalled() {
  return DesignFaceLoaded(QStringLiteral("MS Sans Serif")) && DesignFaceLoaded(QStringLiteral("Tahoma"));
}

}  // namespace uitest
