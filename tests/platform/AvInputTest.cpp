#include "platform/AvInput.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <memory>
#include <string>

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
