/*
 * Checks aeMetadata's block form: a 4-byte big-endian entry count, then each entry as a 2-byte
 * big-endian length followed by "key=value". Reading it back must give the same entries and must
 * fail without moving the cursor when bytes are missing. add refuses an entry whose text would not
 * fit the 2-byte length.
 */
#include "engine/container/aeMetadata.h"

#include <gtest/gtest.h>

#include <vector>

TEST(aeMetadataTest, WritesTheBlockFormAndReadsItBack) {
  aeMetadata meta;
  EXPECT_EQ(meta.add("a", "1"), 1);
  EXPECT_EQ(meta.add("name", "x=y"), 2);
  // Traced: 4 for the count, then "a=1" is 3 bytes plus 2 for its length, and "name=x=y" is 8 plus
  // 2, giving 19.
  EXPECT_EQ(meta.serializedSize(), 4 + (3 + 2) + (8 + 2));

  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(meta.serializedSize()));
  std::size_t cursor = 0;
  meta.write(buffer.data(), cursor);
  EXPECT_EQ(cursor, buffer.size());
  const std::vector<std::uint8_t> expected = {0, 0,   0,   2,   0,   3,   'a', '=', '1', 0,
                                              8, 'n', 'a', 'm', 'e', '=', 'x', '=', 'y'};
  EXPECT_EQ(buffer, expected);

  aeMetadata back;
  cursor = 0;
  ASSERT_TRUE(back.read(buffer.data(), buffer.size(), cursor));
  EXPECT_EQ(back.entries(), meta.entries());
  cursor = 0;
  // One byte short, read fails and leaves the cursor where it started.
  EXPECT_FALSE(back.read(buffer.data(), buffer.size() - 1, cursor));
  EXPECT_EQ(cursor, 0u);
}

TEST(aeMetadataTest, RefusesAnEntryItsLengthFieldCannotHold) {
  aeMetadata meta;
  // "k=" plus 65533 characters of value is 65535 bytes, the largest a 2-byte length holds; one
  // more is refused.
  EXPECT_EQ(meta.add("k", std::string(65535 - 2, 'v')), 1);  // exactly 65535 bytes fits
  EXPECT_TRUE(meta.metadataStatus().ok());
  EXPECT_EQ(meta.add("k", std::string(65535 - 1, 'v')), -1);
  EXPECT_EQ(meta.count(), 1);
  EXPECT_TRUE(meta.metadataStatus().failed());
  EXPECT_NE(meta.metadataStatus().message().find("\"k\""), std::string::npos);
}
