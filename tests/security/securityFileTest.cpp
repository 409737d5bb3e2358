/*
 * Checks the text that securityFile composes from its code-base hosts, an optional document-base
 * list and an expiry date, byte for byte against shared samples. Compose feeds only the secret
 * phrase into an md5Context and hands it to compose, which writes the lines and the match key. The
 * tests vary the phrase and the hosts to show what the key depends on, and check that refused
 * hosts add no line.
 */
#include "security/securityFile.h"

#include "security/documentBaseList.h"
#include "security/md5Context.h"
#include "security/textLineList.h"
#include "tests/security/SecurityFileSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using securitySamples::Crlf;
using securitySamples::kDashes;

textLineList Compose(securityFile& file, const std::string& phrase) {
  // Only the phrase goes into the digest here; compose adds the content lines to it.
  md5Context md5;
  md5.update(phrase.data(), phrase.size());
  textLineList lines;
  file.compose(md5, lines);
  return lines;
}

// One code-base host and no document-base list set, so the list is kept in a separate file.
textLineList OneHostExternal(const std::string& phrase) {
  securityFile file;
  EXPECT_TRUE(file.addCodebaseHost("www.example.com"));
  return Compose(file, phrase);
}

}  // namespace

TEST(securityFileTest, OneHostWithTheListExternalIsTheNineteenLinesThePlayerReads) {
  const textLineList lines = OneHostExternal("abcdefgh");
  ASSERT_EQ(lines.count(), 19u);
  EXPECT_EQ(lines.bytes(), Crlf(securitySamples::OneHostExternal()));
}

TEST(securityFileTest, HostDatesAttachedListAndExpiryMakeTheThirtyLineFile) {
  securityFile file;
  ASSERT_TRUE(file.addCodebaseHost("www.example.com"));
  ASSERT_TRUE(file.addCodebaseHostWithExpiry("cdn.example.com", 5, 3, 2010));
  documentBaseList documentBase;
  ASSERT_TRUE(documentBase.addHost("blog.example.org"));
  file.setDocumentBaseList(&documentBase);
  file.setExpireDate(31, 12, 2011);

  const textLineList lines = Compose(file, "abcdefgh");
  ASSERT_EQ(lines.count(), 30u);
  EXPECT_EQ(lines.bytes(), Crlf(securitySamples::AttachedWithDates()));
  // 619 bytes with the CRLF line ends the sample is given.
  EXPECT_EQ(lines.bytes().size(), 619u);
  // The match key is readable from the file after compose.
  EXPECT_EQ(file.matchKey(), "5f0bf6a845f5dd5aa5ae9df56eadfb1f");
}

TEST(securityFileTest, MatchKeyDependsOnThePhraseAndOnEveryContentLineButNotOnEmptyLines) {
  // Line index 4 holds the match key; a phrase differing in one character gives a different key.
  EXPECT_EQ(OneHostExternal("abcdefgi").text(4), "3662f65b67cff535ebe71f3f139ec41b");
  // With an empty phrase only the content lines feed the digest.
  EXPECT_EQ(OneHostExternal("").text(4), "3e570bed59167bc69c5d4d74b876b569") << "the content lines alone";

  securityFile otherHost;
  ASSERT_TRUE(otherHost.addCodebaseHost("www.example.co"));
  EXPECT_NE(Compose(otherHost, "abcdefgh").text(4), OneHostExternal("abcdefgh").text(4));

  // A host of blanks only is a host line, not an empty line: it takes part.
  securityFile blankHost;
  ASSERT_TRUE(blankHost.addCodebaseHost("www.example.com"));
  // A host of blanks is accepted as a host.
  ASSERT_TRUE(blankHost.addCodebaseHost("  "));
  EXPECT_NE(Compose(blankHost, "abcdefgh").text(4), OneHostExternal("abcdefgh").text(4));
}

TEST(securityFileTest, EmptyListsLeaveTwoEmptyLinesBetweenTagAndClosingLine) {
  securityFile file;
  documentBaseList documentBase;
  file.setDocumentBaseList(&documentBase);
  const textLineList lines = Compose(file, "abcdefgh");
  // 20 lines, one more than a file with one host, because the empty document-base list is
  // attached.
  ASSERT_EQ(lines.count(), 20u);
  const std::vector<std::string> tail = {
      "$code-base-list",     "", "", kDashes, "", "#------------ Document base list -----------",
      "$document-base-list", "", "", kDashes};
  // The tail starts at line index 10; the failure message counts lines from 1.
  for (std::size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(lines.text(10 + i), tail[i]) << "line " << 11 + i;
}

TEST(securityFileTest, RefusedHostsAddNoLine) {
  securityFile file;
  // A host holding a line break is refused.
  EXPECT_FALSE(file.addCodebaseHost("www.example.com\r\nevil.example.com"));
  // A 240-character host is refused once its expiry is added.
  EXPECT_FALSE(file.addCodebaseHostWithExpiry(std::string(240, 'h'), 5, 3, 2010));
  // 18 lines, one fewer than a file with one host.
  EXPECT_EQ(Compose(file, "abcdefgh").count(), 18u) << "no host line at all";
}
