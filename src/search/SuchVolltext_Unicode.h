// The full-text search command and its result window TfrmSuchVolltext.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QRect;

// Prints a proclamation by number (the start window's PrintProclamation).
using PrintProclamationFn = std::function<bool(const std::u16string& number)>;
// Shows a short notice to the user (ShowNotice).
using SearchNoticeFn = std::function<void(const std::u16string& text)>;

// The start window's cmdSearchFulltextExecute: searches the field's text (as typed) and shows
// the result window, owned by owner, modally; a search without usable term or without hit shows
// its notice instead.
void SearchFulltext(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print);
// The same with the notice function given.
void SearchFulltext(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print,
                    const SearchNoticeFn& notice);

// The full-text result window: one line per hit; a hit's page is opened (double-click or
// "Annunci") or the proclamation printed ("Stampare").
class TfrmSuchVolltext : public QDialog {
  Q_OBJECT

 public:
  TfrmSuchVolltext(QWidget* owner, PrintProclamationFn print);

  // Keeps the query as typed and shows it in the explanation.
  void SetSearchText(const std::u16string& text);
  // Fills the hit list from the result set (ascending numbers).
  void ShowHits(const std::vector<std::u16string>& hits);

  const std::u16string& SearchText() const { return SearchText_; }

  void cmdOpenRevelationExecute();
  void cmdPrintRevelationExecute();
  void cmdCloseExecute();

 private:
  void FormCreate();
  // The number of the selected line, or empty when no line is selected.
  std::string SelectedNumber() const;

  PrintProclamationFn print_;
  std::u16string SearchText_;

  QLabel* txtTitle;
  QLabel* txtNotify;
  QListWidget* BegriffBox;
  QPushButton* btnDisplay;
  QPushButton* btnPrint;
  QPushButton* btnClose;
  QAction* cmdOpenRevelation;
  QAction* cmdPrintRevelation;
  QAction* cmdClose;
};

// Shared by both result windows: opens the page of a hit, or shows the read-error box owned by
// window when the page is missing.
void OpenHitPage(QWidget* window, const std::string& number);
// Gives every line of the list the same height in pixels.
void SetItemHeight(QListWidget* list, int pixels);
// A button of a result window that runs action and shows glyph image of the start window's
// image list.
QPushButton* MakeActionButton(QWidget* window, const char* name, QAction* action, int image,
                              const QRect& geometry);
