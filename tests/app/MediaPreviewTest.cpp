/*
 * Checks the preview's whole-seconds text, where milliseconds are cut down rather than rounded,
 * and that a preview built without a media back end has no control, ignores load, play and stop,
 * and reports position 0.
 */
#include "app/gui/MediaPreview.h"

#include "tests/app/GuiTestSupport.h"
#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace {

class MediaPreviewTest : public ::testing::Test {};

}  // namespace

// 59500 ms gives "59", not "60", and 999 ms gives "0": the part below a whole second is dropped.
TEST_F(MediaPreviewTest, APositionGivesItsWholeSecondsWithTheRestDropped) {
  const std::pair<long long, const char*> cases[] = {{0, "0"},      {999, "0"},    {1000, "1"},
                                                     {12999, "12"}, {59500, "59"}, {7200000, "7200"}};
  for (const auto& [milliseconds, text] : cases) {
    EXPECT_EQ(MediaPreview::wholeSecondsText(milliseconds), text) << milliseconds;
  }
}

TEST_F(MediaPreviewTest, WithoutABackEndNothingPlaysAndThePositionIsTheStart) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "preview");
  MediaPreview preview;
  wxWindow* window = preview.Create(frame, 12002, wxSize(400, 310), false);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(preview.control(), nullptr);
  preview.loadAndPlay("/no/such/clip.avi");
  preview.stop();
  EXPECT_EQ(preview.positionMs(), 0);
  // The frame's deletion is deferred by wxWidgets, so pending deletions are flushed before the
  // test ends.
  frame->Destroy();
  FlushPendingDeletions();
}
