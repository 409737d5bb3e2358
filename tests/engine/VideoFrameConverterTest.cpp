/*
 * Checks that VideoFrameConverter turns frames of several video subtypes into planar 4:2:0 Y, U
 * and V planes in one buffer. Split reads the plane pointers with fillPicture and copies them into
 * byte vectors. The fixture's Convert wraps raw bytes in a MediaSample, converts them and splits
 * the result. The tests cover the plane layout, how chroma is taken for each subtype, the RGB
 * matrix, bottom-up RGB rows, refusal of frames that are too short or have odd sides, and that a
 * sample factory copying from the converter stays inside its buffer.
 */
#include "engine/sources/VideoFrameConverter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/samples/VideoSample.h"
#include "engine/samples/VideoSampleFactory.h"
#include "platform/MediaSample.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Planes {
  Bytes y, u, v;
};

// Copies width*height luma bytes and (width/2)*(height/2) bytes for each chroma plane, so odd
// sides round down; a 4x2 frame gives 8 luma bytes and 2 bytes per chroma plane.
Planes Split(const VideoFrameConverter& converter) {
  uint8_t* planes[4];
  int32_t lines[4];
  converter.fillPicture(planes, lines);
  const size_t luma = static_cast<size_t>(converter.width()) * converter.height();
  const size_t chroma = static_cast<size_t>(converter.width() / 2) * (converter.height() / 2);
  return Planes{Bytes(planes[0], planes[0] + luma), Bytes(planes[1], planes[1] + chroma),
                Bytes(planes[2], planes[2] + chroma)};
}

}  // namespace

class VideoFrameConverterTest : public ::testing::Test {
 protected:
  // The data is taken by value, so the sample points into a vector that outlives the convert call.
  // A refused frame only records a test failure, and its planes are still split.
  static Planes Convert(const dsl::Guid& subtype, uint32_t width, uint32_t height, Bytes data) {
    VideoFrameConverter converter(width, height, subtype);
    dsl::MediaSample sample(data.data(), static_cast<int32_t>(data.size()), 0, 1, nullptr);
    EXPECT_TRUE(converter.convert(&sample));
    return Split(converter);
  }
};

// For 8x4 the luma plane is 32 bytes and each chroma plane is 4x2 = 8 bytes, so U starts at 32 and
// V at 40, 48 bytes in all. The strides are 8, 4 and 4, and the fourth plane is null.
TEST_F(VideoFrameConverterTest, LaysThePlanesOutAsPlanar420) {
  VideoFrameConverter converter(8, 4, dsl::MEDIASUBTYPE_IYUV);
  uint8_t* planes[4];
  int32_t lines[4];
  converter.fillPicture(planes, lines);
  EXPECT_EQ(planes[1] - planes[0], 32);
  EXPECT_EQ(planes[2] - planes[0], 40);
  EXPECT_EQ(planes[3], nullptr);
  EXPECT_EQ(lines[0], 8);
  EXPECT_EQ(lines[1], 4);
  EXPECT_EQ(lines[2], 4);
  EXPECT_EQ(converter.bufferSize(), 48u);
}

// The same 12-byte frame holds 8 luma bytes and two 2-byte chroma blocks for 4x2. IYUV puts the
// first block in U, and YV12 puts it in V.
TEST_F(VideoFrameConverterTest, PlanarInputsCopyTheirPlanesWithYv12ChromaSwapped) {
  const Bytes frame = {1, 2, 3, 4, 5, 6, 7, 8, /*first chroma*/ 10, 11, /*second chroma*/ 20, 21};
  Planes iyuv = Convert(dsl::MEDIASUBTYPE_IYUV, 4, 2, frame);
  EXPECT_EQ(iyuv.y, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(iyuv.u, Bytes({10, 11}));
  EXPECT_EQ(iyuv.v, Bytes({20, 21}));
  Planes yv12 = Convert(dsl::MEDIASUBTYPE_YV12, 4, 2, frame);
  EXPECT_EQ(yv12.v, Bytes({10, 11}));
  EXPECT_EQ(yv12.u, Bytes({20, 21}));
}

// In these formats two pixels share one U and one V sample. A 4x2 frame yields 2x1 chroma, so the
// row-1 values 200 and up must not appear. The three layouts place Y, U and V at different byte
// offsets but carry the same values.
TEST_F(VideoFrameConverterTest, PackedInputsTakeChromaFromTheEvenRowsOnly) {
  // 4x2 frames: row 0 chroma 100.., row 1 chroma 200.. (dropped).
  struct Case {
    dsl::Guid subtype;
    Bytes frame;
  };
  const Case cases[] = {
      {dsl::MEDIASUBTYPE_YUY2, {1, 100, 2, 101, 3, 102, 4, 103, 5, 200, 6, 201, 7, 202, 8, 203}},
      {dsl::MEDIASUBTYPE_YVYU, {1, 101, 2, 100, 3, 103, 4, 102, 5, 201, 6, 200, 7, 203, 8, 202}},
      {dsl::MEDIASUBTYPE_UYVY, {100, 1, 101, 2, 102, 3, 103, 4, 200, 5, 201, 6, 202, 7, 203, 8}},
  };
  for (const Case& c : cases) {
    Planes p = Convert(c.subtype, 4, 2, c.frame);
    EXPECT_EQ(p.y, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(p.u, Bytes({100, 102}));
    EXPECT_EQ(p.v, Bytes({101, 103}));
  }
}

// Each chroma sample is the four-pixel sum shifted right by two, which truncates: V is 47 >> 2 =
// 11 and U is 87 >> 2 = 21.
TEST_F(VideoFrameConverterTest, AyuvAveragesChromaOverTwoByTwoBlocks) {
  // V, U, Y, A per pixel; 2x2.
  Planes p = Convert(dsl::MEDIASUBTYPE_AYUV, 2, 2, {10, 20, 1, 255, 11, 21, 2, 255, 12, 22, 3, 255, 14, 24, 4, 255});
  EXPECT_EQ(p.y, Bytes({1, 2, 3, 4}));
  EXPECT_EQ(p.v, Bytes({(10 + 11 + 12 + 14) >> 2}));
  EXPECT_EQ(p.u, Bytes({(20 + 21 + 22 + 24) >> 2}));
}

// Every pixel is stored as B, G, R, and the 2x2 frame is uniform, so the single chroma sample
// equals that pixel's value. For example, pure red gives Y 76, U 84, V 255.
TEST_F(VideoFrameConverterTest, Rgb24UsesTheFixedPointMatrix) {
  struct Case {
    uint8_t r, g, b;
    uint8_t y, u, v;
  };
  const Case cases[] = {{255, 255, 255, 255, 128, 128}, {0, 0, 0, 0, 128, 128}, {255, 0, 0, 76, 84, 255}};
  for (const Case& c : cases) {
    Bytes frame;
    for (int i = 0; i < 4; ++i) frame.insert(frame.end(), {c.b, c.g, c.r});
    Planes p = Convert(dsl::MEDIASUBTYPE_RGB24, 2, 2, frame);
    EXPECT_EQ(p.y, Bytes(4, c.y)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(p.u, Bytes(1, c.u));
    EXPECT_EQ(p.v, Bytes(1, c.v));
  }
}

// Each pixel is four bytes. The bytes 0 to 7 are the white row, and the output luma lists the
// black row first.
TEST_F(VideoFrameConverterTest, RgbRowsAreReadBottomUp) {
  // RGB32, 2x2: the data's first row (white) is the picture's bottom row.
  const Bytes frame = {255, 255, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Planes p = Convert(dsl::MEDIASUBTYPE_RGB32, 2, 2, frame);
  EXPECT_EQ(p.y, Bytes({0, 0, 255, 255}));
}

// These cases use the pointer-and-length overload. RGB and AYUV frames with odd sides are refused.
// The short cases give less than the layout needs: IYUV 4x4 needs 24 bytes, YUY2 needs 32 and
// RGB24 needs 48. MEDIATYPE_Video is refused even with 24 bytes.
TEST_F(VideoFrameConverterTest, RefusesFramesItCannotConvertWithoutReadingPastThem) {
  struct Case {
    dsl::Guid subtype;
    uint32_t width, height;
    size_t length;
  };
  const Case cases[] = {
      {dsl::MEDIASUBTYPE_RGB24, 3, 2, 18},                                      // odd width
      {dsl::MEDIASUBTYPE_RGB32, 2, 3, 24},                                      // odd height
      {dsl::MEDIASUBTYPE_AYUV, 3, 3, 36},  {dsl::MEDIASUBTYPE_IYUV, 4, 4, 10},  // too short
      {dsl::MEDIASUBTYPE_YUY2, 4, 4, 16},  {dsl::MEDIASUBTYPE_RGB24, 4, 4, 20},
      {dsl::MEDIATYPE_Video, 4, 4, 24},  // not a subtype
  };
  for (const Case& c : cases) {
    VideoFrameConverter converter(c.width, c.height, c.subtype);
    Bytes frame(c.length, 7);
    EXPECT_FALSE(converter.convert(frame.data(), static_cast<int64_t>(frame.size())));
  }
}

// Frames down to one pixel, odd sides included, of every subtype: converted
// or refused by the rules above, and neither the conversion nor the
// renderer's copy into its pooled sample reaches outside a buffer (the frame
// is exactly as long as its layout needs, so AddressSanitizer sees any read
// past it).
TEST_F(VideoFrameConverterTest, TinyAndOddFramesStayInsideEveryBuffer) {
  const dsl::Guid subtypes[] = {dsl::MEDIASUBTYPE_YV12,  dsl::MEDIASUBTYPE_IYUV, dsl::MEDIASUBTYPE_YUY2,
                                dsl::MEDIASUBTYPE_UYVY,  dsl::MEDIASUBTYPE_YVYU, dsl::MEDIASUBTYPE_AYUV,
                                dsl::MEDIASUBTYPE_RGB32, dsl::MEDIASUBTYPE_RGB24};
  for (const dsl::Guid& subtype : subtypes) {
    const bool packed =
        subtype == dsl::MEDIASUBTYPE_YUY2 || subtype == dsl::MEDIASUBTYPE_UYVY || subtype == dsl::MEDIASUBTYPE_YVYU;
    const bool planar = subtype == dsl::MEDIASUBTYPE_YV12 || subtype == dsl::MEDIASUBTYPE_IYUV;
    for (const auto& [width, height] :
         std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}, {3, 5}, {5, 3}, {4, 6}}) {
      const size_t pixels = static_cast<size_t>(width) * height;
      const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
      // Planar frames round the chroma sides up, so 3x3 needs 9 + 2*4 = 17 bytes. Packed rows
      // round the width up to whole pixel pairs of 4 bytes, so 3x5 needs 2*4*5 = 40. RGB needs 3
      // or 4 bytes per pixel.
      const size_t length = planar   ? pixels + 2 * chroma
                            : packed ? static_cast<size_t>((width + 1) / 2) * 4 * height
                                     : pixels * (subtype == dsl::MEDIASUBTYPE_RGB24 ? 3 : 4);
      Bytes frame(length, 90);
      VideoFrameConverter converter(width, height, subtype);
      const bool even = width % 2 == 0 && height % 2 == 0;
      // Planar and packed frames are expected to convert at any size, while RGB and AYUV frames
      // convert only when both sides are even.
      EXPECT_EQ(converter.convert(frame.data(), static_cast<int64_t>(frame.size())), planar || packed || even)
          << width << "x" << height;

      uint8_t* planes[4];
      int32_t lines[4];
      converter.fillPicture(planes, lines);
      // The factory builds a planar 4:2:0 sample of the same size from the converter's planes. The
      // check that its plane sizes sum to no more than bufferSize keeps that copy inside the
      // converter's buffer.
      VideoSampleFactory factory(static_cast<int32_t>(width), static_cast<int32_t>(height),
                                 VideoSample::kLayoutPlanar420);
      const uint8_t* source[VideoSample::kPlaneCount] = {planes[0], planes[1], planes[2], planes[3]};
      VideoSample* sample = factory.getSample(source, true);
      ASSERT_NE(sample, nullptr);
      EXPECT_LE(static_cast<size_t>(sample->planeSizes()[0] + sample->planeSizes()[1] + sample->planeSizes()[2]),
                converter.bufferSize());
    }
  }
}
