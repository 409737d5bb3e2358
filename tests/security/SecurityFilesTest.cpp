/*
 * Checks how security files and auth files are composed from a SecurityForm: where the code-base
 * and document-base hosts land, how the document-base mode changes the layout, that the match key
 * is an MD5 over the phrase and the content lines, and that a missing phrase or a bad row gives no
 * file. Md5sum hashes through the system tool, Form builds a two-host form for either mode, and
 * Texts turns a textLineList into strings for comparison.
 */
#include "security/SecurityFiles.h"

#include "frameWellCommon/desktop/ConfigStore.h"
#include "security/SecretBytes.h"
#include "security/SecretPhrase.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class SecurityFilesTest : public ::testing::Test {
 protected:
  // MD5 by the system's own tool, apart from the code under test.
  std::string Md5sum(const std::string& bytes) const {
    const std::string file = m_dir.file("md5-input");
    WriteFileText(file, bytes);
    FILE* pipe = popen(("md5sum '" + file + "'").c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return "";
    char digest[33] = {};
    const size_t read = fread(digest, 1, 32, pipe);
    pclose(pipe);
    return std::string(digest, read);
  }

  static SecurityForm Form(DocumentBaseMode mode) {
    SecurityForm form;
    // Each row pairs a host with an expiry in grid form; a row with an empty expiry gets no expire
    // suffix in the lines below.
    form.codebase = {{"www.example.com", ""}, {"cdn.example.com", "05/03/2010"}};
    form.documentBase = {{"blog.example.org", ""}, {"news.example.net", "31/12/2011"}};
    form.mode = mode;
    return form;
  }

  static std::vector<std::string> Texts(const textLineList& lines) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < lines.count(); ++i) texts.emplace_back(lines.text(i));
    return texts;
  }

  TestTempDir m_dir;
};

}  // namespace

// In this mode the form gives 24 lines: the code-base hosts start at index 12, and the grid expiry
// is rewritten as day-month-year after ",expire:".
TEST_F(SecurityFilesTest, SameSecurityFileAttachesTheDocumentBaseHosts) {
  const std::optional<textLineList> lines =
      composeSecurityFile(SecretBytes(std::string_view("abcdefgh")), Form(DocumentBaseMode::kSameSecurityFile));
  ASSERT_TRUE(lines);
  const std::vector<std::string> texts = Texts(*lines);
  ASSERT_EQ(texts.size(), 24u);
  EXPECT_EQ(texts[12], "www.example.com");
  EXPECT_EQ(texts[13], "cdn.example.com,expire:5-3-2010");
  EXPECT_EQ(texts[17], "#------------ Document base list -----------");
  EXPECT_EQ(texts[20], "blog.example.org");
  EXPECT_EQ(texts[21], "news.example.net,expire:31-12-2011");
}

TEST_F(SecurityFilesTest, AnotherFileNotesTheListAsExternalAndTheAuthFileHoldsIt) {
  const SecurityForm form = Form(DocumentBaseMode::kAnotherFile);
  const std::optional<textLineList> lines = composeSecurityFile(SecretBytes(std::string_view("abcdefgh")), form);
  ASSERT_TRUE(lines);
  const std::vector<std::string> texts = Texts(*lines);
  // With the list kept elsewhere the file has 20 lines rather than 24, and no document-base host
  // appears in any line.
  ASSERT_EQ(texts.size(), 20u);
  EXPECT_EQ(texts[16], "#------ Document base list is external -----");
  EXPECT_EQ(texts[17], "$external-document-base-list");
  for (const std::string& text : texts) EXPECT_EQ(text.find("blog"), std::string::npos);

  // The auth file holds the document-base hosts from index 4; an empty list still gives its six
  // fixed lines, so two hosts make eight.
  const std::optional<textLineList> auth = composeAuthFile(form.documentBase);
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->count(), 8u);
  EXPECT_EQ(auth->text(4), "blog.example.org");
  EXPECT_EQ(auth->text(5), "news.example.net,expire:31-12-2011");

  const std::optional<textLineList> empty = composeAuthFile({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->count(), 6u) << "an auth file without host lines";
}

// The added host, with blanks around it and a non-ASCII letter, makes the hash cover whatever that
// row became in the written lines.
TEST_F(SecurityFilesTest, KeyIsMd5OfThePhraseAndTheWrittenContentLines) {
  SecurityForm form = Form(DocumentBaseMode::kSameSecurityFile);
  form.expiry = SecurityDate{5, 3, 2010};
  form.codebase.push_back({wxString::FromUTF8("  h\xC3\xA9te.example.com "), ""});
  const std::string phrase = "Secret phrase 1";
  const std::optional<textLineList> lines = composeSecurityFile(SecretBytes(phrase), form);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->text(lines->count() - 3), "5-3-2010") << "the whole file's expiry";

  std::string hashed = phrase;
  // The hashed text is the phrase followed by every line from the code-base list heading at index
  // 9 on, joined with no line ends.
  for (std::size_t i = 9; i < lines->count(); ++i) hashed += std::string(lines->text(i));
  EXPECT_EQ(std::string(lines->text(4)), Md5sum(hashed));
}

// A phrase saved and read back through ConfigStore must give the same key as the one-host sample
// file, so the stored form and the key agree.
TEST_F(SecurityFilesTest, StoredPhraseGivesTheKnownKey) {
  ConfigStore config(wxString::FromUTF8(m_dir.file("framewell.conf").c_str()), "");
  ASSERT_TRUE(storeSecretPhrase(config, SecretBytes(std::string_view("abcdefgh"))));
  const std::optional<SecretBytes> phrase = readSecretPhrase(config);
  ASSERT_TRUE(phrase);
  SecurityForm form;
  form.codebase = {{"www.example.com", ""}};
  form.mode = DocumentBaseMode::kAnotherFile;
  const std::optional<textLineList> lines = composeSecurityFile(*phrase, form);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->text(4), "5bf73e1d8a71ef6966ce3cc77288efc8");
}

// An empty phrase, an impossible date in any row or a host holding a line break each stop
// composition; the same bad date also stops composeAuthFile.
TEST_F(SecurityFilesTest, NothingIsComposedWithoutAPhraseOrWithARowThatCannotBeWritten) {
  const SecurityForm good = Form(DocumentBaseMode::kSameSecurityFile);
  EXPECT_FALSE(composeSecurityFile(SecretBytes(), good)) << "a key without the phrase could be forged";

  SecurityForm badDate = good;
  badDate.documentBase[1].expire = "31/02/2011";
  EXPECT_FALSE(composeSecurityFile(SecretBytes(std::string_view("abcdefgh")), badDate));
  EXPECT_FALSE(composeAuthFile(badDate.documentBase));

  SecurityForm badHost = good;
  badHost.codebase[0].host = "www.example.com\nevil.example.org";
  EXPECT_FALSE(composeSecurityFile(SecretBytes(std::string_view("abcdefgh")), badHost));
}
