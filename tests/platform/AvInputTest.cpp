#include "platform/AvInput.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "platform/FilterGraph.h"
#include "platform/SourceFilter.h"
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
