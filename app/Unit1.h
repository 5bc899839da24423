// The main window: the pattern editor with its tool bar, menu, links and
// marquee, and the preview pane beside it.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Controls.h"
#include "PatternAdvice.h"
#include "PatternDocument.h"
#include "PatternExport.h"
#include "PatternGeometry.h"
#include "PatternLayout.h"
#include "PatternJob.h"
#include "PatternNames.h"
#include "PatternPages.h"
#include "Printers.h"
#include "PvPreview.h"
#include "PvRtfPreview.h"
#include "RichEdit.h"

// Opens a web address through the desktop.
struct TUrlStarter {
  std::string Command;
  // False when it could not be opened; Failed is called when that is known
  // only later.
  bool Execute(std::function<void()> Failed = {}) const;
};

class TForm1 : public QMainWindow, public TObject {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* Parent = nullptr);
  ~TForm1() override;

  // Controls, as the form names them.
  TRichEdit* RichEdit1;
  QFrame* Panel1;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QToolButton* SpeedButton3;
  QToolButton* SpeedButton4;
  QSlider* TrackBar2;
  QLabel* Label1;
  QFrame* Panel2;
  TScrollText* VrScrollText1;
  THyperLink* VrHyperLink2;
  THyperLink* VrHyperLink1;
  TPvPreview* PvPreview1;
  QLineEdit* Edit1;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QAction* Print1;
  QAction* ExportPattern1;
  QAction* NamesList1;
  QAction* Exit1;
  QMenu* Fonts1;
  QAction* Kerfline1;
  QAction* Kerfline021;
  QAction* Kerfline031;
  QAction* OtherFont1;
  QAction* LetterOverlap1;
  QAction* RailHeight1;
  QAction* MaleNames1;
  QAction* FemaleNames1;
  QMenu* Size1;
  QAction* FitToSheet1;
  QAction* Length1;
  QAction* FitToBoard1;
  QAction* Millimetres1;
  QAction* Inches1;
  QAction* NarrowestBridge1;
  QMenu* View1;
  QAction* ZoomIn1;
  QAction* ZoomOut1;
  QAction* WholeSheet1;
  QAction* FitWidth1;
  // Pattern files, undo and the mirror.
  QAction* OpenPattern1;
  QMenu* OpenRecent1;
  QAction* SavePattern1;
  QAction* SavePatternAs1;
  QMenu* EditMenu1;
  QAction* Undo1;
  QAction* Redo1;
  QAction* Mirror1;
  // The editor and the preview pane side by side; the user drags the pane
  // wider or narrower between them.
  QSplitter* Splitter;
  QAction* BladeWidth1;
  // The pattern's real size and sheet count, beside the slider.
  QLabel* SizeInfo;
  // Under the preview pane while a pattern needs several sheets.
  QWidget* SheetBar;
  QToolButton* PrevSheet;
  QToolButton* NextSheet;
  QLabel* SheetInfo;
  // Components.
  TPvRtfPreview* rtfpreview1;
  TPrintDialog PrintDialog1;
  TColorDialog ColorDialog1;
  TUrlStarter LMDStarter1;
  TUrlStarter LMDStarter2;
  QMessageBox* LMDAboutDlg1 = nullptr;  // made when first shown

  // Handlers.
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void TrackBar1Change();
  void SpeedButton4Click();
  void VrHyperLink2Click();
  void VrHyperLink1Click();
  void RichEdit1Change(TObject* Sender);
  void Exit1Click();
  void Kerfline1Click();
  void Kerfline021Click();
  void Kerfline031Click();
  void MaleNames1Click();
  void FemaleNames1Click();
  void FitToSheet1Click();
  void Length1Click();
  void FitToBoard1Click();
  void ExportPattern1Click();
  void NarrowestBridge1Click();
  void BladeWidth1Click();
  void NamesList1Click();
  void OtherFont1Click();
  void LetterOverlap1Click();
  void RailHeight1Click();

  // What Export Pattern… writes. A PDF is either the sheets as printed or
  // one page the pattern's size.
  using TExportChoice = Pattern::TExportChoice;
  // Writes the current pattern as Choice says; throws Exception with the
  // reason when it cannot, leaving any file already there as it was.
  void ExportPattern(const TExportChoice& Choice);
  // Export Pattern… asks through ExportPrompt (the proposed choice) when it
  // is set, instead of the export window.
  static inline std::function<std::optional<TExportChoice>(const TExportChoice& Proposed)> ExportPrompt;
  // Narrowest Bridge… and Blade Width… ask through these (the current width
  // in the unit shown) when they are set, instead of their dialogs.
  using TWidthPrompt = std::function<std::optional<double>(double Current, Pattern::TLengthUnit Unit)>;
  static inline TWidthPrompt BridgePrompt;
  static inline TWidthPrompt BladePrompt;
  // Other Font… asks through FontPrompt (the current family and style) when
  // it is set, instead of the font dialog; Letter Overlap… and Rail Height…
  // through WidthPrompt (what is asked, the current width or 0 for the
  // default, unit), which answers 0 for the default.
  struct TFontChoice {
    std::string Family;
    TFontStyles Style = 0;
  };
  static inline std::function<std::optional<TFontChoice>(const TFontChoice& Current)> FontPrompt;
  static inline std::function<std::optional<double>(const QString& What, double Current,
                                                    Pattern::TLengthUnit Unit)>
      WidthPrompt;
  // True when the editor's face is not one of the pattern faces: the
  // pattern is then made cut-safe on every change.
  bool CutSafeFace() const;
  // Letters' overlap and the rail's height in an other face (hundredths of
  // a millimetre, 0 for the default).
  double LetterOverlap() const { return FOverlap; }
  double RailHeight() const { return FRail; }
  void SetLetterOverlap(double Overlap);
  void SetRailHeight(double Rail);

  // A names list in the editor's pattern's place: laid out with the
  // window's face, size and colour and the choices of the Names List window,
  // its sheets shown in the preview pane, printed by Print and written by the
  // sheets' export. False when Progress stopped it (the list is not shown).
  struct TNamesChoice {
    Pattern::TNamesMode Mode = Pattern::nmPacked;
    bool Wings = false;
    double Length = 0;  // above 0: each name this long (hundredths of a millimetre)
  };
  bool ShowNames(const Pattern::TNamesList& List, const TNamesChoice& Choice,
                 const Pattern::TNamesProgress& Progress = {});
  // Back to the editor's pattern.
  void ClearNames();
  bool NamesShown() const { return FNames != nullptr; }
  const Pattern::TNamesLayout* NamesLayout() const { return FNames ? &FNames->Job.Names() : nullptr; }
  // What the window shows: the editor's pattern, or the names list in its place.
  const Pattern::TPatternJob& Job() const { return FNames ? FNames->Job : FJob; }
  // Writes the job the window shows as Choice says (the sheets PDF as the
  // pane shows them); throws Exception with the reason when it cannot,
  // leaving any file already there as it was. The files written.
  std::vector<std::string> WriteJob(const TExportChoice& Choice, const Pattern::TNamesProgress& Progress = {});
  // Called each time the names list was laid out again (the settings changed).
  std::function<void()> NamesLaidOut;
  // The Names List window while it exists.
  QWidget* NamesWindow() const { return FNamesWindow; }

  // The narrowest joint the saw leaves whole (hundredths of a millimetre),
  // and what the check of the current pattern found.
  // Keep false: for this run only, the user's setting left as it was.
  double NarrowestBridge() const { return FBridge; }
  void SetNarrowestBridge(double Bridge, bool Keep = true);
  // The saw blade's width (hundredths of a millimetre): the check finds
  // slits narrower than it, and an other face's weld closes them.
  double BladeWidth() const { return FBlade; }
  void SetBladeWidth(double Blade, bool Keep = true);
  // The pattern as laid out, and the first character of it the face lacks
  // (the reason Print and Export refuse it), empty when it has them all.
  const Pattern::TPatternShape& PatternShape() const { return FShape; }
  std::string LackedCharacter() const;
  // The check runs a moment after the last change, once the pane shows it;
  // asking for it brings it up to date at once.
  const Pattern::TCutCheck& CutCheck();
  bool CutCheckPending() const { return FCutStale; }
  // The check's marks on the preview's current page, in the page's
  // hundredths of a millimetre.
  std::vector<Pattern::TCutMark> MarksOnPage(int Page);
  // The rings the pane draws for them: none over another.
  std::vector<Pattern::TCutMark> RingsOnPage(int Page);
  // What would make a failed check pass, worked out a moment after the
  // check (it checks the pattern many times); pending until then. Known
  // once worked out: not for a name whose own check was slow (a long name),
  // nor when a single check of the search was.
  const Pattern::TCutAdvice& CutAdvice() const { return FAdvice; }
  bool CutAdvicePending() const { return FAdviceTimer.isActive(); }
  bool CutAdviceKnown() const { return FAdviceKnown; }
  // How long working out the last advice took (milliseconds), all of it and
  // its longest single check.
  double CutAdviceMs() const { return FAdviceMs; }
  double CutAdviceStepMs() const { return FAdviceStepMs; }
  // The pause in typing after which the advice is worked out, the longest
  // check after which it is, and the longest check it makes before it
  // gives up.
  static constexpr int AdvicePauseMs = 300;
  static constexpr double AdviceCheckMs = 100, AdviceStepMs = 300;
  double CutCheckMs() const { return FCheckMs; }

  // The preview pane's zoom: the whole sheet or its width in the pane
  // (kept as the pane's size changes), or a zoom the user chose.
  enum TZoomMode { zmWholeSheet, zmFitWidth, zmFixed };
  TZoomMode ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TZoomMode Mode);
  // Steps the zoom in (Steps > 0) or out, keeping the paper's point under
  // Anchor (the pane's client coordinates; its centre when left out).
  void ZoomBy(int Steps, std::optional<QPoint> Anchor = std::nullopt);
  // The pane's width as the user last dragged it; 0 while it follows the
  // window's width.
  int PaneWidthChosen() const { return FPaneWidth; }
  void SetPaneWidth(int Width);

  // The pattern's size in points (MinSize..MaxSize); the slider and the
  // editor show it as far as their ranges go.
  double PatternSize() const { return FPatternSize; }
  void SetPatternSize(double Size);
  // The pattern as it stands: text, face, size and colour.
  Pattern::TPatternSpec PatternSpec() const;
  // The sheets of the current pattern; one for a pattern on one line.
  const Pattern::TSheetPlan& SheetPlan() const { return FPlan; }
  // True when the pattern is laid out as sheets rather than as a line of text.
  bool OnSheets() const { return FOnSheets; }
  Pattern::TLengthUnit LengthUnit() const { return FUnit; }
  void SetLengthUnit(Pattern::TLengthUnit Unit);
  // Shows sheet Num of the preview (held to the sheets there are).
  void ShowSheet(int Num);
  // Asked before printing more than ManySheets sheets; Length… asks through
  // LengthPrompt (current length, unit) and gets the new one or nothing.
  static constexpr int ManySheets = 12;
  static inline std::function<bool(const QString& Question)> ConfirmHook;
  static inline std::function<std::optional<double>(double Current, Pattern::TLengthUnit Unit)>
      LengthPrompt;
  // Fit to Board… asks through BoardPrompt (the last board's width and
  // height in the unit shown, unit) when it is set, instead of its dialog.
  static inline std::function<std::optional<std::pair<double, double>>(double Width, double Height,
                                                                       Pattern::TLengthUnit Unit)>
      BoardPrompt;

  // The most characters the pattern editor takes: a name, not a document.
  static constexpr int PatternMaxLength = Pattern::MaxPatternText;

  // The pattern as a document: what a pattern file holds, what undo steps
  // between and what the window keeps for its next start.
  Pattern::TPatternDocument Document() const;
  // Makes the window show Document (the editor's text, face, size, colour,
  // unit, mirror and the saw's widths), as one change.
  void ApplyDocument(const Pattern::TPatternDocument& Document);
  // Drawn mirrored left-right.
  bool Mirrored() const { return FMirror; }
  void SetMirrored(bool Mirror);
  // Every change the maker makes, as steps to undo and redo.
  QUndoStack* UndoStack() { return &FUndo; }
  // The pattern file shown (empty for a pattern not saved) and whether it
  // was changed since it was opened or saved.
  const QString& PatternFile() const { return FFile; }
  bool PatternModified() const { return !FFile.isEmpty() && !FUndo.isClean(); }
  // Opens File in the window; false (a box says why, nothing changed) when
  // it cannot be read.
  bool OpenPattern(const QString& File);
  // Saves to File (the file shown when empty, asking for a name when there
  // is none); false when not saved (a box said why, or the maker cancelled).
  bool SavePattern(const QString& File = {});
  // The pattern files opened or saved last, newest first.
  static QStringList RecentPatterns();
  // Open Pattern… and Save Pattern As… ask through PatternFilePrompt (true
  // to save, the proposed file) when it is set; closing or opening over
  // unsaved changes through SaveChangesPrompt (Save, Discard or Cancel).
  static inline std::function<std::optional<QString>(bool Save, const QString& Proposed)> PatternFilePrompt;
  static inline std::function<QMessageBox::StandardButton(const QString& Question)> SaveChangesPrompt;
  // Writes what the window keeps for its next start now (else a moment
  // after each change, and when it closes).
  void KeepSession();
  // A short notice in the status strip, in the marquee's place for a while.
  void ShowStatus(const QString& Text);
  // What the status line says: a notice while it stands, else the
  // pattern's own message (its sheets, its cut check), which stays while it
  // holds; the marquee runs only when neither has anything to say.
  QString StatusText() const { return FStatus.isEmpty() ? FPatternMessage : FStatus; }
  QString PatternMessage() const { return FPatternMessage; }
  QLabel* StatusLine;
  TFocusRing* FocusRing;
  // The widget that shows the preview pane.
  QWidget* PreviewPane() const { return FPreviewPane; }
  // True from the print button until the job is closed.
  bool PrintRunning() const { return FPrintRunning; }
  // The progress window of the print run while it is shown.
  QProgressDialog* PrintProgress() const { return FProgress; }

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildToolBar();
  // Pattern files, undo, the mirror and what is kept between runs.
  friend class TPatternStep;
  void BuildFileItems();
  void BuildEditMenu();
  void RestoreSession();
  void NoteChange();
  void UpdateTitle();
  void RebuildRecentMenu();
  void AddRecent(const QString& File);
  // Asks to save a changed pattern file; false when the maker cancelled.
  bool SaveChangesFirst();
  void OpenPattern1Click();
  void BuildStatusStrip();
  void BuildMenu();
  void SetPatternFont(const char* Name);
  void BuildPreview(QWidget* Parent);
  void BuildSheetBar(QWidget* Parent);
  void UpdateSizeInfo();
  void UpdateSheetBar();
  bool Confirm(const QString& Question);
  // Lays the editor's content out on the preview's pages; during a print
  // run this waits for its end, so one job never mixes two layouts.
  void Paginate();
  void PrintProgressed(int Printed, int Total);
  void JobReported(const TJobStatus& Status);
  void ShowPicker(QWidget* Picker);
  void PaginateNames();
  // Runs the preview's print run (FPrintRunning set by the caller); Finished
  // runs however it ends, then a pagination that waited for it.
  void RunPrint(const std::function<void()>& Finished);
  // Checks the pattern's geometry for the saw and shows what it found.
  void CheckPattern();
  // Checks the Fonts menu item of the editor's font and names the face that
  // stands in when the pattern font is not installed.
  void PatternFontApplied();
  // Below the natural width the tool bar and status strip share out what
  // room there is instead of cutting controls off at the right.
  void LayOutToolBar();
  void LayOutStatusStrip();
  void FitOnScreen();
  bool MnemonicsShown() const;
  void CheckMnemonics();
  // The pane beside the editor, the zoom's actions, the pane's own events
  // (true when taken) and the pane's width for the window's.
  void BuildPane(QWidget* Parent);
  void BuildViewMenu();
  bool PaneEvent(QObject* Watched, QEvent* Event);
  void LayOutPane();
  void FitZoom();
  // The pattern's standing message: its sheets, else what the check found.
  void UpdatePatternMessage();
  // The check's letters marked in the editor (or the marks cleared).
  void MarkEditorLetters();
  void AdviseCut();
  std::unique_ptr<TPvPreview> FPreview;
  std::unique_ptr<TPvRtfPreview> FRtfPreview;
  // The job the editor's settings make, and the pane's pages it is put on.
  Pattern::TPatternJob FJob;
  std::unique_ptr<Pattern::TJobPages> FPages;
  // The editor's settings as a job spec (the text the editor holds).
  Pattern::TJobSpec JobSpec() const;
  QWidget* FPreviewPane = nullptr;
  double FPatternSize = 75;
  Pattern::TPatternShape FShape;
  Pattern::TSheetPlan FPlan;
  bool FOnSheets = false;
  Pattern::TLengthUnit FUnit = Pattern::luMillimetres;
  bool FPrintRunning = false;
  bool FPaginationPending = false;
  bool FPrintAborted = false;
  QPointer<QProgressDialog> FProgress;
  // The print system's job numbers and outcomes a box has told of.
  std::set<std::pair<int, int>> FJobBoxes;
  QString FStatus;
  QTimer FStatusTimer;
  bool FShown = false;
  bool FAltHeld = false;
  double FBridge = Pattern::DefaultBridge;
  double FBlade = Pattern::DefaultBlade;
  double FOverlap = 0, FRail = 0;
  // The board Fit to Board… fitted to last (hundredths of a millimetre).
  double FBoardWidth = 60000, FBoardHeight = 15000;
  // The Fonts menu's checks for an other face, and its settings read back.
  void OtherFontApplied();
  void LoadCutSafeSettings();
  void BuildOtherFontItems();
  Pattern::TCutCheck FCut;
  QString FLackedShown;  // the status line's standing word on a character the face lacks
  bool FCutStale = false;
  QTimer FCheckTimer;
  Pattern::TCutAdvice FAdvice;
  std::unique_ptr<Pattern::TCutAdvisor> FAdvisor;
  QTimer FAdviceTimer;
  double FAdviceMs = 0, FAdviceStepMs = 0, FCheckMs = 0;
  bool FAdviceKnown = false;
  QString FPatternMessage, FSheetHint;
  TZoomMode FZoomMode = zmWholeSheet;
  int FPaneWidth = 0;
  bool FLayingOutPane = false;
  QPointer<QWidget> FCutMarks;
  QTimer FAltPoll;
  // The names list shown, what it was laid out with, and its window.
  struct TNamesState {
    TNamesChoice Choice;
    Pattern::TPatternJob Job;
    bool Placed = false;  // the layout's sheets are the preview's pages
  };
  std::unique_ptr<TNamesState> FNames;
  QPointer<QWidget> FNamesWindow;
  // The name pickers this window made on first use (none while others made them).
  std::unique_ptr<QWidget> FMalePicker, FFemalePicker;
  // The slider's last move came from the keyboard (not the mouse).
  bool FSliderByKey = false;
  bool FMirror = false;
  Pattern::TPatternDocument::TSizedBy FSizedBy = Pattern::TPatternDocument::sbPoints;
  QUndoStack FUndo;
  // The document as the last step left it; steps are not taken while one
  // is being applied or before the window has its first state.
  Pattern::TPatternDocument FLastDocument;
  bool FApplying = false, FStepsReady = false;
  // Paginations asked for while a document is applied wait for its end,
  // which paginates once.
  int FHoldPagination = 0;
  // Steps of one kind close together merge (a word typed, a slider dragged).
  int FLastStepKind = 0;
  qint64 FLastStepAt = 0;
  int FSliderDrag = 0, FLastStepDrag = -1;
  QString FFile;
  QTimer FKeepTimer;
  bool FGeometryRestored = false;
};

// The main window, once created.
extern TForm1* Form1;
// The caption: program, version, and the maker's web site.
std::string MainWindowCaption();
// The marquee's and the about box's texts.
std::string MarqueeText();
std::string AboutText();
