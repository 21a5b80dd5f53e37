// What the two result windows (TfrmSuchVolltext, TfrmSuchThemen) share, without a toolkit: what
// they borrow from the start window (printing by number, the notices), how a search's outcome
// ends a search command, and the open and print of a selected hit, with the read-error box when
// its page is missing. Their shared Qt part is result_window_qt.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "search/fulltext_search.h"

// Prints a proclamation by number (the start window's PrintProclamation); true when the print
// request is on its way to the shell. Search and verify reach the start window only through it.
using PrintProclamationFn = std::function<bool(const std::u16string& number)>;
// Shows a short notice to the user (ShowNotice).
using SearchNoticeFn = std::function<void(const std::u16string& text)>;

// What both result windows ask of their views.
class ResultWindowView {
 public:
  virtual ~ResultWindowView() = default;
  // Shows a system message box owned by the window, with the error icon and an OK button;
  // returns when it has been closed.
  virtual void ShowErrorBox(std::u16string_view caption, std::u16string_view text) = 0;
  // Closes the window: its modal show returns.
  virtual void Close() = 0;
};

// A search command after its search: true when the outcome ends the command without a window,
// after the notice of NoTerms or NothingFound (a DataError has been reported already, or has
// nothing to report); false for Hits.
bool EndsWithoutWindow(SearchOutcome outcome, const SearchNoticeFn& notice);

// Open of a selected line (its text as listed): builds the page path of the line's number; when
// no file exists there, shows the box sErrorCaption / sReadError owned by the window, which stays
// open; otherwise opens the page with OpenDocument.
void OpenHitPage(std::u16string_view line, ResultWindowView& window);

// Print of a selected line: passes the line's number to print, which reports a number it cannot
// find itself.
void PrintHit(std::u16string_view line, const PrintProclamationFn& print);
