// File ▸ Names List…: names typed, pasted or read from a text or CSV file,
// laid out with the main window's pattern settings on sheets shown in its
// preview pane, printed as one job or exported, with a report of the names
// that cannot be drawn.
#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TForm1;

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

  // Reads a list file into the names box; throws Exception when unreadable.
  void LoadFile(const QString& File);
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
  void OpenClick();
  void PrintClick();
  void ExportClick();
  void ShowReport();
  void UpdateLengthUnit();
  TForm1* FForm;
  QTimer FApplyTimer;
  bool FPlaced = false;
};
