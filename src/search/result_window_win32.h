// The Win32 part that the views of both result windows share (result_window.h is their behaviour
// part): list boxes with lines of a fixed height, their lines and selection as the behaviour sees
// them, and the error box owned by the window.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/window_layout.h"

// A list box as its look describes it: placed, its face, unsorted, lines of the look's height,
// its double-clicks and selections reported to the window.
HWND MakeList(HWND window, const ControlLook& look, int id, HFONT font);
// Replaces the list's lines by the look's; nothing is selected afterwards.
void ShowLines(HWND list, const ControlLook& look);
// The row of the list's selected line; none when no line is selected.
std::optional<std::size_t> SelectedRow(HWND list);

// The system message box owned by window: error icon, caption, text and OK; returns when it has
// been closed.
void ShowOwnedErrorBox(HWND window, std::u16string_view caption, std::u16string_view text);
