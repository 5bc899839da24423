// File ▸ Names List…: names typed, pasted or read from a text or CSV file,
// laid out with the main window's pattern settings on sheets shown in its
// preview pane, printed as one job or exported, with a report of the names
// that cannot be drawn.
#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TForm1;
namespace Pattern {
struct TNamesList;
}

class TNamesWindow : public QDialog {
 public:
  explicit TNamesWindow(TForm1* Form);
  ~TNamesWindow() override;

  QPlainTextEdit* Names;
  QRadioButton* PerName;
  QRadioButton* Packed;
  QCheckBox* Wings;
  QRadioButton* SameSize;
  QRadioButton* SameLength;
  QDoubleSpinBox* Length;
  QLabel* Summary;
  QPlainTextEdit* Report;
  QPushButton* OpenButton;
  QPushButton* PrintButton;
  QPushButton* ExportButton;

  // Reads a list file off the window's thread, with progress and Cancel;
  // when read, the box shows its names, one a line, and the list as read
  // (with the file's line numbers) is laid out until the box is edited. A
  // file that cannot be read is said in an error box.
  void LoadFile(const QString& File);
  // A list file being read.
  bool Reading() const;
  // Lays the names out now (normally a moment after the last change).
  void Apply();
  // Open… and Export… ask through these when set (tests), instead of the
  // file windows: the file chosen, or nothing.
  static inline std::function<std::optional<QString>()> OpenPrompt;
  static inline std::function<std::optional<QString>(const QString& Proposed)> ExportPrompt;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  struct TReading;
  void OpenClick();
  void ReadDone();
  void StopReading();
  void PrintClick();
  void ExportClick();
  void ShowReport();
  void UpdateLengthUnit();
  TForm1* FForm;
  QTimer FApplyTimer;
  bool FPlaced = false;
  // The list read from a file, while the box shows it unedited.
  std::unique_ptr<Pattern::TNamesList> FList;
  bool FShowingList = false;  // the box is being filled from FList
  std::unique_ptr<TReading> FReading;
};
