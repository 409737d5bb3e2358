#include "platform/decoding/AvInput.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "platform/decoding/SourceFilter.h"
#include "platform/graph/FilterGraph.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"

// A pipe, a device or a folder never reaches an open that could block: every
// way into a file refuses it at once with its own code.
TEST(AvInputTest, SpecialFilesAreRefusedAtOnce) {
  TestTempDir dir;
  const std::string pipe = dir.file("pipe.avi");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, dir.path(), std::string("/dev/zero")}) {
    auto answers = std::async(std::launch::async, [&] {
      dsl::AvInput input;
      std::unique_ptr<dsl::SourceFilter> filter;
      dsl::FilterGraph graph;
      return std::array<dsl::HRESULT, 3>{input.open(path), dsl::SourceFilter::Create(path, &filter),
                                         graph.RenderFile(path)};
    });
    ASSERT_EQ(answers.wait_for(std::chrono::seconds(1)), std::future_status::ready) << path << " blocked";
    for (dsl::HRESULT hr : answers.get()) EXPECT_EQ(hr, dsl::E_NOT_REGULAR_FILE) << path;
    EXPECT_FALSE(dsl::AvInput::IsRegularFile(path));
  }
  EXPECT_TRUE(dsl::AvInput::IsRegularFile(TestMedia::path("t.wav")));
  dsl::AvInput input;
  EXPECT_EQ(input.open(TestMedia::path("t.wav")), dsl::S_OK);
}

// A file that does not open says why in the system's or the library's words.
TEST(AvInputTest, AFileThatDoesNotOpenSaysWhy) {
  struct Case {
    std::string path;
    const char* problem;
  };
  const Case cases[] = {
      {TestMedia::directory() + "/missing.avi", "No such file or directory"},
      {"/dev/zero", "not a regular file"},
      {TestMedia::path("text.avi"), "Invalid data found when processing input"},
      {TestMedia::path("empty.avi"), "Invalid data found when processing input"},
  };
  for (const Case& c : cases) {
    dsl::AvInput input;
    EXPECT_TRUE(dsl::Failed(input.open(c.path))) << c.path;
    EXPECT_EQ(input.problem(), c.problem) << c.path;
  }
  dsl::AvInput input;
  ASSERT_EQ(input.open(TestMedia::path("t.wav")), dsl::S_OK);
  EXPECT_EQ(input.problem(), "");
}

// The library's own codes and system errors read as the library words them;
// codes that carry no meaning of their own never pass for a system error, nor
// does a decoder's bare -1, while the system's own EPERM keeps its words.
TEST(AvInputTest, ErrorCodesReadAsTheLibraryMeansThem) {
  const std::pair<int, const char*> cases[] = {
      {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
      {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg, patches welcome"},
      {AVERROR_EOF, "End of file"},
      {AVERROR(EACCES), "Permission denied"},
      {AVERROR(ENOMEM), "Cannot allocate memory"},
      {AVERROR(EPERM), "Operation not permitted"},
      {-50531338, "unknown error -50531338"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(dsl::AvErrorText(code), text) << code;
  EXPECT_EQ(dsl::DecoderErrorText(-1), "no reason given, error -1");
  EXPECT_EQ(dsl::DecoderErrorText(AVERROR_INVALIDDATA), "Invalid data found when processing input");
}

// A display matrix is a turn, mirrored when it reverses the picture's
// handedness: the eight orientations read as such, a mirror never as a turn,
// whatever the matrix's scale. Any other angle, and a matrix that shows
// nothing, leave the picture as decoded.
TEST(AvInputTest, ADisplayMatrixReadsAsATurnAndAMirror) {
  // a b c d of the matrix: a point (p, q) of the decoded picture, y down, is
  // shown at (a p + c q, b p + d q).
  struct Case {
    const char* name;
    double a, b, c, d;
    dsl::PictureOrientation expected;
  };
  const double cos45 = std::sqrt(0.5);
  const double nearly = 90.6 * M_PI / 180;
  const Case cases[] = {
      {"upright", 1, 0, 0, 1, {0, false}},
      {"a quarter turn clockwise", 0, 1, -1, 0, {1, false}},
      {"a half turn", -1, 0, 0, -1, {2, false}},
      {"a quarter turn counter-clockwise", 0, -1, 1, 0, {3, false}},
      {"nearly a quarter turn", std::cos(nearly), std::sin(nearly), -std::sin(nearly), std::cos(nearly), {1, false}},
      {"mirrored", -1, 0, 0, 1, {0, true}},
      {"mirrored at twice the size", -2, 0, 0, 2, {0, true}},
      {"flipped upside down", 1, 0, 0, -1, {2, true}},
      {"mirrored across the diagonal", 0, 1, 1, 0, {1, true}},
      {"mirrored across the other diagonal", 0, -1, -1, 0, {3, true}},
      {"an eighth of a turn", cos45, cos45, -cos45, cos45, {0, false}},
      {"an eighth of a turn, mirrored", -cos45, cos45, cos45, cos45, {0, false}},
      {"nothing shown", 0, 0, 0, 0, {0, false}},
  };
  const auto fixed = [](double value) { return static_cast<int32_t>(std::lround(value * 65536)); };
  for (const Case& c : cases) {
    const int32_t matrix[9] = {fixed(c.a), fixed(c.b), 0, fixed(c.c), fixed(c.d), 0, 0, 0, 1 << 30};
    const dsl::PictureOrientation read = dsl::DisplayOrientation(matrix);
    EXPECT_EQ(read.quarterTurns, c.expected.quarterTurns) << c.name;
    EXPECT_EQ(read.mirrored, c.expected.mirrored) << c.name;
  }
  EXPECT_EQ(dsl::DisplayOrientation(nullptr), dsl::PictureOrientation{});
}
