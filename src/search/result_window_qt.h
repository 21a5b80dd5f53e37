// The Qt part that the views of both result windows share (result_window.h is their behaviour
// part): their controls made and shown as the rows of their tables and their looks say, the item
// delegate that fixes a list's line height, the buttons that run an action and show a glyph of
// the start window's image list, the list lines and selection as the behaviour sees them, and
// the error box owned by the window.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/window_layout.h"
#include "ui/window_layout_qt.h"
#include "base/window_table.h"

class QAction;
class QListWidget;
class QPushButton;
class QWidget;

// A control of a result window of its row's kind, on window, placed as its look says: a label
// (of fixed size and wrapped with wrap, else as large as its text), a read-only memo, a list, or a
// button. action is the row's action (none: nullptr): a button runs it, a list on a double-click
// and on Enter with a line selected, or with on_select whenever the user selects a line.
QWidget* MakeResultControl(QWidget* window, ControlKind kind, const ControlLook& look, bool wrap, QAction* action,
                           bool on_select);
// Shows the look's text, lines or caption (through the button's action) again.
void ShowResultControl(QWidget* control, ControlKind kind, const ControlLook& look, QAction* action);

// A result window's actions and controls made from its form's tables (indexed by their enums),
// in the form's tab order; the actions run the form's commands.
template <typename Form, std::size_t Controls, std::size_t Actions>
void MakeResultControls(QWidget* window, Form& form, std::array<QWidget*, Controls>& controls,
                        std::array<QAction*, Actions>& actions) {
  for (const auto& row : Form::kActions)
    actions[IndexOf(row.id)] = MakeAction(window, row.name, [&form, id = row.id] { form.Execute(id); });
  for (const auto& row : Form::kControls)
    controls[IndexOf(row.id)] = MakeResultControl(window, row.kind, form.Look(row.id), row.wrap,
                                                  row.action ? actions[IndexOf(*row.action)] : nullptr, row.on_select);
  SetTabOrder(controls, Form::kTabOrder);
}

// ShowResultControl for a control of the form's table.
template <typename Form, typename Control, std::size_t Controls, std::size_t Actions>
void ShowResultLook(const Form& form, const std::array<QWidget*, Controls>& controls,
                    const std::array<QAction*, Actions>& actions, Control control) {
  const auto& row = Form::kControls[IndexOf(control)];
  ShowResultControl(controls[IndexOf(control)], row.kind, form.Look(control),
                    row.action ? actions[IndexOf(*row.action)] : nullptr);
}

// Gives every line of the list the same height in pixels.
void SetItemHeight(QListWidget* list, int pixels);

// A list box as its look describes it: placed, its face, unsorted, lines of the look's height.
void PlaceList(QListWidget* list, const ControlLook& look);
// Replaces the list's lines by the look's, without reporting a selection meanwhile.
void ShowLines(QListWidget* list, const ControlLook& look);
// The row of the list's current line when it is selected; none otherwise.
std::optional<std::size_t> CurrentSelectedRow(const QListWidget* list);

// A new action of the window, named, that runs command when triggered.
QAction* MakeAction(QWidget* window, std::string_view name, std::function<void()> command);

// A button of a result window that runs action and shows the look's glyph of the start
// window's image list; not a default button.
QPushButton* MakeActionButton(QWidget* window, QAction* action, const ControlLook& look);

// The system message box owned by window: error icon, caption, text and OK; returns when it has
// been closed.
void ShowOwnedErrorBox(QWidget* window, std::u16string_view caption, std::u16string_view text);
