/*
 * Tests aeSimpleOggOutput, which runs a ScriptedAVEncoder and writes its Ogg pages unchanged,
 * either to a file at a path or to a stream it is given. Each run is started, waited on through
 * outputFinishedEvent with a 20 s bound, and judged by result(). The tests compare the written
 * bytes with the encoder's script. A cancel before or during encoding must stop the encoder and
 * leave no file. An unopenable path, a full stream or a job never started must report failure or
 * leave nothing behind.
 */
#include "engine/container/aeSimpleOggOutput.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "engine/streams/AbstractOutputStream.h"
#include "tests/engine/ScriptedAVEncoder.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

// Bound in ms on each wait; a run that never signals fails the test instead of hanging it.
constexpr std::int64_t kFinishWithinMs = 20000;

// Keeps what is written in memory; once `failAfterBytes` bytes are in, every
// later write fails as a full disk would.
class MemoryStream : public AbstractOutputStream {
 public:
  explicit MemoryStream(std::int64_t failAfterBytes = -1) : m_failAfter(failAfterBytes) {}
  Status write(const void* data, std::size_t length) override {
    // Once failed, the stream stays failed: later writes return the stored status and write
    // nothing.
    if (!status().ok()) return status();
    // The whole write is checked: with a 3000-byte limit, a write that would take the total past
    // 3000 fails entirely, even if part of it would fit.
    if (m_failAfter >= 0 && bytesWritten() + static_cast<std::int64_t>(length) > m_failAfter)
      return fail(Status::Error("No space left on the device"));
    const auto* from = static_cast<const std::uint8_t*>(data);
    {
      // Guards the buffer so bytes() can be read from the test thread while another thread writes.
      std::lock_guard<std::mutex> lock(m_lock);
      m_bytes.insert(m_bytes.end(), from, from + length);
    }
    addBytes(static_cast<std::int64_t>(length));
    return Status::Ok();
  }
  Status padTo(std::int64_t) override { return Status::Ok(); }
  Status close() override {
    // Closing reports the stream's status, so closing after a full-disk failure still returns that
    // error.
    if (!isClosed()) setClosed();
    return status();
  }
  std::vector<std::uint8_t> bytes() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bytes;
  }

 private:
  std::int64_t m_failAfter;
  mutable std::mutex m_lock;
  std::vector<std::uint8_t> m_bytes;
};

// Concatenates every scripted page: the exact bytes an unencrypted output must hold.
std::vector<std::uint8_t> ScriptBytes(const ScriptedAVEncoder& encoder) {
  std::vector<std::uint8_t> bytes;
  for (const auto& page : encoder.script()) bytes.insert(bytes.end(), page.bytes.begin(), page.bytes.end());
  return bytes;
}

class aeSimpleOggOutputTest : public ::testing::Test {
 protected:
  // Every test writes the same name inside a fresh temporary folder, whose listing shows what was
  // left behind.
  std::string path() const { return m_dir.file("profile.ogg"); }
  TestTempDir m_dir;
};

}  // namespace

TEST_F(aeSimpleOggOutputTest, WritesTheProfilesPagesUnencryptedToAFileOrAGivenStream) {
  // The same check runs once with the output opening the file itself and once with it writing to a
  // MemoryStream it owns.
  for (bool toFile : {true, false}) {
    auto owned = std::make_unique<ScriptedAVEncoder>(MakeTwoStreamOggScript(6, 700, 2));
    // Raw pointers are taken before the unique_ptrs move into the output, so encoder and stream
    // can still be inspected afterwards.
    ScriptedAVEncoder* encoder = owned.get();
    auto ownedStream = std::make_unique<MemoryStream>();
    MemoryStream* stream = ownedStream.get();
    auto output = toFile ? std::make_unique<aeSimpleOggOutput>(nullptr, path(), std::move(owned))
                         : std::make_unique<aeSimpleOggOutput>(nullptr, std::move(ownedStream), std::move(owned));
    ASSERT_TRUE(output->isOpen());
    output->start();
    ASSERT_TRUE(output->outputFinishedEvent().waitFor(kFinishWithinMs)) << toFile;
    ASSERT_TRUE(output->result().ok()) << output->result().message();
    const std::vector<std::uint8_t> expected = ScriptBytes(*encoder);
    const std::vector<std::uint8_t> written = toFile ? ReadFileBytes(path()) : stream->bytes();
    EXPECT_EQ(written, expected) << toFile;
    std::vector<TestOggPage> pages;
    // An empty string from the parser means the bytes are well-formed Ogg pages.
    EXPECT_EQ(ParseOggPages(written, &pages), "");
    // Destroyed before the next pass reuses the same path.
    output.reset();
  }
  EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"profile.ogg"});  // a finished file stays
}

TEST_F(aeSimpleOggOutputTest, CancelStopsTheEncoderAndLeavesNoFile) {
  struct Case {
    const char* what;
    bool beforeStart;
  };
  for (const Case& c : {Case{"while encoding", false}, Case{"before start", true}}) {
    auto owned = std::make_unique<ScriptedAVEncoder>(MakeTwoStreamOggScript(50, 500, 2));
    ScriptedAVEncoder* encoder = owned.get();
    encoder->holdBeforePage(10);  // still producing when the cancel comes
    aeSimpleOggOutput output(nullptr, path(), std::move(owned));
    // Cancelling before start must keep the encoder from ever starting.
    if (c.beforeStart) output.setCancelled(true);
    output.start();
    if (!c.beforeStart) {
      while (encoder->bytesWritten() == 0) std::this_thread::yield();
      output.setCancelled(true);
    }
    ASSERT_TRUE(output.outputFinishedEvent().waitFor(kFinishWithinMs)) << c.what;
    EXPECT_TRUE(output.result().cancelled()) << c.what;
    EXPECT_EQ(encoder->started(), !c.beforeStart) << c.what;
    if (!c.beforeStart) {
      EXPECT_TRUE(encoder->stopped()) << c.what;  // nothing writes into the stream any more
    }
    // In both cases the partly written or never written file is gone.
    EXPECT_TRUE(m_dir.entries().empty()) << c.what;
  }
}

TEST_F(aeSimpleOggOutputTest, FailuresAreReportedAndLeaveNoFileOfItsOwn) {
  {
    // The folder does not exist, so the output is not open, yet start must still finish with a
    // failure and a message.
    aeSimpleOggOutput output(nullptr, "/nonexistent-dir/profile.ogg",
                             std::make_unique<ScriptedAVEncoder>(MakeTwoStreamOggScript(5, 500, 2)));
    EXPECT_FALSE(output.isOpen());
    output.start();
    ASSERT_TRUE(output.outputFinishedEvent().waitFor(kFinishWithinMs));
    EXPECT_TRUE(output.failed());
    EXPECT_FALSE(output.result().message().empty());
  }
  {
    // The stream refuses the first write that would pass 3000 bytes, and the output must pass on
    // that stream's own message.
    auto stream = std::make_unique<MemoryStream>(3000);
    aeSimpleOggOutput output(nullptr, std::move(stream),
                             std::make_unique<ScriptedAVEncoder>(MakeTwoStreamOggScript(20, 500, 2)));
    output.start();
    ASSERT_TRUE(output.outputFinishedEvent().waitFor(kFinishWithinMs));
    EXPECT_TRUE(output.failed());
    EXPECT_NE(output.result().message().find("No space left"), std::string::npos) << output.result().message();
  }
  {
    // A job dropped before it ran leaves nothing either: its file never had a name.
    aeSimpleOggOutput output(nullptr, path(), std::make_unique<ScriptedAVEncoder>(MakeTwoStreamOggScript(5, 500, 2)));
    EXPECT_TRUE(output.isOpen());
    // Being open does not mean the file exists yet.
    EXPECT_FALSE(FileExists(path()));
  }
  // None of the three cases leaves anything in the folder.
  EXPECT_TRUE(m_dir.entries().empty());
}
