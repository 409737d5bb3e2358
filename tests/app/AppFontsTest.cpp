/*
 * Checks the font helper against the fonts actually installed: an unknown face is replaced by an
 * installed one of the same size and weight, an installed face is kept, and the window fonts have
 * fixed sizes.
 */
#include "app/gui/AppFonts.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/fontenum.h>

TEST(AppFontsTest, MissingFaceFallsBackToAnInstalledSansFaceOfTheSameSizeAndWeight) {
  const wxFont font = AppFonts::Make(8, wxFONTWEIGHT_BOLD, "No Such Face 4711");
  ASSERT_TRUE(font.IsOk());
  EXPECT_EQ(font.GetPointSize(), 8);
  EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_NE(font.GetFaceName(), "No Such Face 4711");
  EXPECT_TRUE(wxFontEnumerator::IsValidFacename(font.GetFaceName())) << font.GetFaceName();
}

TEST(AppFontsTest, InstalledFaceIsKept) {
  const wxArrayString faces = wxFontEnumerator::GetFacenames();
  ASSERT_FALSE(faces.empty());
  // The first face the system lists serves as one that surely exists, whichever machine runs the
  // test.
  const wxFont font = AppFonts::Make(10, wxFONTWEIGHT_NORMAL, faces[0]);
  EXPECT_EQ(font.GetFaceName(), faces[0]);
  EXPECT_EQ(font.GetPointSize(), 10);
}

TEST(AppFontsTest, WindowFontsHaveTheirDesignedSizes) {
  EXPECT_EQ(AppFonts::MainWindow().GetPointSize(), 8);
  EXPECT_EQ(AppFonts::MainWindow().GetWeight(), wxFONTWEIGHT_NORMAL);
  EXPECT_EQ(AppFonts::MainWindow(wxFONTWEIGHT_BOLD).GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(AppFonts::AboutTitle().GetPointSize(), 10);
  EXPECT_EQ(AppFonts::AboutTitle().GetWeight(), wxFONTWEIGHT_BOLD);
}
