// The Qt view of the topic result window (TfrmSuchThemen, SuchThemen_Unicode.h), and the topic
// search command with its window shown by Qt.
#pragma once

#include <QDialog>

#include <array>

#include "search/SuchThemen_Unicode.h"

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TopicWindowQt : public QDialog, private TopicWindowView {
  Q_OBJECT
 public:
  // The window of form (borrowed; it must outlive the view), owned by owner: attaches itself and
  // runs the form's FormCreate.
  TopicWindowQt(QWidget* owner, TfrmSuchThemen& form);
  ~TopicWindowQt() override;

  TfrmSuchThemen& Form() const { return form_; }

  // The controls and actions, named as the window description names them.
  QLabel* txtTitle;
  QLabel* txtNotify;
  QLabel* txtDef1;
  QPlainTextEdit* Subtitle;
  QLabel* txtDef2;
  QListWidget* BegriffBox;
  QListWidget* X;
  QPushButton* btnClose;
  QPushButton* btnDisplay;
  QPushButton* btnPrint;
  QAction* cmdClose;
  QAction* cmdOpen;
  QAction* cmdPrint;
  QAction* cmdSync;

 private:
  void ShowWindowLook() override;
  void ShowLook(TopicControl control) override;
  std::optional<std::size_t> SelectedLine(TopicControl list) const override;
  void ShowErrorBox(std::u16string_view caption, std::u16string_view text) override;
  void Close() override;

  template <typename Widget>
  Widget* Named(TopicControl control) const;

  TfrmSuchThemen& form_;
  std::array<QWidget*, kTopicControlCount> controls_{};  // made from TfrmSuchThemen::kControls
  std::array<QAction*, kCountOf<TopicAction>> actions_{};
};

// Shows the window of form modally, owned by owner, and destroys it when it has been closed.
void ShowTopicWindow(QWidget* owner, TfrmSuchThemen& form);

// The topic search command (SearchThemes) with its result window shown by Qt, owned by owner.
void SearchThemes(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print,
                  const SearchNoticeFn& notice);
