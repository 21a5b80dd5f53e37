/*
 * Runs a full-text query and keeps the state of its result window without any toolkit. A change
 * goes into the stored looks first and is then announced to the view, if one is attached.
 * SearchFulltext stores query and hits before any view exists, so they wait in the looks until a
 * view draws them. The open and print commands ask the view for a row and read the line from the
 * look.
 */
#include "search/SuchVolltext_Unicode.h"

#include <utility>

#include "base/autorun_resource.h"
#include "search/autorun_data.h"

TfrmSuchVolltext::TfrmSuchVolltext(PrintProclamationFn print) : print_(std::move(print)), looks_(LooksOf(kControls)) {
  window_.width = kClientWidth;
  window_.height = kClientHeight;
  window_.font = PixelFont("Times New Roman", 12);
}

void TfrmSuchVolltext::LookChanged(FulltextControl control) {
  if (view_) view_->ShowLook(control);
}

void TfrmSuchVolltext::FormCreate() {
  window_.caption = sSearchResult;
  if (view_) view_->ShowWindowLook();
  for (const ControlRow& row : kControls) {
    // txtNotify and BegriffBox have no text in the table; skipping them keeps the explanation that
    // SetSearchText has already stored.
    if (row.text.empty()) continue;
    MutableLook(row.id).text = row.text;
    LookChanged(row.id);
  }
}

void TfrmSuchVolltext::SetSearchText(const std::u16string& text) {
  SearchText = text;
  MutableLook(FulltextControl::txtNotify).text = FormatText(sFulltextResultIntro, text);
  LookChanged(FulltextControl::txtNotify);
}

void TfrmSuchVolltext::ShowHits(const std::vector<std::u16string>& hits) {
  std::vector<std::u16string>& lines = MutableLook(FulltextControl::BegriffBox).lines;
  for (std::u16string& line : FulltextHitLines(hits)) lines.push_back(std::move(line));
  LookChanged(FulltextControl::BegriffBox);
}

std::optional<std::u16string> TfrmSuchVolltext::SelectedLine() const {
  if (!view_) return std::nullopt;
  const std::optional<std::size_t> row = view_->SelectedLine();
  const std::vector<std::u16string>& lines = Look(FulltextControl::BegriffBox).lines;
  // The row comes from the view, so it is checked against the stored lines: with 3 lines, row 3
  // gives none.
  if (!row || *row >= lines.size()) return std::nullopt;
  return lines[*row];
}

void TfrmSuchVolltext::cmdOpenRevelationExecute() {
  // SelectedLine gives a line only when a view is attached, so view_ is not null here.
  if (const auto line = SelectedLine()) OpenHitPage(*line, *view_);
}

void TfrmSuchVolltext::cmdPrintRevelationExecute() {
  if (const auto line = SelectedLine()) PrintHit(*line, print_);
}

void TfrmSuchVolltext::cmdCloseExecute() {
  if (view_) view_->Close();
}

void SearchFulltext(const std::u16string& field_text, const PrintProclamationFn& print,
                    const SearchNoticeFn& notice, const ShowFulltextWindowFn& show_modal) {
  const FulltextSearchResult result = RunFulltextSearch(field_text);
  if (EndsWithoutWindow(result.outcome, notice)) return;
  TfrmSuchVolltext window(print);
  window.SetSearchText(field_text);
  // The count runs on and FreeSearchData does not reset it, so only a difference matters: 2 before
  // and 3 after means that making this list failed.
  const std::uint64_t failures = SearchDataReadFailures();
  window.ShowHits(result.hits);
  // A title index that could not be read while the list was made (read whole when its side
  // index no longer matched it) has been reported, and the program ends: no window.
  if (SearchDataReadFailures() != failures) return;
  show_modal(window);
}
