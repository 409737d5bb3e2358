/*
 * Checks that SecretBytes holds text as its UTF-8 bytes and converts back only when those bytes
 * are valid UTF-8, and that moving hands the bytes on and leaves the source empty.
 */
#include "security/SecretBytes.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

#include <utility>

namespace {
class SecretBytesTest : public ::testing::Test {};
}  // namespace

TEST_F(SecretBytesTest, TextBecomesItsUtf8BytesAndBack) {
  const wxString text = wxString::FromUTF8("caf\xC3\xA9 J");
  const SecretBytes bytes = SecretBytes::FromText(text);
  EXPECT_EQ(bytes.view(), "caf\xC3\xA9 J");
  EXPECT_TRUE(bytes.IsValidUtf8());
  EXPECT_EQ(bytes.ToText(), text);

  // A lone 0xC3 lead byte with no continuation is invalid UTF-8, and ToText then gives an empty
  // string rather than part of the text.
  const SecretBytes broken(std::string_view("ab\xC3", 3));
  EXPECT_FALSE(broken.IsValidUtf8());
  EXPECT_EQ(broken.ToText(), "");
}

// Both move construction and move assignment are checked, since each must empty its source.
TEST_F(SecretBytesTest, MovingHandsTheBytesOverAndLeavesNothingBehind) {
  SecretBytes first(std::string_view("phrase one"));
  SecretBytes second(std::move(first));
  EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(second.view(), "phrase one");

  SecretBytes third(std::string_view("another"));
  third = std::move(second);
  EXPECT_TRUE(second.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(third.view(), "phrase one");
}
