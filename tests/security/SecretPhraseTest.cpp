/*
 * Checks how the secret phrase is stored (lower-case hex of its scrambled bytes), which stored
 * texts decode back, how a phrase is judged before saving, and its trip through a configuration
 * file. The fixture's temporary directory holds the file; userFile builds its path there, and
 * MakeStore opens a new ConfigStore over it for each read, so a read sees what is on disk.
 */
#include "security/SecretPhrase.h"

#include "frameWellCommon/desktop/ConfigStore.h"
#include "tests/support/TestFiles.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

class SecretPhraseTest : public ::testing::Test {
 protected:
  std::string userFile() const { return m_dir.path() + "/config/Brightmoor Works/Framewell Professional3.conf"; }
  ConfigStore MakeStore() const { return ConfigStore(userFile(), ""); }

  // A configuration file written by hand, not by the store.
  void WriteConfig(const std::string& text) const {
    // The configuration file sits several folders below the temporary directory, so those folders
    // are created before the write.
    std::filesystem::create_directories(std::filesystem::path(userFile()).parent_path());
    WriteFileText(userFile(), text);
  }

  TestTempDir m_dir;
};

std::string Decoded(const wxString& stored) {
  const std::optional<SecretBytes> phrase = decodeStoredPhrase(stored);
  return phrase ? std::string(phrase->view()) : std::string("<none>");
}

}  // namespace

// The first two outputs are the scrambler's own known results; the UTF-8 case shows the length
// counted in bytes, giving sixteen hex digits.
TEST_F(SecretPhraseTest, PhraseIsStoredAsLowerCaseHexOfItsScrambledBytes) {
  EXPECT_EQ(encodeStoredPhrase(SecretBytes(std::string_view("abcdefgh"))), "5528f439566b7182");
  EXPECT_EQ(encodeStoredPhrase(SecretBytes(std::string_view("Secret phrase 1"))), "281245268d9b1544c0a24b1aaf7e0b");
  const std::string utf8 =
      encodeStoredPhrase(SecretBytes::FromText(wxString::FromUTF8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9")));
  EXPECT_EQ(utf8, "5dc3f4005dc3f400") << "four accented letters are eight bytes";
}

// Decoding accepts only text that the encoder would give for a phrase the check accepts, so odd
// length, non-hex, blanks, non-ASCII digits, fewer than eight bytes, refused characters, bytes
// that are not UTF-8 and more than kMaxPhraseBytes all give no phrase.
TEST_F(SecretPhraseTest, OnlyAStoredTextThatAValidPhraseGivesDecodes) {
  struct Case {
    wxString stored;
    std::string phrase;
  };
  // Encoded phrases one byte over the limit and exactly at it, so the cases cover both sides of
  // kMaxPhraseBytes.
  const std::string tooLong = encodeStoredPhrase(SecretBytes(std::string(kMaxPhraseBytes + 1, 'a')));
  const std::string longest = encodeStoredPhrase(SecretBytes(std::string(kMaxPhraseBytes, 'a')));
  const Case cases[] = {
      {"5528f439566b7182", "abcdefgh"},
      {"5569370A536F3508", "abcdefgh"},  // upper-case digits, as the hex decoder reads them
      {"281245268d9b1544c0a24b1aaf7e0b", "Secret phrase 1"},
      {"", "<none>"},
      {"5569370a536f350", "<none>"},   // odd length
      {"5569370a536f35zz", "<none>"},  // not hex; the decoder alone would read "zz" as 0x10
      {"5569370a536f 508", "<none>"},
      {wxString::FromUTF8("5569370a536f35\xC3\xA9"), "<none>"},
      {"5569370a536f35", "<none>"},  // seven bytes: shorter than any phrase the dialog saves
      {encodeStoredPhrase(SecretBytes(std::string_view("abcdefg("))), "<none>"},  // a refused character
      {"5dffa2005dffa200", "<none>"},  // eight 0xFF bytes: allowed bytes, but not text
      {tooLong, "<none>"},
      {longest, std::string(kMaxPhraseBytes, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.stored), c.phrase) << c.stored;
}

// Characters are judged before length: a lone "(" gives kIllegalChars, not kTooShort. Length
// counts bytes, so three two-byte letters plus "a" make seven and are too short, while eight 0xFF
// bytes pass the length test and then fail as kNotText.
TEST_F(SecretPhraseTest, PhraseCheckJudgesCharactersThenLengthInBytes) {
  struct Case {
    std::string phrase;
    PhraseCheck check;
  };
  const Case cases[] = {
      {"abcdefgh", PhraseCheck::kOk},
      {"abc defJ", PhraseCheck::kOk},  // a blank and "J" pass, though the refusal message names neither
      {"abcdefg(", PhraseCheck::kIllegalChars},
      {"(", PhraseCheck::kIllegalChars},
      {"abcdefgh\n", PhraseCheck::kIllegalChars},
      {"abcdefg", PhraseCheck::kTooShort},
      {"", PhraseCheck::kTooShort},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", PhraseCheck::kOk},  // four characters, eight bytes
      {"\xC3\xA9\xC3\xA9\xC3\xA9"
       "a",
       PhraseCheck::kTooShort},
      {std::string(kMaxPhraseBytes, 'x'), PhraseCheck::kOk},
      {std::string(kMaxPhraseBytes + 1, 'x'), PhraseCheck::kTooLong},
      {std::string(8, '\xFF'), PhraseCheck::kNotText},
  };
  for (const Case& c : cases) {
    // Failure output shows only the first 20 characters and the byte count, so the cases at the
    // length limit stay readable.
    EXPECT_EQ(checkSecretPhrase(SecretBytes(c.phrase)), c.check)
        << c.phrase.substr(0, 20) << " (" << c.phrase.size() << " bytes)";
  }
}

// Storing writes a General group with the encoded phrase under the key ID; the mode check masks
// off the file-type bits and leaves only the permission bits.
TEST_F(SecretPhraseTest, StoredPhraseIsOnDiskAndReadsBackThroughAFreshStore) {
  ConfigStore store = MakeStore();
  ASSERT_TRUE(storeSecretPhrase(store, SecretBytes(std::string_view("Secret phrase 1"))));
  EXPECT_EQ(ReadFileText(userFile()), "[General]\nID=281245268d9b1544c0a24b1aaf7e0b\n");

  const std::optional<SecretBytes> phrase = readSecretPhrase(MakeStore());
  ASSERT_TRUE(phrase);
  EXPECT_EQ(phrase->view(), "Secret phrase 1");

  struct stat info {};
  ASSERT_EQ(stat(userFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the owner may read the phrase";
}

// Files written by hand test the read path by itself: a missing key, an empty value, odd-length or
// non-hex text, and an ID that exists only as a group name each read as no phrase.
TEST_F(SecretPhraseTest, StoredValuesWrittenByOthersAreReadOnlyWhenValid) {
  struct Case {
    std::string file;
    std::string phrase;
  };
  const Case cases[] = {
      {"[General]\nID=5528f439566b7182\n", "abcdefgh"},
      {"[General]\ntmpDir=/t\n", "<none>"},
      {"[General]\nID=\n", "<none>"},
      {"[General]\nID=5569370a536f350\n", "<none>"},
      {"[General]\nID=zz69370a536f3508\n", "<none>"},
      {"[General/ID]\nx=5528f439566b7182\n", "<none>"},  // a group of the name holds no phrase
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file, and a new store is opened so it reads the new contents.
    WriteConfig(c.file);
    const std::optional<SecretBytes> phrase = readSecretPhrase(MakeStore());
    EXPECT_EQ(phrase ? std::string(phrase->view()) : "<none>", c.phrase) << c.file;
  }
  std::filesystem::remove(userFile());
  EXPECT_FALSE(readSecretPhrase(MakeStore())) << "no configuration file";
}

// Each failure comes from the wrong kind of entry where the path needs another: a regular file
// where the configuration folder would be, then a folder where the file itself would be.
TEST_F(SecretPhraseTest, StoreReportsFailureWhenTheFileCannotBeWritten) {
  // The configuration folder's place is taken by a regular file.
  WriteFileText(m_dir.file("config"), "not a folder");
  ConfigStore blocked = MakeStore();
  EXPECT_FALSE(storeSecretPhrase(blocked, SecretBytes(std::string_view("abcdefgh"))));
  EXPECT_FALSE(readSecretPhrase(blocked));

  // The file's place is taken by a folder.
  TestTempDir other;
  std::filesystem::create_directories(other.file("framewell.conf"));
  ConfigStore folderInTheWay(other.file("framewell.conf"), "");
  EXPECT_FALSE(storeSecretPhrase(folderInTheWay, SecretBytes(std::string_view("abcdefgh"))));
}

// The store refuses any phrase that reading would reject, so the configuration file is never even
// created.
TEST_F(SecretPhraseTest, PhraseTheReadPathWouldRefuseIsNeverStored) {
  ConfigStore store = MakeStore();
  for (const std::string& phrase :
       {std::string("short"), std::string("abcdefg("), std::string(kMaxPhraseBytes + 1, 'a')}) {
    EXPECT_FALSE(storeSecretPhrase(store, SecretBytes(phrase))) << phrase.substr(0, 20);
  }
  EXPECT_FALSE(FileExists(userFile()));
}
