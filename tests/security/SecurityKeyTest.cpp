/*
 * Checks that securityKeyFromStoredPhrase turns the phrase saved by storeSecretPhrase into key
 * bytes. It gives no key when the stored hex is absent or is not a valid phrase. Each case uses a
 * fresh ConfigStore over a file in the test's temporary directory.
 */
#include "security/SecurityKey.h"

#include "frameWellCommon/desktop/ConfigStore.h"
#include "security/SecretPhrase.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class SecurityKeyTest : public ::testing::Test {
 protected:
  // The config file sits under the temporary directory, so each test starts with no stored phrase.
  std::string userFile() const { return m_dir.path() + "/config/Brightmoor Works/Framewell Professional3.conf"; }
  ConfigStore MakeStore() const { return ConfigStore(userFile(), ""); }

  TestTempDir m_dir;
};

std::string KeyOf(const ConfigStore& config) {
  const std::optional<SecretBytes> key = securityKeyFromStoredPhrase(config);
  return key ? std::string(key->view()) : std::string("<none>");
}

TEST_F(SecurityKeyTest, TheKeyIsTheStoredPhraseAndOneTerminatingNul) {
  // One phrase is exactly kMaxPhraseBytes long, and one is made only of bytes above 0x7F.
  const std::string phrases[] = {"abcdefgh", "Secret phrase 1", std::string(kMaxPhraseBytes, 'a'),
                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"};
  for (const std::string& phrase : phrases) {
    ConfigStore config = MakeStore();
    ASSERT_TRUE(storeSecretPhrase(config, SecretBytes(phrase)));
    // The key is the phrase bytes followed by exactly one NUL, so its size is the phrase length
    // plus one.
    EXPECT_EQ(KeyOf(config), phrase + std::string(1, '\0')) << phrase;
    // As the job builder reads it: a C string that ends where the phrase ends.
    const std::optional<SecretBytes> key = securityKeyFromStoredPhrase(config);
    ASSERT_TRUE(key);
    // Reading the bytes as a C string stops at that NUL; this matches only because none of these
    // phrases holds a NUL of its own.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key->data())), phrase);
  }
}

TEST_F(SecurityKeyTest, NoValidStoredPhraseGivesNoKey) {
  const wxString stored[] = {"", "5569370a536f35zz", "5569370a536f35"};
  for (const wxString& text : stored) {
    ConfigStore config = MakeStore();
    if (!text.empty()) {
      // Stores raw hex text directly, without storeSecretPhrase, so values the key reader must
      // reject can be set up.
      ASSERT_TRUE(config.SetSecretPhraseHex(text));
    }
    EXPECT_EQ(KeyOf(config), "<none>") << text;
  }
}

}  // namespace
