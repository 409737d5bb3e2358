/*
 * Tests makeHostLine, which turns a host and an optional date into one line of the document base
 * list or says why it cannot. Also tests documentBaseList, which collects such lines and writes
 * them as a CRLF section of a textLineList.
 */
#include "security/documentBaseList.h"

#include <gtest/gtest.h>

#include <string>

TEST(documentBaseListTest, HostLinesAreTheHostAsTypedWithAnOptionalDateAndNeverCut) {
  struct Case {
    std::string host;
    bool dated;
    HostLineCheck check;
    std::string line;
  };
  // 255 bytes is the longest line accepted; the cases sit at and just past it, with and without
  // the date suffix.
  const std::string longest(255, 'h');
  // Hosts are kept as typed, spaces included, and the date is written as day-month-year without
  // leading zeros. An empty host is kEmpty. A NUL, CR, LF, tab or DEL anywhere is kControlChar.
  const Case cases[] = {
      {"www.example.com", false, HostLineCheck::kOk, "www.example.com"},
      {" www.example.com  ", false, HostLineCheck::kOk, " www.example.com  "},
      {"  ", false, HostLineCheck::kOk, "  "},
      {"cdn.example.com", true, HostLineCheck::kOk, "cdn.example.com,expire:5-3-2010"},
      {"h\xC3\xA9te.example.com", false, HostLineCheck::kOk, "h\xC3\xA9te.example.com"},
      {longest, false, HostLineCheck::kOk, longest},
      {longest + "h", false, HostLineCheck::kTooLong, ""},
      // ",expire:5-3-2010" is 16 bytes.
      {std::string(255 - 16, 'h'), true, HostLineCheck::kOk, std::string(255 - 16, 'h') + ",expire:5-3-2010"},
      {std::string(255 - 15, 'h'), true, HostLineCheck::kTooLong, ""},
      {"", false, HostLineCheck::kEmpty, ""},
      {"www.example.com\r", false, HostLineCheck::kControlChar, ""},
      {"www.example.com\nevil.example.org", false, HostLineCheck::kControlChar, ""},
      {"www.\texample.com", false, HostLineCheck::kControlChar, ""},
      {std::string("www.example.com\0", 16), false, HostLineCheck::kControlChar, ""},
      {"www.example.com\x7F", false, HostLineCheck::kControlChar, ""},
  };
  for (const Case& c : cases) {
    // The line starts as "untouched", so the test can see that a refused host leaves the output
    // alone.
    std::string line = "untouched";
    // Only the first 30 bytes of the host go into a failure message, which keeps the 256-byte
    // cases short.
    EXPECT_EQ(makeHostLine(c.host, 5, 3, 2010, c.dated, &line), c.check) << c.host.substr(0, 30);
    EXPECT_EQ(line, c.check == HostLineCheck::kOk ? c.line : std::string("untouched")) << c.host.substr(0, 30);
  }
}

TEST(documentBaseListTest, AuthFileForTwoHostsIsItsEightLineSection) {
  documentBaseList list;
  ASSERT_TRUE(list.addHost("blog.example.org"));
  ASSERT_TRUE(list.addHostWithExpiry("news.example.net", 31, 12, 2011));
  // The host with a line break is refused and adds nothing, so the section holds two hosts.
  EXPECT_FALSE(list.addHost("bad\nhost"));
  textLineList lines;
  list.writeSection(lines);
  // Eight lines: a blank, the heading, the $document-base-list marker, a blank, the two hosts, a
  // blank and the closing rule.
  ASSERT_EQ(lines.count(), 8u);
  EXPECT_EQ(lines.bytes(),
            "\r\n"
            "#------------ Document base list -----------\r\n"
            "$document-base-list\r\n"
            "\r\n"
            "blog.example.org\r\n"
            "news.example.net,expire:31-12-2011\r\n"
            "\r\n"
            "#-------------------------------------------\r\n");
}
