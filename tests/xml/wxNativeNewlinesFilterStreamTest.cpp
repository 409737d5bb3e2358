/*
 * Checks that the filter writes each line feed it is given as the line end it was made with. It
 * also checks that, once a parent refuses output, LastWrite counts only the input bytes whose
 * whole output the parent took, and the filter is left failed.
 */
#include "xml/wxNativeNewlinesFilterStream.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <string>

#include "tests/xml/FailingOutputStream.h"

namespace {

std::string Collected(wxMemoryOutputStream& out) {
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(&bytes[0], bytes.size());
  return bytes;
}

TEST(wxNativeNewlinesFilterStreamTest, WritesEveryLineFeedAsTheLineEnd) {
  wxMemoryOutputStream crlfOut, lfOut;
  wxNativeNewlinesFilterStream crlf(crlfOut, "\r\n");
  crlf.Write("a\nb\n", 4);
  EXPECT_EQ(4u, crlf.LastWrite());
  EXPECT_EQ("a\r\nb\r\n", Collected(crlfOut));
  wxNativeNewlinesFilterStream native(lfOut);
  native.Write("a\nb\n", 4);
  EXPECT_EQ("a\nb\n", Collected(lfOut));  // the line end of this platform
}

TEST(wxNativeNewlinesFilterStreamTest, ReportsOnlyWhatTheParentAcceptedAndStaysFailed) {
  struct Row {
    const char* lineEnd;
    size_t capacity;
    size_t consumed;
  };
  // "a\nb\n" is 6 bytes as CR LF: 4 accepted cover "a\n" and "b".
  const Row rows[] = {{"\r\n", 0, 0}, {"\r\n", 2, 1}, {"\r\n", 4, 3}, {"\n", 3, 3}};
  // With capacity 2 and CR LF, the parent takes "a\r", so the line feed is not counted and 1 is
  // reported; with a plain LF the counts match byte for byte.
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.capacity);
    FailingOutputStream parent(row.capacity);
    wxNativeNewlinesFilterStream filter(parent, row.lineEnd);
    filter.Write("a\nb\n", 4);
    EXPECT_EQ(row.consumed, filter.LastWrite());
    EXPECT_FALSE(filter.IsOk());
  }
}

}  // namespace
