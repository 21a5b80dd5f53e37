// The Qt view of the start window (TfrmMain, autorun_main.h): a borderless fixed widget that
// places Panel1's controls, the action list and the booklet popup from the behaviour's
// description, shows what the behaviour says, and forwards focus, clicks, typed keys, the
// timer, activation and closing to its handlers.
#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

#include <array>

#include "app/autorun_main.h"

class QAction;
class QCloseEvent;
class QFrame;
class QLabel;
class QMenu;
class QTimer;
class TGlyphButton;
class TUnicodeEdit;
class TUrlLabel;

class MainWindowQt : public QWidget, private MainWindowView {
  Q_OBJECT
 public:
  // Builds the window for form (borrowed; it must outlive the view), attaches itself and runs
  // the form's FormCreate. An error of FormCreate (the archive cannot be opened) is shown in the
  // application's error box as soon as the message loop runs; the window is still made.
  explicit MainWindowQt(TfrmMain& form);
  ~MainWindowQt() override;

  TfrmMain& Form() const { return form_; }

  // Controls, all on Panel1, made from TfrmMain::kControls; the members name those of the
  // window description.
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
  QTimer* Timer1;
  QMenu* ThemeBookletPopup;
  QMenu* mnuBoekjes1;
  QMenu* mnuBoekjes2;
  QMenu* mnuBoekjes3;
  QMenu* mnuBoekjes4;
  QMenu* mnuBoekjes5;
  QMenu* mnuBoekjes6;

  // MainActionList, in the order of the window description (TfrmMain::kActions).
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

 signals:
  // The window has been closed (after FormClose); the program ends on it.
  void Closed();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // MainWindowView.
  void ShowLook(MainControl control) override;
  std::u16string FieldText(MainControl field) const override;
  void SelectAll(MainControl field) override;
  void TriggerAction(MainAction action) override;
  void StopTimer1() override;
  void AddBookletMenuEntry(int submenu, const std::u16string& caption, int tag) override;
  ScreenPoint WindowOrigin() const override;
  void PopupBookletMenu(ScreenPoint at) override;
  void Close() override;
  void ShowModal(TfrmSuchVolltext& window) override;
  void ShowModal(TfrmSuchThemen& window) override;

  void CreateActions();
  void CreateControls();
  QWidget* MakeControl(const TfrmMain::ControlRow& row);
  void CreateMenu();
  void ShowCover();
  QWidget* Control(MainControl control) const;
  template <typename Widget>
  Widget* Named(MainControl control) const;

  TfrmMain& form_;
  std::array<QWidget*, kMainControlCount> controls_{};
  QList<TUnicodeEdit*> fields_;
  std::array<QMenu*, BookletSubmenuCount> submenus_{};
};
