// The topic search command and its result window TfrmSuchThemen.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "search/SuchVolltext_Unicode.h"

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class singleThema;

// The start window's cmdSearchThemesExecute: searches the topic titles for the field's text (as
// typed) and shows the result window, owned by owner, modally; a search without usable term or
// without hit shows its notice instead. Throws the topic table's Error (naming the file and the
// reason) when the table's file cannot be read; the window layer's error box reports it.
void SearchThemes(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print);
// The same with the notice function given.
void SearchThemes(QWidget* owner, const std::u16string& field_text, const PrintProclamationFn& print,
                  const SearchNoticeFn& notice);

// The topic result window: the hit topics' titles; selecting one shows its description and its
// proclamations, which are opened (double-click or "Annunci") or printed ("Stampare").
class TfrmSuchThemen : public QDialog {
  Q_OBJECT

 public:
  TfrmSuchThemen(QWidget* owner, PrintProclamationFn print);

  // Fills the hit list from the result set (topic Keys in order).
  void ShowHits(const std::vector<std::string>& keys);
  // Keeps the query as typed and shows it in the explanation.
  void SetSearchText(const std::u16string& text);

  const std::u16string& SearchText() const { return SearchText_; }
  // The hit topics in the order of the hit list; the records belong to the topic table.
  const std::vector<const singleThema*>& HitTopics() const { return HitTopics_; }

  void cmdSyncExecute();
  void cmdOpenExecute();
  void cmdPrintExecute();
  void cmdCloseExecute();

 private:
  void FormCreate();
  // The number of the selected line of X, or empty when no line is selected.
  std::string SelectedNumber() const;
  bool HasSelectedNumber() const;

  PrintProclamationFn print_;
  std::vector<const singleThema*> HitTopics_;
  std::u16string SearchText_;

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
};
