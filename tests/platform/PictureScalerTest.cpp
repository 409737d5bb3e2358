#include "platform/decoding/PictureScaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

struct OrientCase {
  dsl::PictureOrientation orientation;
  int width, height;  // of the new picture
  std::vector<uint8_t> expected;
};

}  // namespace

// A picture stored as
//   1 2 3
//   4 5 6
// turned clockwise: its top row becomes the right column after one turn, the
// bottom row after two, the left column after three; then mirrored left to
// right, so a half turn mirrored is the picture upside down and a quarter turn
// mirrored is the picture across its diagonal.
TEST(PictureScalerTest, OrientPictureTurnsClockwiseThenMirrors) {
  const std::vector<uint8_t> stored = {1, 2, 3, 4, 5, 6};
  for (const OrientCase& c : {
           OrientCase{{0, false}, 3, 2, {1, 2, 3, 4, 5, 6}},
           OrientCase{{1, false}, 2, 3, {4, 1, 5, 2, 6, 3}},
           OrientCase{{2, false}, 3, 2, {6, 5, 4, 3, 2, 1}},
           OrientCase{{3, false}, 2, 3, {3, 6, 2, 5, 1, 4}},
           OrientCase{{-1, false}, 2, 3, {3, 6, 2, 5, 1, 4}},
           OrientCase{{0, true}, 3, 2, {3, 2, 1, 6, 5, 4}},
           OrientCase{{1, true}, 2, 3, {1, 4, 2, 5, 3, 6}},
           OrientCase{{2, true}, 3, 2, {4, 5, 6, 1, 2, 3}},
           OrientCase{{3, true}, 2, 3, {6, 3, 5, 2, 4, 1}},
       }) {
    std::vector<uint8_t> oriented(6, 0);
    dsl::OrientPicture(stored.data(), 3, 3, 2, 1, c.orientation, oriented.data(), c.width);
    EXPECT_EQ(oriented, c.expected) << c.orientation.quarterTurns << " turns"
                                    << (c.orientation.mirrored ? ", mirrored" : "");
  }
  // Pixels of several bytes move whole; rows may be stored bottom-up.
  const std::vector<uint8_t> pairs = {1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60};
  std::vector<uint8_t> bottomUp(12, 0);
  dsl::OrientPicture(pairs.data(), 6, 3, 2, 2, {1, false}, bottomUp.data() + 8, -4);
  EXPECT_EQ(bottomUp, (std::vector<uint8_t>{6, 60, 3, 30, 5, 50, 2, 20, 4, 40, 1, 10}));
  std::vector<uint8_t> mirrored(12, 0);
  dsl::OrientPicture(pairs.data(), 6, 3, 2, 2, {0, true}, mirrored.data() + 6, -6);
  EXPECT_EQ(mirrored, (std::vector<uint8_t>{6, 60, 5, 50, 4, 40, 3, 30, 2, 20, 1, 10}));
}

// A decoded 2 x 4 picture shown a quarter turn clockwise is handed on 4 x 2,
// in one picture that every frame reuses, whatever size the frame has.
TEST(PictureScalerTest, HandsEveryFrameOnTurnedInOnePicture) {
  dsl::PictureScaler scaler;
  ASSERT_FALSE(scaler.configure(3, 2, {}, false));
  ASSERT_TRUE(scaler.configure(4, 2, {1, false}, false));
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
