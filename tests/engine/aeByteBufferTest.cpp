#include "engine/aeByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(aeByteBufferTest, WritesBigEndianWithTopBitsAndAdvancesCursor) {
  std::vector<std::uint8_t> buffer(64, 0xEE);
  std::size_t cursor = 0;
  bufferPutU16BE(1, buffer.data(), cursor);
  EXPECT_EQ(cursor, 2u);
  bufferPutU32BE(1, buffer.data(), cursor);
  EXPECT_EQ(cursor, 6u);
  bufferPutU16BE(0x8000, buffer.data(), cursor);
  bufferPutU32BE(0x80000001u, buffer.data(), cursor);
  bufferPutU64BE(0xFFFFFFFFFFFFFFFFull, buffer.data(), cursor);
  bufferPutU64BE(0x0102030405060708ull, buffer.data(), cursor);
  bufferPutBytes(buffer.data(), cursor, "eoh", 3);
  ASSERT_EQ(cursor, 31u);

  const std::vector<std::uint8_t> expected = {
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x80, 0x00, 0x00, 0x01,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04,
      0x05, 0x06, 0x07, 0x08, 'e',  'o',  'h'};
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 31), expected);
  EXPECT_EQ(buffer[31], 0xEE);  // nothing written past the cursor

  cursor = 0;
  EXPECT_EQ(bufferGetU16BE(buffer.data(), cursor), 1u);
  EXPECT_EQ(bufferGetU32BE(buffer.data(), cursor), 1u);
  EXPECT_EQ(bufferGetU16BE(buffer.data(), cursor), 0x8000u);
  EXPECT_EQ(bufferGetU32BE(buffer.data(), cursor), 0x80000001u);
  EXPECT_EQ(bufferGetU64BE(buffer.data(), cursor), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(bufferGetU64BE(buffer.data(), cursor), 0x0102030405060708ull);
  char tail[3];
  bufferGetBytes(buffer.data(), cursor, tail, 3);
  EXPECT_EQ(std::string(tail, 3), "eoh");
  EXPECT_EQ(cursor, 31u);
}
