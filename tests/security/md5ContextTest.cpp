/*
 * Tests md5Context, which takes bytes through update, is closed with final, and is then read with
 * hexDigest or digest. Its digests are checked against fixed known values, against the digest of
 * the same bytes fed at once, and against the system md5sum tool. The update pieces are chosen to
 * straddle the 64-byte block edges.
 */
#include "security/md5Context.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Digest of a whole string fed in one update, used as the reference for the piecewise runs.
std::string Md5Hex(const std::string& bytes) {
  md5Context md5;
  md5.update(bytes.data(), bytes.size());
  md5.final();
  return md5.hexDigest();
}

// MD5 by the system's own tool, apart from the code under test.
std::string Md5sum(const std::string& file) {
  // Runs md5sum on the file and reads only the first 32 characters of its output, the hex digest
  // that comes before the file name.
  FILE* pipe = popen(("md5sum '" + file + "'").c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  // Gives an empty string when the pipe cannot be opened, after the EXPECT above has already
  // recorded the failure.
  if (pipe == nullptr) return "";
  char digest[32];
  const std::size_t read = fread(digest, 1, sizeof digest, pipe);
  pclose(pipe);
  // A short read gives a shorter string, which then fails the comparison.
  return std::string(digest, read);
}

}  // namespace

TEST(md5ContextTest, GivesTheDigestsOfTheStandardTestSuite) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, digest] : vectors) EXPECT_EQ(Md5Hex(input), digest) << '"' << input << '"';
}

TEST(md5ContextTest, PiecewiseUpdatesGiveTheDigestOfTheWhole) {
  std::string bytes;
  // Casting i * 7 to char walks through byte values, so the input holds zero bytes and bytes above
  // 0x7F, all of which must count as data.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);  // zero bytes included
  md5Context pieces;
  std::size_t at = 0;
  // An empty update, pieces just under, at and over one 64-byte block, then the rest in one last
  // call.
  for (std::size_t chunk : {0u, 1u, 63u, 64u, 65u, 200u}) {
    pieces.update(bytes.data() + at, chunk);
    at += chunk;
  }
  pieces.update(bytes.data() + at, bytes.size() - at);
  pieces.final();
  EXPECT_EQ(pieces.hexDigest(), Md5Hex(bytes));

  unsigned char digest[md5Context::kDigestBytes];
  pieces.digest(digest);
  // digest fills kDigestBytes raw bytes; its first byte equals the first two hex digits of
  // hexDigest, so both give the bytes in the same order.
  EXPECT_EQ(digest[0], std::stoi(Md5Hex(bytes).substr(0, 2), nullptr, 16)) << "digest byte 0 comes first";
}

// Lengths about the block's edges (55 and 56 bytes leave room for the length in the last
// block or not), fed in pieces that straddle them.
TEST(md5ContextTest, PiecesOfAnySizeGiveWhatMd5sumGivesForTheSameBytes) {
  struct Case {
    std::size_t length;
    std::vector<std::size_t> pieces;  // taken in turn, over again, until the bytes run out
  };
  // Pairs like {54, 1} for 55 bytes and {63, 2} for 64 bytes make the last piece cross the edge,
  // and the 0 in the last list tests an empty update mid-stream.
  const Case cases[] = {
      {1, {1}}, {55, {54, 1}}, {56, {7}}, {63, {1, 62}}, {64, {63, 2}}, {65, {64, 1}}, {1000, {3, 0, 64, 129, 55}},
  };
  const TestTempDir dir;
  for (const Case& c : cases) {
    std::string bytes;
    for (std::size_t i = 0; i < c.length; ++i) bytes += static_cast<char>(i * 7);  // zero bytes included
    // The same bytes go to a file, so md5sum reads exactly what update saw.
    WriteFileText(dir.file("input"), bytes);
    md5Context md5;
    for (std::size_t at = 0, turn = 0; at < bytes.size(); ++turn) {
      // The piece is cut to what remains, so a list need not divide the length: for 64 bytes with
      // {63, 2} it takes 63, then min(2, 1) = 1.
      const std::size_t piece = std::min(c.pieces[turn % c.pieces.size()], bytes.size() - at);
      md5.update(bytes.data() + at, piece);
      at += piece;
    }
    md5.final();
    EXPECT_EQ(md5.hexDigest(), Md5sum(dir.file("input"))) << c.length << " bytes";
  }
}

TEST(md5ContextTest, BytesAfterFinalChangeNothing) {
  md5Context md5;
  md5.update("abc", 3);
  md5.final();
  // Feeding more and calling final again leaves the digest of "abc", so a closed context cannot be
  // extended with new input.
  md5.update("more", 4);
  md5.final();
  EXPECT_EQ(md5.hexDigest(), "900150983cd24fb0d6963f7d28e17f72");
}
