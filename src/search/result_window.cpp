/*
 * Turns a search outcome or a selected hit line into a notice, an opened page, an error box or a
 * print request, through callbacks and a view interface.
 */
#include "search/result_window.h"

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/codepage.h"

bool EndsWithoutWindow(SearchOutcome outcome, const SearchNoticeFn& notice) {
  if (outcome == SearchOutcome::Hits) return false;
  const std::u16string_view text = SearchOutcomeNotice(outcome);
  if (!text.empty()) notice(std::u16string(text));
  return true;
}

void OpenHitPage(std::u16string_view line, ResultWindowView& window) {
  const std::string page = ProclamationPagePath(NarrowToWide(HitLineNumber(line)));
  if (!FileExists(page)) {
    window.ShowErrorBox(sErrorCaption, sReadError);
    return;
  }
  OpenDocument(page);
}

void PrintHit(std::u16string_view line, const PrintProclamationFn& print) {
  // Calling an empty std::function would throw, so without a callback nothing happens.
  if (print) print(NarrowToWide(HitLineNumber(line)));
}
