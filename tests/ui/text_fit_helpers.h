// Checks of what a window shows as a reader sees it: texts measured with the face each control
// draws them in, against the room the control gives them, and the names screen readers read.
#pragma once

#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace uitest {

// Every text of the window's controls that its control cuts, each as "NAME: needs N, has M"
// (widths in pixels; for a wrapped label, heights): labels against their contents, a push
// button's caption against the room its icon leaves, a glyph button's against the room beside
// its glyph. Pictures, edit fields and lists are not measured.
std::vector<std::string> CutTexts(const QWidget& window);

// The window's named controls whose accessible interface gives no name.
std::vector<std::string> UnnamedControls(const QWidget& window);

// The label's face is the largest size up to designed_pixels at which its whole text fits: it
// fits, and one pixel more would not (or it is the designed size).
void ExpectLargestFittingSize(const QLabel* label, int designed_pixels);

// True when the faces the windows were laid out for are installed and loaded.
bool DesignFacesInstalled();

}  // namespace uitest
