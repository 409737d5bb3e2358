/*
 * Tests HFrameAVContent, which runs an encoder's pages into an encrypted temporary file. Callers
 * start it with startStreams() and then poll waitClosedFor() until it returns true. After that,
 * dataStatus(), dataSize() and copyData() describe and copy the encrypted bytes. fillMetadata()
 * builds key=value entries from the encoder's streams. addSeekIndex() registers a second, bound
 * content with an aeHFrameWriter. Temporary files are gone once the content has been copied or
 * destroyed.
 */
#include "engine/container/HFrameAVContent.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/container/SeekIndexContent.h"
#include "engine/container/aeHFrameWriter.h"
#include "engine/streams/aeFileOutputStream.h"
#include "tests/engine/ScriptedAVEncoder.h"
#include "tests/engine/TemporaryFileMode.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

// Joins the script's pages in order, giving the plain bytes that the encrypted copy must decrypt
// to.
std::vector<std::uint8_t> Concatenated(const std::vector<ScriptedPage>& script) {
  std::vector<std::uint8_t> bytes;
  for (const auto& page : script) bytes.insert(bytes.end(), page.bytes.begin(), page.bytes.end());
  return bytes;
}

// A content key must be exactly 16 lowercase hexadecimal characters; uppercase letters fail.
bool IsContentKey(const std::string& key) {
  return key.size() == 16 &&
         std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

class aeHFrameAVContentTest : public ::testing::Test {
 protected:
  TestTempDir m_tmp;
  TestTempDir m_out;
};

}  // namespace

TEST_F(aeHFrameAVContentTest, CopiesTheEncryptedStreamAndRemovesItsTemporaryFile) {
  ScriptedAVEncoder encoder(MakeTwoStreamOggScript(7, 1111, 2));
  HFrameAVContent content(&encoder, m_tmp.path());
  content.startStreams();
  // Polls in 100 ms steps with no overall limit, so a content that never closes hangs the test.
  while (!content.waitClosedFor(100)) {
  }
  ASSERT_TRUE(content.dataStatus().ok());
  const std::vector<std::uint8_t> plain = Concatenated(encoder.script());
  ASSERT_NE(plain.size() % 1024, 0u);
  EXPECT_EQ(content.dataSize(), static_cast<std::int64_t>(plain.size()));

  aeFileOutputStream out(m_out.file("copy"));
  // The copy must append at the stream's current position, so the file ends up 3 bytes longer and
  // decryption starts at offset 3.
  ASSERT_TRUE(out.write("xyz", 3).ok());  // the copy lands wherever the file stands
  ASSERT_TRUE(content.copyData(out).ok());
  ASSERT_TRUE(out.close().ok());
  std::vector<std::uint8_t> copied = ReadFileBytes(m_out.file("copy"));
  ASSERT_EQ(copied.size(), plain.size() + 3);
  EXPECT_EQ(DecryptCrx(std::vector<std::uint8_t>(copied.begin() + 3, copied.end()), content.contentKey()), plain);
  EXPECT_TRUE(m_tmp.entries().empty());
}

TEST_F(aeHFrameAVContentTest, MetadataFollowsTheEncodersStreams) {
  struct Case {
    bool audio, video;
    std::int64_t fpsNum;
    std::vector<std::string> keys;
    std::string requiredBitrate;
  };
  const std::vector<std::string> common = {"content-id", "content-type", "content-name"};
  const std::vector<std::string> tail = {"required-bitrate", "content-duration", "encryption-mode", "encryption-key"};
  const std::vector<std::string> audioKeys = {"audio-bitrate", "audio-channels", "audio-sample-rate"};
  const std::vector<std::string> videoKeys = {"video-bitrate", "video-width",   "video-height",
                                              "video-fps-num", "video-fps-den", "video-description"};
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // The required bitrate is the sum of the stream bitrates: 64000 for audio plus 300000 for video
  // gives 364000.
  const Case cases[] = {
      {true, true, 30000, join({common, audioKeys, videoKeys, tail}), "364000"},
      {true, true, 29970, join({common, audioKeys, videoKeys, tail}), "364000"},
      {true, false, 0, join({common, audioKeys, tail}), "64000"},
      {false, true, 25000, join({common, videoKeys, tail}), "300000"},
      {false, false, 0, join({common, tail}), "0"},  // still identifiable and decryptable
  };
  for (const Case& c : cases) {
    ScriptedAVEncoder encoder({});
    encoder.m_hasAudio = c.audio;
    encoder.m_hasVideo = c.video;
    encoder.m_fpsNum = c.fpsNum;
    // The name contains '=', which checks that entries are split only at the first '='.
    encoder.m_name = "Web = 300k";
    HFrameAVContent content(&encoder, m_tmp.path());
    content.setId(4);
    content.fillMetadata();
    TestMetadata meta;
    for (const std::string& entry : content.entries()) {
      auto eq = entry.find('=');
      // Splitting at the first '=' keeps "Web = 300k" whole as the value.
      meta.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    EXPECT_EQ(MetaKeys(meta), c.keys);
    EXPECT_EQ(MetaValue(meta, "content-id"), "4");
    EXPECT_EQ(MetaValue(meta, "content-type"), "norvale-av");
    EXPECT_EQ(MetaValue(meta, "content-name"), "Web = 300k");
    EXPECT_EQ(MetaValue(meta, "required-bitrate"), c.requiredBitrate);
    EXPECT_EQ(MetaValue(meta, "content-duration"), "12345");
    EXPECT_EQ(MetaValue(meta, "encryption-mode"), "crx");
    EXPECT_TRUE(IsContentKey(MetaValue(meta, "encryption-key")));
    if (c.video) {
      EXPECT_EQ(MetaValue(meta, "video-fps-num"), std::to_string(c.fpsNum));
      // With a denominator of 1000, an fps-num of 29970 encodes 29.97 frames a second.
      EXPECT_EQ(MetaValue(meta, "video-fps-den"), "1000");
      EXPECT_EQ(MetaValue(meta, "video-description"), "");
    }
  }
}

TEST_F(aeHFrameAVContentTest, AddsABoundSeekIndexContent) {
  ScriptedAVEncoder encoder(MakeTwoStreamOggScript(5, 300, 1));
  aeFileOutputStream sink(m_out.file("unused"));
  aeHFrameWriter writer(&sink);
  // The writer takes ownership, and the raw pointer stays valid only as long as the writer lives.
  auto owned = std::make_unique<HFrameAVContent>(&encoder, m_tmp.path());
  HFrameAVContent* content = owned.get();
  writer.addContent(std::move(owned));
  content->addSeekIndex(writer);
  ASSERT_EQ(writer.contentCount(), 2);
  // The id is set after the seek index is bound, yet the index reports 3, so it reads the id when
  // asked rather than at binding.
  content->setId(3);
  content->startStreams();
  while (!content->waitClosedFor(100)) {
  }

  SeekIndexContent* index = content->seekIndexContent();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->referencedId(), 3);
  EXPECT_EQ(index->requiredBitrate(), -1);
  index->setId(7);
  index->fillMetadata();
  EXPECT_EQ(index->entries(), (std::vector<std::string>{"content-id=7", "content-type=norvale-av-seek-index",
                                                        "content-ref-id=3", "content-name=Seek Index"}));
  // The index closes on its own after the AV content has closed.
  ASSERT_TRUE(index->waitClosedFor(1000));
  aeFileOutputStream out(m_out.file("index"));
  ASSERT_TRUE(index->copyData(out).ok());
  ASSERT_TRUE(out.close().ok());
  std::vector<std::uint8_t> bytes = ReadFileBytes(m_out.file("index"));
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), index->dataSize());
  std::vector<TestSeekEntry> entries;
  // An empty message means the bytes parsed as a seek index.
  EXPECT_EQ(ParseSeekIndex(bytes, &entries), "");
  EXPECT_FALSE(entries.empty());
}

TEST_F(aeHFrameAVContentTest, KeysDifferAndTemporaryFilesGoWithTheContent) {
  ScriptedAVEncoder encoder({});
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed files" : "named files");
    // Switches between unnamed and named temporary files for this scope only.
    TemporaryFileMode mode(unnamed, "");
    std::string first, second;
    {
      HFrameAVContent a(&encoder, m_tmp.path());
      HFrameAVContent b(&encoder, m_tmp.path());
      first = a.contentKey();
      second = b.contentKey();
      // Where the file system allows it, the files have no name to leave behind.
      EXPECT_EQ(m_tmp.entries().size(), unnamed ? 0u : 2u);
      // Only named files expose a path.
      EXPECT_EQ(a.temporaryPath().empty(), unnamed);
    }
    EXPECT_NE(first, second);
    EXPECT_TRUE(IsContentKey(first));
    // Once both contents are destroyed, their files are gone in either mode.
    EXPECT_TRUE(m_tmp.entries().empty());
  }
}
