// The Qt part that the views of both result windows share (result_window.h is their behaviour
// part): the item delegate that fixes a list's line height, the buttons that run an action and
// show a glyph of the start window's image list, the list lines and selection as the
// behaviour sees them, and the error box owned by the window.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/window_layout.h"

class QAction;
class QListWidget;
class QPushButton;
class QWidget;

// Gives every line of the list the same height in pixels.
void SetItemHeight(QListWidget* list, int pixels);

// A list box as its look describes it: placed, its face, unsorted, lines of the look's height.
void PlaceList(QListWidget* list, const ControlLook& look);
// Replaces the list's lines by the look's, without reporting a selection meanwhile.
void ShowLines(QListWidget* list, const ControlLook& look);
// The row of the list's current line when it is selected; none otherwise.
std::optional<std::size_t> CurrentSelectedRow(const QListWidget* list);

// A new action of the window, named, that runs command when triggered.
QAction* MakeAction(QWidget* window, const char* name, std::function<void()> command);

// A button of a result window that runs action and shows the look's glyph of the start
// window's image list; not a default button.
QPushButton* MakeActionButton(QWidget* window, QAction* action, const ControlLook& look);

// The system message box owned by window: error icon, caption, text and OK; returns when it has
// been closed.
void ShowOwnedErrorBox(QWidget* window, std::u16string_view caption, std::u16string_view text);
