// The start window: the cover picture, the column of document buttons, the search and number
// fields, the booklet menu, and the polling of the disc verification's result.
#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

#include <string>

#include "app/proclamations.h"

class QAction;
class QCloseEvent;
class QFrame;
class QLabel;
class QMenu;
class QTimer;
class TGlyphButton;
class TUnicodeEdit;
class TUrlLabel;

class TfrmMain : public QWidget {
  Q_OBJECT
 public:
  // Builds the window and runs FormCreate. An error of FormCreate (the archive cannot be opened)
  // is shown in the application's error box; the window is still made.
  TfrmMain();
  ~TfrmMain() override;

  static constexpr int kClientWidth = 579;
  static constexpr int kClientHeight = 433;

  // Controls, all on Panel1.
  QFrame* Panel1;
  QLabel* Image1;
  QLabel* TntLabel1;
  QLabel* TntLabel2;
  TGlyphButton* btnInstallAcrobat;
  TGlyphButton* btnInstallSoftware;
  TGlyphButton* btnContent;
  TGlyphButton* btnOrderForm;
  TGlyphButton* TntBitBtn6;
  TGlyphButton* TntBitBtn5;
  TGlyphButton* btnThemeBooklets;
  QLabel* Label5;
  TUnicodeEdit* SucheThemen;
  TGlyphButton* TntBitBtn1;
  QLabel* Label6;
  TUnicodeEdit* SucheVolltext;
  TGlyphButton* TntBitBtn2;
  QLabel* Label3;
  TUnicodeEdit* SucheKundgabe;
  TGlyphButton* TntBitBtn3;
  TGlyphButton* TntBitBtn4;
  TGlyphButton* btnClose;
  TUrlLabel* OvcURL1;

  // Non-visual parts.
  QList<QIcon> ImageList;  // the twelve 16 x 16 glyphs of the actions
  ProclamationArchive Unzip;
  QTimer* Timer1;
  QMenu* ThemeBookletPopup;
  QMenu* mnuBoekjes1;
  QMenu* mnuBoekjes2;
  QMenu* mnuBoekjes3;
  QMenu* mnuBoekjes4;
  QMenu* mnuBoekjes5;
  QMenu* mnuBoekjes6;

  // MainActionList, in the order of the window description.
  QAction* cmdInstallAcrobat;
  QAction* cmdInstallSoftware;
  QAction* cmdContent;
  QAction* cmdIntroduction;
  QAction* cmdOrderForm;
  QAction* cmdThemeBookletsMenu;
  QAction* cmdAllProclamations;
  QAction* cmdThemesOverview;
  QAction* cmdClose;
  QAction* cmdSearchThemes;
  QAction* cmdSearchFulltext;
  QAction* cmdSearchRevelation;
  QAction* cmdPrintRevelation;
  QList<QAction*> MainActionList;

  // Own state.
  bool BookletMenuBuilt = false;
  bool SearchFieldSelected = false;
  bool SelectOnNextClick = false;

  // Event handlers.
  void FormCreate();
  void FormActivate();
  void FormClose();
  void Timer1Timer();
  void OnSuchfeldEnter(TUnicodeEdit* field);
  void OnSuchfeldExit(TUnicodeEdit* field);
  void OnSuchfeldClick(TUnicodeEdit* field);
  void SucheKundgabeKeyPress(TUnicodeEdit* field, char16_t key);
  void SucheVolltextKeyPress(TUnicodeEdit* field, char16_t key);
  void SucheThemenKeyPress(TUnicodeEdit* field, char16_t key);

  // Commands.
  void cmdInstallAcrobatExecute();
  void InstallCDClick();
  void cmdContentExecute();
  void cmdIntroductionExecute();
  void cmdOrderFormExecute();
  void cmdThemeBookletsMenuExecute();
  void cmdAllProclamationsExecute();
  void cmdThemesOverviewExecute();
  void cmdCloseExecute();
  void cmdSearchThemesExecute();
  void cmdSearchFulltextExecute();
  void cmdSearchRevelationExecute();
  void cmdPrintRevelationExecute();
  void OvcURL1Click();
  void BookletMenuItemClick(QAction* entry);

  // Prints a proclamation from the window's archive (also for the search windows); true when the
  // print request was handed to the shell.
  bool PrintProclamation(const std::u16string& number);

 signals:
  // The window has been closed (after FormClose); the program ends on it.
  void Closed();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateControls();
  void CreateMenu();
  QAction* NewAction(const QString& caption, int glyph, void (TfrmMain::*command)());
};
