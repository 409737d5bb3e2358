#include "platform/PictureScaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

struct TurnCase {
  int turns;
  int width, height;  // of the turned picture
  std::vector<uint8_t> expected;
};

}  // namespace

// A picture stored as
//   1 2 3
//   4 5 6
// turned clockwise: its top row becomes the right column after one turn, the
// bottom row after two, the left column after three.
TEST(PictureScalerTest, TurnPictureTurnsClockwiseByQuarterTurns) {
  const std::vector<uint8_t> stored = {1, 2, 3, 4, 5, 6};
  for (const TurnCase& c : {TurnCase{0, 3, 2, {1, 2, 3, 4, 5, 6}}, TurnCase{1, 2, 3, {4, 1, 5, 2, 6, 3}},
                            TurnCase{2, 3, 2, {6, 5, 4, 3, 2, 1}}, TurnCase{3, 2, 3, {3, 6, 2, 5, 1, 4}},
                            TurnCase{-1, 2, 3, {3, 6, 2, 5, 1, 4}}}) {
    std::vector<uint8_t> turned(6, 0);
    dsl::TurnPicture(stored.data(), 3, 3, 2, 1, c.turns, turned.data(), c.width);
    EXPECT_EQ(turned, c.expected) << c.turns << " turns";
  }
  // Pixels of several bytes move whole; rows may be stored bottom-up.
  const std::vector<uint8_t> pairs = {1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60};
  std::vector<uint8_t> bottomUp(12, 0);
  dsl::TurnPicture(pairs.data(), 6, 3, 2, 2, 1, bottomUp.data() + 8, -4);
  EXPECT_EQ(bottomUp, (std::vector<uint8_t>{6, 60, 3, 30, 5, 50, 2, 20, 4, 40, 1, 10}));
}

// A decoded 2 x 4 picture shown a quarter turn clockwise is handed on 4 x 2,
// in one picture that every frame reuses, whatever size the frame has.
TEST(PictureScalerTest, HandsEveryFrameOnTurnedInOnePicture) {
  dsl::PictureScaler scaler;
  ASSERT_FALSE(scaler.configure(3, 2, 0, false));
  ASSERT_TRUE(scaler.configure(4, 2, 1, false));
  ASSERT_EQ(scaler.size(), 4 * 2 * 3 / 2);
  const uint8_t* picture = scaler.data();

  AVFrame* frame = av_frame_alloc();
  ASSERT_NE(frame, nullptr);
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = 2;
  frame->height = 4;
  ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
  // Rows are padded, and the scaler reads the padding too.
  for (int plane = 0; plane < 3; ++plane)
    std::memset(frame->data[plane], 128, static_cast<size_t>(frame->linesize[plane]) * (plane ? 2 : 4));
  // Left column dark, right column bright.
  for (int y = 0; y < 4; ++y) {
    frame->data[0][y * frame->linesize[0]] = 20;
    frame->data[0][y * frame->linesize[0] + 1] = 220;
  }
  ASSERT_EQ(scaler.convert(frame), dsl::PictureScaler::Result::kConverted);
  // The right column is now the bottom row.
  const uint8_t* luma = scaler.data();
  for (int x = 0; x < 4; ++x) {
    EXPECT_NEAR(luma[x], 20, 2) << x;
    EXPECT_NEAR(luma[4 + x], 220, 2) << x;
  }
  EXPECT_EQ(scaler.data(), picture);

  av_frame_unref(frame);
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = 6;
  frame->height = 10;
  ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
  for (int plane = 0; plane < 3; ++plane)
    std::memset(frame->data[plane], 128, static_cast<size_t>(frame->linesize[plane]) * (plane ? 5 : 10));
  EXPECT_EQ(scaler.convert(frame), dsl::PictureScaler::Result::kConverted);
  EXPECT_EQ(scaler.data(), picture);
  av_frame_free(&frame);
}
