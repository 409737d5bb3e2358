/*
 * Checks the crx encrypting stream, made directly or through CryptStreamFactory from a hex key. It
 * covers a known answer, that the ciphertext does not depend on how the plaintext is cut into
 * writes, that closing it closes the stream it writes to, and which keys and modes are refused.
 * EncryptInPieces encrypts into a file and reads the file back.
 */
#include "engine/streams/aeCryptedCrxOutputStream.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/streams/CryptStreamFactory.h"
#include "engine/streams/aeFileOutputStream.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // Adding i / 251 makes bytes 256 positions apart differ, so the pattern never lines up with a
  // one-byte counter.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::vector<std::uint8_t> EncryptInPieces(const std::vector<std::uint8_t>& plain,
                                          const std::vector<std::size_t>& pieces, const std::string& path) {
  aeFileOutputStream file(path);
  auto crx = CryptStreamFactory::createEncryptedStream(CryptStreamFactory::kCrx, "0123456789abcdef", &file);
  EXPECT_TRUE(crx);
  std::size_t at = 0;
  for (std::size_t piece : pieces) {
    EXPECT_TRUE(crx->write(plain.data() + at, piece).ok());
    at += piece;
  }
  EXPECT_EQ(at, plain.size());
  // bytesWritten must equal the plaintext length taken in, whatever the cuts.
  EXPECT_EQ(crx->bytesWritten(), static_cast<std::int64_t>(plain.size()));
  EXPECT_TRUE(crx->close().ok());
  return ReadFileBytes(path);
}

}  // namespace

TEST(aeCryptedCrxOutputStreamTest, KnownAnswerUsesTheKeyReversed) {
  TestTempDir dir;
  const std::vector<std::uint8_t> plain = {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0xff};
  std::vector<std::uint8_t> encrypted = EncryptInPieces(plain, {plain.size()}, dir.file("kat"));
  // Positions 0..7 use ef cd ab 89 67 45 23 01; position 8 starts over with ef.
  const std::vector<std::uint8_t> expected = {0xa0, 0xaa, 0xcc, 0xda, 0x67, 0x45, 0x23, 0x01, 0xef, 0xff ^ 0xcd};
  // Each byte is the plaintext XOR its key byte, so the zero bytes at positions 4 to 8 come out as
  // the key bytes themselves.
  EXPECT_EQ(encrypted, expected);
}

TEST(aeCryptedCrxOutputStreamTest, OutputDoesNotDependOnHowWritesAreCut) {
  TestTempDir dir;
  const std::vector<std::uint8_t> plain = Pattern(3010);
  const std::vector<std::uint8_t> whole = EncryptInPieces(plain, {3010}, dir.file("whole"));
  EXPECT_EQ(DecryptCrx(whole, "0123456789abcdef"), plain);

  const std::vector<std::vector<std::size_t>> cuts = {
      {10, 3000}, {1023, 1, 1986}, {1024, 1024, 962}, {1025, 1985}, std::vector<std::size_t>(3010, 1)};
  for (const auto& cut : cuts) EXPECT_EQ(EncryptInPieces(plain, cut, dir.file("cut")), whole) << cut.size();
}

TEST(aeCryptedCrxOutputStreamTest, CloseClosesTheInnerStreamAndWakesItsWaiter) {
  TestTempDir dir;
  aeFileOutputStream file(dir.file("inner"));
  aeCryptedCrxOutputStream crx(&file);
  ASSERT_TRUE(crx.setKey("00112233445566778899"));
  // The waiter blocks until the inner file is closed, so the join can return only after
  // crx.close() has closed it.
  std::thread waiter([&] { file.waitUntilClosed(); });
  ASSERT_TRUE(crx.write("abc", 3).ok());
  EXPECT_FALSE(file.isClosed());
  EXPECT_TRUE(crx.close().ok());
  waiter.join();
  EXPECT_TRUE(file.isClosed());
  EXPECT_TRUE(crx.isClosed());
  EXPECT_TRUE(crx.close().ok());  // twice is harmless
  EXPECT_EQ(ReadFileBytes(dir.file("inner")).size(), 3u);
}

TEST(aeCryptedCrxOutputStreamTest, RefusesMissingKeysAndUnknownModes) {
  TestTempDir dir;
  aeFileOutputStream file(dir.file("x"));
  EXPECT_EQ(CryptStreamFactory::modeName(0), std::string("crx"));
  EXPECT_EQ(CryptStreamFactory::modeName(1), nullptr);
  EXPECT_EQ(CryptStreamFactory::createEncryptedStream(1, "0123456789abcdef", &file), nullptr);
  // Both an empty key and the three-digit key "abc" are refused, and no stream is made.
  EXPECT_EQ(CryptStreamFactory::createEncryptedStream(0, "", &file), nullptr);
  EXPECT_EQ(CryptStreamFactory::createEncryptedStream(0, "abc", &file), nullptr);

  aeCryptedCrxOutputStream keyless(&file);
  // A stream with no key fails its writes and passes nothing on to the file.
  EXPECT_TRUE(keyless.write("abc", 3).failed());
  EXPECT_EQ(file.bytesWritten(), 0);
}
