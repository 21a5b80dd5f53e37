/*
 * Runs the topic search and keeps the state of its result window apart from any toolkit. A command
 * changes the stored looks, then LookChanged tells the attached view what to show again.
 * SearchThemes fills the window before show_modal runs, so the hits and the query wait in the
 * looks until a view reads them.
 */
#include "search/SuchThemen_Unicode.h"

#include <utility>

#include "base/autorun_resource.h"
#include "search/autorun_data.h"
#include "search/topic_search.h"

TfrmSuchThemen::TfrmSuchThemen(PrintProclamationFn print) : print_(std::move(print)), looks_(LooksOf(kControls)) {
  window_.width = kClientWidth;
  window_.height = kClientHeight;
  window_.font = PixelFont("Arial", 11);
}

void TfrmSuchThemen::LookChanged(TopicControl control) {
  // Without a view the change just stays in looks_; a view shows every look once before it
  // attaches.
  if (view_) view_->ShowLook(control);
}

void TfrmSuchThemen::FormCreate() {
  window_.caption = sSearchResult;
  if (view_) view_->ShowWindowLook();
  for (const ControlRow& row : kControls) {
    // A row without text is skipped, so the query sentence that SetSearchText put into txtNotify
    // earlier survives.
    if (row.text.empty()) continue;
    MutableLook(row.id).text = row.text;
    LookChanged(row.id);
  }
}

void TfrmSuchThemen::ShowHits(const std::vector<std::string>& keys) {
  HitTopics.clear();
  std::vector<std::u16string>& lines = MutableLook(TopicControl::BegriffBox).lines;
  for (const singleThema* topic : TopicsOfKeys(keys)) {
    // Topic and title are added in step, because cmdSyncExecute uses the selected row of
    // BegriffBox as an index into HitTopics.
    HitTopics.push_back(topic);
    lines.push_back(topic->Title);
  }
  LookChanged(TopicControl::BegriffBox);
}

void TfrmSuchThemen::SetSearchText(const std::u16string& text) {
  SearchText = text;
  MutableLook(TopicControl::txtNotify).text = FormatText(sTopicResultIntro, text);
  LookChanged(TopicControl::txtNotify);
}

void TfrmSuchThemen::cmdSyncExecute() {
  if (!view_) return;
  const std::optional<std::size_t> row = view_->SelectedLine(TopicControl::BegriffBox);
  if (!row || *row >= HitTopics.size()) return;
  const singleThema& topic = *HitTopics[*row];
  MutableLook(TopicControl::Subtitle).text = topic.Description;
  LookChanged(TopicControl::Subtitle);
  // Emptied and shown first, so that the previous topic's proclamations do not stay beside the new
  // description when none are returned below.
  MutableLook(TopicControl::X).lines.clear();
  LookChanged(TopicControl::X);
  const auto lines = TopicProclamationLines(topic);
  if (!lines) return;
  MutableLook(TopicControl::X).lines = *lines;
  LookChanged(TopicControl::X);
}

std::optional<std::u16string> TfrmSuchThemen::SelectedLine() const {
  if (!view_) return std::nullopt;
  const std::optional<std::size_t> row = view_->SelectedLine(TopicControl::X);
  const std::vector<std::u16string>& lines = Look(TopicControl::X).lines;
  if (!row || *row >= lines.size()) return std::nullopt;
  return lines[*row];
}

void TfrmSuchThemen::cmdOpenExecute() {
  // A line comes back only while a view is attached, so view_ is not null here.
  if (const auto line = SelectedLine()) OpenHitPage(*line, *view_);
}

void TfrmSuchThemen::cmdPrintExecute() {
  if (const auto line = SelectedLine()) PrintHit(*line, print_);
}

void TfrmSuchThemen::cmdCloseExecute() {
  if (view_) view_->Close();
}

void SearchThemes(const std::u16string& field_text, const PrintProclamationFn& print, const SearchNoticeFn& notice,
                  const ShowTopicWindowFn& show_modal) {
  const TopicSearchResult result = SearchTopicTable(field_text);
  if (EndsWithoutWindow(result.outcome, notice)) return;
  TfrmSuchThemen window(print);
  window.ShowHits(result.keys);
  window.SetSearchText(field_text);
  show_modal(window);
}
