// What a face can and cannot give the pattern in the main window: a
// character it lacks is refused rather than drawn from another face, the
// blade's width is asked and kept, families and styles are found as a
// fontconfig user names them, and Other Font… asks only a family and a style.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

#include "MainWindowTest.h"
#include "PatternFonts.h"
#include "PatternGeometry.h"
#include "TestSupport.h"
#include "Unit1.h"

namespace {

using ExportChoice = TForm1::TExportChoice;

class Faces : public TMainWindowTest {};

TEST_F(Faces, ACharacterTheFaceLacksIsNamedAndNeitherPrintedNorExported) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.filePath("name.svg").toStdString();
  int asked = 0;
  TScopedValue<decltype(TForm1::ExportPrompt)> prompt{TForm1::ExportPrompt,
                                                      [&](const ExportChoice& Proposed) {
                                                        ++asked;
                                                        ExportChoice c = Proposed;
                                                        c.File = file;
                                                        c.Kind = Pattern::ekSvg;
                                                        return std::optional<ExportChoice>(c);
                                                      }};
  const std::string lacked = "the face Kerfline has no \u201c\u0141\u201d (U+0141)";
  for (const char* text : {"\u0141ukasz", ".\u0141ukasz/"}) {
    editor->SetText(text);
    form1->CutCheck();
    EXPECT_EQ(form1->StatusText().toStdString(), lacked) << text;
    EXPECT_EQ(form1->LackedCharacter(), lacked);
    const size_t jobs = printers.Driver()->Jobs.size();
    form1->SpeedButton1->click();
    form1->Print1->trigger();
    EXPECT_EQ(printers.Driver()->Jobs.size(), jobs) << "printed " << text;
    EXPECT_EQ(form1->StatusText().toStdString(), lacked);
    form1->ExportPattern1->trigger();
    EXPECT_EQ(asked, 0) << "the export window opened for " << text;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
    EXPECT_EQ(form1->StatusText().toStdString(), lacked);
    // What the command line calls refuses the same way.
    ExportChoice direct;
    direct.File = file;
    direct.Kind = Pattern::ekSvg;
    try {
      form1->ExportPattern(direct);
      ADD_FAILURE() << "exported " << text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), lacked);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
  }
  // In a face that has it the same name goes through.
  TScopedValue<decltype(TForm1::FontPrompt)> font{
      TForm1::FontPrompt, [](const TForm1::TFontChoice&) {
        return std::optional<TForm1::TFontChoice>(TForm1::TFontChoice{"DejaVu Sans", 0});
      }};
  form1->OtherFont1->trigger();
  EXPECT_EQ(form1->LackedCharacter(), "");
  form1->ExportPattern1->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
  // Removed, it prints, and the status line no longer says it lacks one.
  form1->Kerfline1->trigger();
  form1->CutCheck();
  EXPECT_EQ(form1->StatusText().toStdString(), lacked);
  editor->SetText("ukasz");
  form1->CutCheck();
  EXPECT_EQ(form1->StatusText(), "");
  const size_t jobs = printers.Driver()->Jobs.size();
  form1->SpeedButton1->click();
  EXPECT_EQ(printers.Driver()->Jobs.size(), jobs + 1);
}

TEST_F(Faces, TheBladeWidthIsAskedKeptAndGivenToTheCheckAndTheWeld) {
  ASSERT_EQ(form1->BladeWidth(), Pattern::DefaultBlade);
  form1->SetLengthUnit(Pattern::luMillimetres);
  double offered = 0;
  std::optional<double> answer = 0.8;
  TScopedValue<decltype(TForm1::BladePrompt)> prompt{TForm1::BladePrompt,
                                                     [&](double Current, Pattern::TLengthUnit) {
                                                       offered = Current;
                                                       return answer;
                                                     }};
  form1->BladeWidth1->trigger();
  EXPECT_EQ(offered, 0.5) << "millimetres offered";
  EXPECT_EQ(form1->BladeWidth(), 80);
  EXPECT_EQ(form1->Size1->actions().indexOf(form1->BladeWidth1),
            form1->Size1->actions().indexOf(form1->NarrowestBridge1) + 1);
  editor->SetText("LEO");
  EXPECT_EQ(form1->CutCheck().Blade, 80);
  EXPECT_EQ(form1->PatternSpec().CutSafe.Blade, 80);
  // Held to the blades there are; cancelling changes nothing.
  answer = 50.0;
  form1->BladeWidth1->trigger();
  EXPECT_EQ(form1->BladeWidth(), Pattern::MaxBlade);
  answer = std::nullopt;
  form1->BladeWidth1->trigger();
  EXPECT_EQ(form1->BladeWidth(), Pattern::MaxBlade);
  {
    TForm1 next;
    EXPECT_EQ(next.BladeWidth(), Pattern::MaxBlade) << "kept for the next start";
  }
  // For one run only (the command line's --blade): the setting stays.
  form1->SetBladeWidth(30, false);
  {
    TForm1 next;
    EXPECT_EQ(next.BladeWidth(), Pattern::MaxBlade);
  }
  form1->SetBladeWidth(Pattern::DefaultBlade);
}

TEST(FaceNames, FamiliesAreFoundAsFontconfigFindsThemAndStylesByName) {
  // An exact family first, in any case; then one listed with its foundry.
  EXPECT_EQ(MatchFamily("dejavu sans"), "DejaVu Sans") << "not DejaVu Sans Mono";
  EXPECT_EQ(MatchFamily("KERFLINE02"), "Kerfline02");
  const QString z003 = MatchFamily("z003");
  EXPECT_TRUE(z003 == "Z003" || z003.startsWith("Z003 [")) << z003.toStdString();
  EXPECT_EQ(MatchFamily("Z00"), "");
  EXPECT_EQ(MatchFamily("No Such Face"), "");

  const QString sans = MatchFamily("DejaVu Sans");
  const std::vector<TFaceStyle> styles = DrawableStyles(sans);
  ASSERT_EQ(styles.size(), 4u);
  EXPECT_EQ(styles[0].Style, 0) << "upright first";
  EXPECT_EQ(styles[0].Name, StyleNameOf(sans, 0));
  struct {
    const char* Asked;
    std::optional<TFontStyles> Found;
  } cases[] = {
      {"Bold", fsBold},
      {"italic", fsItalic},
      {"Bold  Italic", fsBold | fsItalic},
      {"bold oblique", fsBold | fsItalic},  // the face's own name for it
      {"Book", 0},
      {"Wobbly", std::nullopt},
  };
  for (const auto& c : cases) {
    QString why;
    EXPECT_EQ(FindStyle(sans, c.Asked, &why), c.Found) << c.Asked;
    if (!c.Found) {
      EXPECT_NE(why.indexOf("DejaVu Sans has no style Wobbly"), -1) << why.toStdString();
      for (const TFaceStyle& s : styles) EXPECT_NE(why.indexOf(s.Name), -1) << why.toStdString();
    }
  }
  // A face of one style has just that one.
  const std::vector<TFaceStyle> one = DrawableStyles(z003);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].Style, 0);
  EXPECT_EQ(FindStyle(z003, one[0].Name.toUpper()), 0);
}

// Other Font… through its own dialog, driven as a user would.
class FontDialog : public TMainWindowTest {
 protected:
  // Opens the dialog, lets Act work on it, and presses OK.
  void Choose(const std::function<void(QDialog&)>& Act) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!modal || modal->objectName() != "OtherFontDialog") {
        if (modal) modal->reject();
        return;
      }
      seen = true;
      Act(*modal);
      modal->accept();
    });
    form1->OtherFont1->trigger();
    ASSERT_TRUE(seen) << "no font dialog";
  }
  static QLineEdit* Family(QDialog& D) { return D.findChild<QLineEdit*>("FontFamily"); }
  static QListWidget* Styles(QDialog& D) { return D.findChild<QListWidget*>("FontStyles"); }
  static void Type(QDialog& D, const QString& Text) {
    Family(D)->selectAll();
    QTest::keyClicks(Family(D), Text);
  }
};

TEST_F(FontDialog, OnlyAFamilyAndAStyleAndTypingAFamilyGivesItsUprightStyle) {
  Choose([](QDialog& d) {
    // No size, no effects: nothing that would do nothing.
    EXPECT_TRUE(d.findChildren<QAbstractSpinBox*>().isEmpty());
    EXPECT_TRUE(d.findChildren<QCheckBox*>().isEmpty());
    EXPECT_TRUE(d.findChildren<QComboBox*>().isEmpty());
    Type(d, "DejaVu Serif");
    ASSERT_NE(Styles(d)->currentItem(), nullptr);
    EXPECT_EQ(Styles(d)->currentItem()->text(), StyleNameOf("DejaVu Serif", 0));
  });
  EXPECT_EQ(editor->Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(editor->Font()->Style(), 0);

  // A style picked in the list is kept as another family is typed…
  Choose([](QDialog& d) {
    QListWidget* styles = Styles(d);
    const QList<QListWidgetItem*> bold =
        styles->findItems(StyleNameOf("DejaVu Serif", fsBold), Qt::MatchExactly);
    ASSERT_EQ(bold.size(), 1);
    QTest::mouseClick(styles->viewport(), Qt::LeftButton, {},
                      styles->visualItemRect(bold[0]).center());
    Type(d, "dejavu sans");
  });
  EXPECT_EQ(editor->Font()->Name(), "DejaVu Sans");
  EXPECT_EQ(editor->Font()->Style(), fsBold);

  // …and the dialog opens on the current style, which typing the family
  // again turns back to upright.
  Choose([](QDialog& d) {
    ASSERT_NE(Styles(d)->currentItem(), nullptr);
    EXPECT_EQ(Styles(d)->currentItem()->text(), StyleNameOf("DejaVu Sans", fsBold));
    Type(d, "DejaVu Sans");
  });
  EXPECT_EQ(editor->Font()->Style(), 0);

  // Z003 by its name alone, whether or not the font database adds its foundry.
  Choose([](QDialog& d) { Type(d, "z003"); });
  EXPECT_EQ(QString::fromStdString(editor->Font()->Name()), MatchFamily("Z003"));
  EXPECT_EQ(editor->Font()->Style(), 0);
}

}  // namespace
