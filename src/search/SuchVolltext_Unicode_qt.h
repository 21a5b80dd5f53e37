// The Qt view of the full-text result window (TfrmSuchVolltext, SuchVolltext_Unicode.h), and
// the full-text search command with its window shown by Qt.
#pragma once

#include <QDialog>

#include <array>

#include "search/SuchVolltext_Unicode.h"

class QAction;
class QLabel;
class QListWidget;
class QPushButton;

class FulltextWindowQt : public QDialog, private FulltextWindowView {
  Q_OBJECT
 public:
  // The window of form (borrowed; it must outlive the view), owned by owner: attaches itself and
  // runs the form's FormCreate.
  FulltextWindowQt(QWidget* owner, TfrmSuchVolltext& form);
  ~FulltextWindowQt() override;

  TfrmSuchVolltext& Form() const { return form_; }

  // The controls and actions, named as the window description names them.
  QLabel* txtTitle;
  QLabel* txtNotify;
  QListWidget* BegriffBox;
  QPushButton* btnDisplay;
  QPushButton* btnPrint;
  QPushButton* btnClose;
  QAction* cmdOpenRevelation;
  QAction* cmdPrintRevelation;
  QAction* cmdClose;

 private:
  void ShowWindowLook() override;
  void ShowLook(FulltextControl control) override;
  std::optional<std::size_t> SelectedLine() const override;
  void ShowErrorBox(std::u16string_view caption, std::u16string_view text) override;
  void Close() override;

  template <typename Widget>
  Widget* Named(FulltextControl control) const;

  TfrmSuchVolltext& form_;
  std::array<QWidget*, kFulltextControlCount> controls_{};  // made from TfrmSuchVolltext::kControls
  std::array<QAction*, kCountOf<FulltextAction>> actions_{};
};

// Shows the window of form modally, owned by owner, and destroys it when it has been closed.
void ShowFulltextWindow(QWidget* owner, TfrmSuchVolltext& form);

// The full-text search command (SearchFulltext) with its result window shown by Qt, owned by
// owner.
void SearchFulltext(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print,
                    const SearchNoticeFn& notice);
