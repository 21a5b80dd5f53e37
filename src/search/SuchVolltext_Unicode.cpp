/*
 * Runs a full-text search and holds the state of its result window, independent of any toolkit.
 * SearchFulltext fills the form with the query and the hits before a view exists; the view draws
 * that state when it attaches and then calls FormCreate for the captions. From then on each change
 * goes into looks_ first and is announced through LookChanged. The open and print commands ask the
 * view for a row and look up its line here.
 */
#include "search/SuchVolltext_Unicode.h"

#include <utility>

#include "base/autorun_resource.h"

TfrmSuchVolltext::TfrmSuchVolltext(PrintProclamationFn print) : print_(std::move(print)) {
  window_.width = kClientWidth;
  window_.height = kClientHeight;
  window_.font = PixelFont("Times New Roman", 12);
  using C = FulltextControl;
  // Width and height are 0 because the view sizes this label to its text.
  MutableLook(C::txtTitle) = {.name = "txtTitle", .bounds = {16, 8, 0, 0}, .font = PixelFont("Arial", 21)};
  MutableLook(C::txtNotify) = {.name = "txtNotify", .bounds = {8, 40, 321, 81}};
  MutableLook(C::BegriffBox) = {.name = "BegriffBox", .bounds = {8, 128, 321, 281},
                                .font = PixelFont("Times New Roman", 11), .line_height = 14,
                                .accessible_name = std::u16string(sSearchResult)};
  MutableLook(C::btnDisplay) = {.name = "btnDisplay", .bounds = {8, 416, 97, 25}, .glyph = 10};
  MutableLook(C::btnPrint) = {.name = "btnPrint", .bounds = {120, 416, 97, 25}, .glyph = 6};
  // The row of buttons ends at 232 + 99 = 331, which leaves 8 of the client width of 339, the same
  // as the left margin.
  MutableLook(C::btnClose) = {.name = "btnClose", .bounds = {232, 416, 99, 25}, .glyph = 8};
}

// Without a view the change just stays in looks_, to be drawn when one attaches.
void TfrmSuchVolltext::LookChanged(FulltextControl control) {
  if (view_) view_->ShowLook(control);
}

void TfrmSuchVolltext::FormCreate() {
  using C = FulltextControl;
  window_.caption = sSearchResult;
  if (view_) view_->ShowWindowLook();
  MutableLook(C::txtTitle).text = sFulltextSearchTitle;
  MutableLook(C::btnDisplay).text = sAnnouncements;
  MutableLook(C::btnPrint).text = sPrint;
  MutableLook(C::btnClose).text = sWindow;
  for (C control : {C::txtTitle, C::btnDisplay, C::btnPrint, C::btnClose}) LookChanged(control);
}

void TfrmSuchVolltext::SetSearchText(const std::u16string& text) {
  SearchText = text;
  MutableLook(FulltextControl::txtNotify).text = FormatText(sFulltextResultIntro, text);
  LookChanged(FulltextControl::txtNotify);
}

void TfrmSuchVolltext::ShowHits(const std::vector<std::u16string>& hits) {
  std::vector<std::u16string>& lines = MutableLook(FulltextControl::BegriffBox).lines;
  // Lines are added to those already there, so a form is meant to be filled once, as
  // SearchFulltext does.
  for (std::u16string& line : FulltextHitLines(hits)) lines.push_back(std::move(line));
  LookChanged(FulltextControl::BegriffBox);
}

std::optional<std::u16string> TfrmSuchVolltext::SelectedLine() const {
  if (!view_) return std::nullopt;
  const std::optional<std::size_t> row = view_->SelectedLine();
  const std::vector<std::u16string>& lines = Look(FulltextControl::BegriffBox).lines;
  // The view's row is checked against the form's own lines: with 3 lines, row 3 gives none. The
  // line is returned as a copy.
  if (!row || *row >= lines.size()) return std::nullopt;
  return lines[*row];
}

void TfrmSuchVolltext::cmdOpenRevelationExecute() {
  // A line is found only when a view is attached, so view_ can be dereferenced here.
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
  // Leaves before a form is made when the outcome calls for no window.
  if (EndsWithoutWindow(result.outcome, notice)) return;
  TfrmSuchVolltext window(print);
  window.SetSearchText(field_text);
  window.ShowHits(result.hits);
  // The form is a local that the view borrows, so show_modal must not return while the view still
  // exists.
  show_modal(window);
}
