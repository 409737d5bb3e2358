/*
 * Checks the big-endian buffer helpers. Each put writes its value most significant byte first at
 * the cursor and advances the cursor by its width, and each get reads that form back and advances
 * the cursor the same way. The second test checks that the forms taking a width and a pointer to a
 * host-order value match the typed forms byte for byte.
 */
#include "engine/runtime/aeByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

TEST(aeByteBufferTest, WritesBigEndianWithTopBitsAndAdvancesCursor) {
  // Filled with 0xEE so that any byte written past the cursor would show.
  std::vector<std::uint8_t> buffer(64, 0xEE);
  std::size_t cursor = 0;
  bufferPutU16BE(1, buffer.data(), cursor);
  EXPECT_EQ(cursor, 2u);
  bufferPutU32BE(1, buffer.data(), cursor);
  EXPECT_EQ(cursor, 6u);
  // 0x8000 and 0x80000001 have the top bit set, so a sign extension or a lost high byte would
  // change the output.
  bufferPutU16BE(0x8000, buffer.data(), cursor);
  bufferPutU32BE(0x80000001u, buffer.data(), cursor);
  bufferPutU64BE(0xFFFFFFFFFFFFFFFFull, buffer.data(), cursor);
  bufferPutU64BE(0x0102030405060708ull, buffer.data(), cursor);
  bufferPutBytes(buffer.data(), cursor, "eoh", 3);
  // The widths 2 + 4 + 2 + 4 + 8 + 8 + 3 add up to 31.
  ASSERT_EQ(cursor, 31u);

  const std::vector<std::uint8_t> expected = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x80, 0x00, 0x00,
                                              0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02,
                                              0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 'e',  'o',  'h'};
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

TEST(aeByteBufferTest, HostOrderFormsMatchTheTypedForms) {
  const std::uint16_t v16 = 0x8001;
  const std::uint32_t v32 = 0x01020304u;
  const std::uint64_t v64 = 0x8877665544332211ull;
  struct Case {
    const void* value;
    int width;
  };
  const Case cases[] = {{&v16, 2}, {&v32, 4}, {&v64, 8}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> typed(12, 0xEE), raw(12, 0xEE);
    // Starting at 1 instead of 0 checks that the cursor, not the start of the buffer, decides
    // where the bytes go.
    std::size_t typedCursor = 1, rawCursor = 1;
    if (c.width == 2) bufferPutU16BE(v16, typed.data(), typedCursor);
    if (c.width == 4) bufferPutU32BE(v32, typed.data(), typedCursor);
    if (c.width == 8) bufferPutU64BE(v64, typed.data(), typedCursor);
    bufferPutIntBE(c.value, c.width, raw.data(), rawCursor);
    EXPECT_EQ(rawCursor, typedCursor) << c.width;
    EXPECT_EQ(raw, typed) << c.width;

    std::uint64_t back = 0;
    std::size_t readCursor = 1;
    bufferGetIntBE(&back, c.width, raw.data(), readCursor);
    EXPECT_EQ(readCursor, rawCursor);
    // Only the first width bytes of back are compared, so the get must leave the value in host
    // order in exactly that many bytes.
    EXPECT_EQ(std::memcmp(&back, c.value, static_cast<std::size_t>(c.width)), 0) << c.width;
  }
}
