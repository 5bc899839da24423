// A fixture for the pattern module's tests: the shipped faces registered
// once, and a shape of a text in a face at a size.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "PatternFonts.h"
#include "PatternLayout.h"

class TPatternShapes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterPatternFonts({QStringLiteral(KERFLINE_TEST_FONTS_DIR)}); }
  static Pattern::TPatternShape Shape(const std::string& Text, double Size,
                                      const std::string& Face = "Kerfline") {
    Pattern::TPatternSpec spec;
    spec.Text = Text;
    spec.Face = Face;
    spec.Size = Size;
    return Pattern::TPatternShape(spec);
  }
};
