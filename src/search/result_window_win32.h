// The Win32 part that the views of both result windows share (result_window.h is their behaviour
// part): their controls made and shown as the rows of their tables and their looks say, list boxes
// with lines of a fixed height, their lines and selection as the behaviour sees them, and the
// error box owned by the window.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/window_layout.h"
#include "ui/window_layout_win32.h"
#include "base/window_table.h"

// A control of a result window of its row's kind, placed as its look says, in the face: a label
// (as large as its text when the look's size is 0 x 0, else of fixed size and wrapped), a read-only
// memo, a list or an owner-drawn button with a glyph.
HWND MakeResultControl(HWND window, ControlKind kind, const ControlLook& look, int id, HFONT font);
// Shows the look's text, lines or caption again; a fixed label's text in font, or where that is too
// large in a fitted font that `fitted` keeps.
void ShowResultControl(HWND control, ControlKind kind, const ControlLook& look, HFONT font, GdiFont& fitted);
// True when a control's notification (WM_COMMAND code) is what runs its row's action: a button's
// click, a list's double-click or, with on_select, its selection changing.
bool RunsAction(ControlKind kind, bool on_select, int code);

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
