// A window's controls as one table: a row for each control, in the order of the window's control
// enum (enum_table.h), with what the window description says of it: its name, kind, place and
// size, text, face, glyph, place in the tab order and the action or handler it runs. The window's
// behaviour unit builds its looks (window_layout.h) from the table and runs its commands through
// it; both of its views make their controls from it. The checks below are made at compile time
// beside each table, so that a control without its row, a row out of place, a gap in the tab
// order, two controls of one name or a button that runs nothing do not build.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/enum_table.h"
#include "base/window_layout.h"

// What kind of control a row describes; each view makes its toolkit's control of the kind.
enum class ControlKind {
  Panel,    // a panel the other controls lie on
  Picture,  // the window's picture
  Label,    // a text; as large as its text when its size is 0 x 0, else of fixed size
  Link,     // a hyperlink label
  Button,   // a push button, with a glyph when the row gives one
  Edit,     // a single-line edit field
  Memo,     // a read-only multi-line edit field
  List,     // a list box
  Meter,    // a progress meter
};

// The action enum of a window without actions.
enum class NoAction { kCount };

// A control's own click handler. Whether it has one is a flag beside it, so that the checks of a
// table stay constant expressions in builds that instrument comparisons of member pointers.
template <typename Form>
struct ClickHandler {
  using Handler = void (Form::*)();

  constexpr ClickHandler() = default;
  constexpr ClickHandler(Handler run) : run(run), bound(true) {}  // rows name a handler or leave it out
  explicit constexpr operator bool() const { return bound; }

  Handler run = nullptr;
  bool bound = false;
};

// One control of a window of class Form. Fields a kind does not have keep their defaults.
template <typename Control, typename Form, typename Action = NoAction>
struct ControlRow {
  Control id;
  std::string_view name;  // the window description's name, also the views' name of the control
  ControlKind kind;
  Rect bounds;
  // What it shows: the design's own text, or the program text (autorun_resource.h) that the
  // window's creation puts there. A button that presents an action shows the action's caption.
  std::u16string_view text{};
  FontSpec font{};  // family empty: the window's face
  int glyph = -1;         // a button's picture; -1: none
  int glyph_margin = -1;  // pixels from a button's left edge to its glyph; -1: glyph and caption centred
  int tab = -1;           // its place in the window's tab order, from 0; -1: not in it
  // A button: the action it presents (its caption, glyph, enabled state and click). An edit field:
  // the action that Enter runs. A list: the action that a double-click (on_select: a selection)
  // runs.
  std::optional<Action> action{};
  ClickHandler<Form> click{};  // a button or hyperlink label without an action: what its click runs
  bool visible = true;
  bool enabled = true;
  bool wrap = false;       // a label of fixed size: its words wrap at its width
  bool centred = false;    // a label: its text centred on one line
  bool on_select = false;  // a list: its action runs when the user selects a line
  int line_height = 0;     // a list's fixed line height; 0: as its face makes it
  // What a screen reader calls it where its text does not say it; or the label that names it.
  std::u16string_view accessible_name{};
  std::optional<Control> named_by{};
};

// One action of a window's action list: its command and, where buttons take them from it, its
// caption and glyph.
template <typename Action, typename Form>
struct ActionRow {
  Action id;
  std::string_view name;
  void (Form::*command)();
  std::u16string_view caption{};
  int glyph = -1;
};

// ---- Checks, for static_assert beside each table.

template <typename Row, std::size_t N>
constexpr bool NamesAreUnique(const Row (&rows)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (rows[i].name == rows[j].name) return false;
  return true;
}

template <typename Row, std::size_t N>
constexpr std::size_t CountOfKind(const Row (&rows)[N], ControlKind kind) {
  std::size_t count = 0;
  for (const Row& row : rows)
    if (row.kind == kind) ++count;
  return count;
}

template <typename Row, std::size_t N>
constexpr std::size_t TabStopCount(const Row (&rows)[N]) {
  std::size_t count = 0;
  for (const Row& row : rows)
    if (row.tab >= 0) ++count;
  return count;
}

// The tab positions are 0 to TabStopCount - 1, each once.
template <typename Row, std::size_t N>
constexpr bool TabOrderIsComplete(const Row (&rows)[N]) {
  const std::size_t stops = TabStopCount(rows);
  for (std::size_t position = 0; position < stops; ++position) {
    std::size_t holders = 0;
    for (const Row& row : rows)
      if (row.tab == static_cast<int>(position)) ++holders;
    if (holders != 1) return false;
  }
  return true;
}

// Every button and hyperlink label runs an action or a handler of its own when clicked.
template <typename Row, std::size_t N>
constexpr bool ClicksAreBound(const Row (&rows)[N]) {
  for (const Row& row : rows)
    if ((row.kind == ControlKind::Button || row.kind == ControlKind::Link) && !row.action && !row.click) return false;
  return true;
}

// ---- Reading a table.

// The controls in tab order (Stops: TabStopCount of the rows).
template <std::size_t Stops, typename Row, std::size_t N>
constexpr auto TabOrderOf(const Row (&rows)[N]) {
  std::array<decltype(Row::id), Stops> order{};
  for (const Row& row : rows)
    if (row.tab >= 0) order[static_cast<std::size_t>(row.tab)] = row.id;
  return order;
}

// Runs the handler of a control's row, when it has one.
template <typename Form, typename Row, std::size_t N>
void RunClick(Form& form, const Row (&rows)[N], decltype(Row::id) control) {
  if (const auto& click = rows[IndexOf(control)].click) (form.*click.run)();
}

// The looks of the controls as the rows describe them, without their texts (the window puts those
// in when its description says).
template <typename Row, std::size_t N>
std::array<ControlLook, N> LooksOf(const Row (&rows)[N]) {
  std::array<ControlLook, N> looks;
  for (std::size_t i = 0; i < N; ++i) {
    const Row& row = rows[i];
    ControlLook& look = looks[i];
    look.name = row.name;
    look.bounds = row.bounds;
    look.font = row.font;
    look.visible = row.visible;
    look.enabled = row.enabled;
    look.glyph = row.glyph;
    look.glyph_margin = row.glyph_margin;
    look.line_height = row.line_height;
    look.accessible_name = row.named_by ? rows[IndexOf(*row.named_by)].text : row.accessible_name;
  }
  return looks;
}
