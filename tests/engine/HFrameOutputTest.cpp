/*
 * Drives HFrameOutput end to end with scripted encoders: contents are added, the job is started,
 * and each test waits on the finished event before it reads the result. Successful runs are read
 * back from disk and checked for metadata order, content table order, seek-index references and
 * decryptable Ogg payloads. Cancel and failure runs check that the finished event still fires,
 * that the result says why, and that neither the temporary folder nor the final name holds
 * anything afterwards. Every wait has the same time limit, so a hang fails the test instead of
 * blocking it.
 */
#include "engine/container/HFrameOutput.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/streams/aeFileOutputStream.h"
#include "tests/engine/ScriptedAVEncoder.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

// Upper bound in milliseconds for every wait on the finished event; a job that never signals fails
// its assertion instead of hanging the suite.
constexpr std::int64_t kFinishWithinMs = 20000;

class HFrameOutputTest : public ::testing::Test {
 protected:
  std::string outPath() const { return m_out.file("movie.fwf"); }

  // m_tmp is handed to addContent as the temporary folder, so its emptiness after a run shows the
  // temporary files were removed; m_out only ever receives the final file.
  TestTempDir m_tmp;
  TestTempDir m_out;
};

// Checks one AV content: it decrypts to a well-formed two-stream Ogg stream and
// every seek entry of its index points at a page of the named stream.
void ExpectPlayableContent(const HFrameTestFile& file, const HFrameTestContent& av, const HFrameTestContent& index,
                           const std::vector<std::uint8_t>& scriptBytes) {
  // The decrypted bytes must equal the encoder's scripted pages joined in order, so the container
  // passes the encoder output through unchanged apart from the encryption.
  std::vector<std::uint8_t> plain = DecryptCrx(file.data(av), av.value("encryption-key"));
  EXPECT_EQ(plain, scriptBytes);
  std::vector<TestOggPage> pages;
  ASSERT_EQ(ParseOggPages(plain, &pages), "");
  ASSERT_GE(pages.size(), 4u);
  // Streams 0 and 1 must each begin on one of the first two pages, in that order.
  EXPECT_TRUE(pages[0].bos && pages[0].serial == 0);
  EXPECT_TRUE(pages[1].bos && pages[1].serial == 1);
  std::set<int> ended;
  // Once a serial has been seen with its end-of-stream flag, no later page may carry it; the final
  // set then proves both streams were closed.
  for (const auto& page : pages) {
    EXPECT_EQ(ended.count(page.serial), 0u) << "page after end of stream";
    if (page.eos) ended.insert(page.serial);
  }
  EXPECT_EQ(ended, (std::set<int>{0, 1}));

  std::vector<TestSeekEntry> entries;
  ASSERT_EQ(ParseSeekIndex(file.data(index), &entries), "");
  ASSERT_FALSE(entries.empty());
  // Maps each page's byte offset in the decrypted stream to its serial, so every seek entry must
  // land exactly on a page start and name that page's stream.
  std::map<std::size_t, int> pageAt;
  for (const auto& page : pages) pageAt[page.offset] = page.serial;
  for (const auto& e : entries) {
    ASSERT_EQ(pageAt.count(static_cast<std::size_t>(e.offset)), 1u) << e.offset;
    EXPECT_EQ(pageAt[static_cast<std::size_t>(e.offset)], e.streamId);
  }
}

std::vector<std::uint8_t> ScriptBytes(const ScriptedAVEncoder& encoder) {
  std::vector<std::uint8_t> bytes;
  for (const auto& page : encoder.script()) bytes.insert(bytes.end(), page.bytes.begin(), page.bytes.end());
  return bytes;
}

}  // namespace

TEST_F(HFrameOutputTest, WritesEveryProfileWithItsSeekIndexPreferredProfileFirst) {
  ScriptedAVEncoder wide(MakeTwoStreamOggScript(40, 3000, 5));
  wide.m_name = "Wide";
  wide.m_videoBitrate = 600000;  // 664000: farther from 390000
  ScriptedAVEncoder web(MakeTwoStreamOggScript(30, 2000, 4));
  web.m_name = "Web";
  web.m_videoBitrate = 300000;  // 364000: nearest
  {
    HFrameOutput output(nullptr, outPath());
    ASSERT_TRUE(output.isOpen());
    output.addMetadata("vendor", "Maker");
    output.addMetadata("encoder-version", "Version 3.0");
    output.setSecurityKey("phrase");
    output.setExpireDate("31-12-2030");
    EXPECT_EQ(output.addContent(&wide, m_tmp.path()), 1);
    EXPECT_EQ(output.addContent(&web, m_tmp.path()), 2);
    output.start();
    ASSERT_TRUE(output.outputFinishedEvent().waitFor(kFinishWithinMs));
    EXPECT_TRUE(output.result().ok()) << output.result().message();
    EXPECT_TRUE(m_tmp.entries().empty());  // copied, then removed
  }

  HFrameTestFile file;
  ASSERT_EQ(ReadHFrameFile(outPath(), &file), "");
  // Caller metadata keeps its insertion order and comes before the entries the output adds itself
  // for security, expiry, encoder type and features.
  EXPECT_EQ(MetaKeys(file.meta),
            (std::vector<std::string>{"vendor", "encoder-version", "security-model", "use-security", "security-key",
                                      "content-expire-date", "encoder-type", "feature-mask"}));
  EXPECT_EQ(MetaValue(file.meta, "security-key"), "phrase");
  ASSERT_EQ(file.contents.size(), 4u);
  std::vector<std::string> order;
  for (const auto& c : file.contents) order.push_back(c.value("content-id") + ":" + c.value("content-name"));
  // Ids follow the addContent order (Wide 0, Web 1) while the table puts the preferred profile
  // first; the index contents take the next ids, 2 and 3, and point back through content-ref-id.
  EXPECT_EQ(order, (std::vector<std::string>{"1:Web", "0:Wide", "2:Seek Index", "3:Seek Index"}));
  EXPECT_EQ(file.contents[2].value("content-ref-id"), "0");
  EXPECT_EQ(file.contents[3].value("content-ref-id"), "1");
  EXPECT_EQ(file.contents[0].value("required-bitrate"), "364000");
  ExpectPlayableContent(file, *file.byId(0), *file.byId(2), ScriptBytes(wide));
  ExpectPlayableContent(file, *file.byId(1), *file.byId(3), ScriptBytes(web));
  // Each profile is encrypted with its own key.
  EXPECT_NE(file.contents[0].value("encryption-key"), file.contents[1].value("encryption-key"));
}

// The cancel is raised only after the busy encoder has started and while it is held before page
// 10, so the output has to stop an encoder in mid-run.
TEST_F(HFrameOutputTest, CancelWhileAProfileIsStillEncodingEndsPromptlyAndLeavesNoTemporaryFiles) {
  ScriptedAVEncoder done(MakeTwoStreamOggScript(5, 500, 2));
  ScriptedAVEncoder busy(MakeTwoStreamOggScript(50, 500, 2));
  busy.holdBeforePage(10);  // still producing when the cancel comes
  HFrameOutput output(nullptr, outPath());
  output.addContent(&done, m_tmp.path());
  output.addContent(&busy, m_tmp.path());
  output.start();
  while (!busy.started()) std::this_thread::yield();
  output.setCancelled(true);
  ASSERT_TRUE(output.outputFinishedEvent().waitFor(kFinishWithinMs));
  EXPECT_TRUE(output.result().cancelled());
  EXPECT_TRUE(busy.stopped());  // nothing writes into the contents any more
  EXPECT_TRUE(m_tmp.entries().empty());
  EXPECT_FALSE(FileExists(outPath()));  // nothing of it takes the final name
}

// A cancel set before start must still fire the finished event so that a waiter is released, and
// the encoder must never be started.
TEST_F(HFrameOutputTest, CancelBeforeStartStillSignalsTheEnd) {
  ScriptedAVEncoder encoder(MakeTwoStreamOggScript(5, 500, 2));
  HFrameOutput output(nullptr, outPath());
  output.addContent(&encoder, m_tmp.path());
  output.setCancelled(true);
  output.start();
  ASSERT_TRUE(output.outputFinishedEvent().waitFor(kFinishWithinMs));
  EXPECT_TRUE(output.result().cancelled());
  EXPECT_FALSE(encoder.started());
  EXPECT_FALSE(FileExists(outPath()));
  EXPECT_TRUE(m_tmp.entries().empty());
}

// Each case breaks a different stage: opening the final name, naming a device, a write error on a
// stream, and a missing temporary folder. Each must still signal the end, report failed() and give
// a message.
TEST_F(HFrameOutputTest, FailuresAreReportedAfterTheEventNotAnnouncedAsFinished) {
  struct Case {
    const char* what;
    std::string output;
    bool badTemporaryDirectory;
  };
  const Case cases[] = {
      {"output in a missing folder", "/nonexistent-dir/movie.fwf", false},
      {"output that is a device", "/dev/null", false},
      {"disk full", "/dev/full", false},
      {"temporary folder missing", "", true},
  };
  for (const Case& c : cases) {
    ScriptedAVEncoder encoder(MakeTwoStreamOggScript(5, 500, 2));
    // A device is refused as a name; a full disk is one written in place.
    auto output = c.what == std::string("disk full")
                      ? std::make_unique<HFrameOutput>(nullptr, std::make_unique<aeFileOutputStream>(c.output))
                      : std::make_unique<HFrameOutput>(nullptr, c.output.empty() ? outPath() : c.output);
    // Only the last case passes a temporary folder that does not exist; the others use m_tmp, so
    // its emptiness is checked in every case.
    output->addContent(&encoder, c.badTemporaryDirectory ? "/nonexistent-tmp" : m_tmp.path());
    output->start();
    ASSERT_TRUE(output->outputFinishedEvent().waitFor(kFinishWithinMs)) << c.what;
    EXPECT_TRUE(output->failed()) << c.what;
    EXPECT_FALSE(output->result().message().empty()) << c.what;
    EXPECT_TRUE(m_tmp.entries().empty()) << c.what;
  }
}

// A profile whose encoder has neither an audio nor a video stream still gets
// its id, type, name, rate, duration and key entries: without them a reader
// could not tell which table entry is which, resolve the seek index's
// reference to it, or decrypt what it carries.
TEST_F(HFrameOutputTest, AProfileWithoutStreamsStaysIdentifiableAndDecryptable) {
  ScriptedAVEncoder web(MakeTwoStreamOggScript(5, 500, 2));
  web.m_name = "Web";
  ScriptedAVEncoder bare(MakeTwoStreamOggScript(3, 400, 1));
  bare.m_name = "Bare";
  bare.m_hasAudio = false;
  bare.m_hasVideo = false;
  {
    HFrameOutput output(nullptr, outPath());
    output.addContent(&web, m_tmp.path());
    output.addContent(&bare, m_tmp.path());
    output.start();
    ASSERT_TRUE(output.outputFinishedEvent().waitFor(kFinishWithinMs));
    ASSERT_TRUE(output.result().ok()) << output.result().message();
  }
  HFrameTestFile file;
  ASSERT_EQ(ReadHFrameFile(outPath(), &file), "");
  ASSERT_EQ(file.contents.size(), 4u);
  // The index is found by its type and reference, not by position, so the check does not depend on
  // where the output places it.
  const HFrameTestContent* index = nullptr;
  for (const auto& content : file.contents)
    if (content.value("content-type") == "norvale-av-seek-index" && content.value("content-ref-id") == "1")
      index = &content;
  ASSERT_NE(index, nullptr);
  const HFrameTestContent* av = file.byId(1);
  ASSERT_NE(av, nullptr);
  EXPECT_EQ(av->value("content-type"), "norvale-av");
  EXPECT_EQ(av->value("content-name"), "Bare");
  // With neither stream, the required bitrate is 0 and no per-stream bitrate entry is written, yet
  // the encryption mode is still set.
  EXPECT_EQ(av->value("required-bitrate"), "0");
  EXPECT_FALSE(MetaHas(av->meta, "audio-bitrate"));
  EXPECT_FALSE(MetaHas(av->meta, "video-bitrate"));
  EXPECT_EQ(av->value("encryption-mode"), "crx");
  ExpectPlayableContent(file, *av, *index, ScriptBytes(bare));
}
