/*
 * Drives aeStreamManager end to end. FakeProviders feed Ogg header and data packets, the manager
 * runs on its own thread after start, and the tests parse what it writes. They check that header
 * pages come first, data pages interleave by start time with audio winning ties, and the run waits
 * for a late stream. They also check that stop and destruction end a stuck run with outputs
 * closed, and that sync pages reach listeners and the seek index. The last test runs the manager
 * inside an AVContentEncoder under HFrameOutput and reads back the encrypted, indexed media file.
 */
#include "engine/ogg/aeStreamManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/container/HFrameOutput.h"
#include "engine/encoders/AVContentEncoder.h"
#include "engine/ogg/OggStreamStateWrapper.h"
#include "engine/ogg/StreamListener.h"
#include "engine/ogg/StreamProvider.h"
#include "engine/runtime/aeEvent.h"
#include "engine/streams/aeFileOutputStream.h"
#include "tests/support/HFrameTestReader.h"
#include "tests/support/TestFiles.h"

namespace {

// A provider over a real Ogg stream state whose pages are fed by the test:
// every data packet becomes its own page (flush threshold = packet samples).
class FakeProvider : public StreamProvider {
 public:
  // The time base turns samples into milliseconds as samples * num / den: 1000/1000 makes one
  // sample 1 ms, 1000/44100 makes 44100 samples 1000 ms.
  FakeProvider(int serial, std::int64_t num, std::int64_t den) : m_wrapper(serial, "fake"), m_num(num), m_den(den) {}

  bool isVideo() const override { return false; }
  std::int32_t kindCode() const override { return 0; }
  std::int64_t timeNumerator() const override { return m_num; }
  std::int64_t timeDenominator() const override { return m_den; }
  OggPageSource* pageSource() override { return &m_wrapper; }
  OggPacketSink* packetSink() override { return &m_wrapper; }
  aeEvent& setupCompletedEvent() override { return m_setup; }

  // Header packets are 30, 40, 50... bytes, and only the first is flagged beginning-of-stream.
  // Setting the set-up event afterwards signals that this stream's headers are all in.
  void headers(int count) {
    for (int i = 0; i < count; ++i) {
      std::vector<unsigned char> bytes(static_cast<std::size_t>(30 + 10 * i), static_cast<unsigned char>(i));
      ogg_packet p = packet(bytes, i == 0, false);
      ASSERT_TRUE(m_wrapper.headerPacketIn(&p).ok());
    }
    m_setup.set();
  }
  void data(std::int64_t samples, bool sync, bool eos) {
    // Set before packetIn, so each packet is flushed under its own sample count rather than the
    // previous packet's.
    m_wrapper.setFlushThreshold(samples);
    std::vector<unsigned char> bytes(200, static_cast<unsigned char>(m_packetNo));
    ogg_packet p = packet(bytes, false, eos);
    ASSERT_TRUE(m_wrapper.packetIn(&p, samples, sync).ok());
  }
  void close() { m_wrapper.close(); }

 private:
  // Header and data packets share one counter for granule position and packet number, so after
  // three headers the first data packet is number 3.
  ogg_packet packet(std::vector<unsigned char>& bytes, bool bos, bool eos) {
    ogg_packet p{};
    p.packet = bytes.data();
    p.bytes = static_cast<long>(bytes.size());
    p.b_o_s = bos;
    p.e_o_s = eos;
    p.granulepos = m_packetNo;
    p.packetno = m_packetNo++;
    return p;
  }

  OggStreamStateWrapper m_wrapper;
  aeEvent m_setup;
  std::int64_t m_num, m_den;
  std::int64_t m_packetNo = 0;
};

class aeStreamManagerTest : public ::testing::Test {
 protected:
  // Audio in ms units (1000 samples per second), video at 1000/400 fps... both
  // scaled so one sample is one millisecond.
  FakeProvider m_audio{0, 1000, 1000};
  FakeProvider m_video{1, 1000, 1000};
  TestTempDir m_dir;
};

// Wires a manager as a profile does: audio first, one output. The providers
// and the output must outlive the manager's run.
void Wire(aeStreamManager& manager, FakeProvider& audio, FakeProvider& video, aeFileOutputStream& out) {
  manager.addStream(&audio);
  manager.addStream(&video);
  manager.addOutputStream(&out);
}

std::vector<int> Serials(const std::vector<TestOggPage>& pages) {
  std::vector<int> serials;
  for (const auto& p : pages) serials.push_back(p.serial);
  return serials;
}

}  // namespace

TEST_F(aeStreamManagerTest, WritesHeadersFirstThenPagesInTimeOrderToEveryOutput) {
  aeStreamManager manager;
  // addStream answers 1 for the first stream and 2 for the second.
  EXPECT_EQ(manager.addStream(&m_audio), 1);
  EXPECT_EQ(manager.addStream(&m_video), 2);
  aeFileOutputStream first(m_dir.file("a.ogg"));
  aeFileOutputStream second(m_dir.file("b.ogg"));
  manager.addOutputStream(&first);
  manager.addOutputStream(&second);

  // Every packet is queued before start, so the page order in the file comes from the manager's
  // interleaving, not from arrival.
  m_audio.headers(3);
  m_video.headers(3);
  m_audio.data(500, true, false);   // 0..500
  m_audio.data(500, true, false);   // 500..1000
  m_audio.data(500, true, true);    // 1000..1500
  m_video.data(400, true, false);   // 0..400
  m_video.data(400, false, false);  // 400..800
  m_video.data(400, false, true);   // 800..1200
  manager.start();
  manager.join();

  EXPECT_TRUE(manager.isFinished());
  // Matches the start of the last page written, audio at 1000, not the 1500 where audio ends or
  // the 1200 where video ends.
  EXPECT_EQ(manager.currentTime(), 1000);
  EXPECT_TRUE(first.isClosed() && second.isClosed());
  std::vector<std::uint8_t> bytes = ReadFileBytes(m_dir.file("a.ogg"));
  // Both outputs receive identical bytes.
  EXPECT_EQ(bytes, ReadFileBytes(m_dir.file("b.ogg")));
  // The byte counter equals one file's size, not the total over both outputs.
  EXPECT_EQ(manager.byteCounter().bytesWritten(), static_cast<std::int64_t>(bytes.size()));

  std::vector<TestOggPage> pages;
  ASSERT_EQ(ParseOggPages(bytes, &pages), "");
  // A0 V0 A1 A2 V1 V2, then audio 0, video 0, video 400, audio 500, video 800, audio 1000.
  EXPECT_EQ(Serials(pages), (std::vector<int>{0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 0}));
  // The first two pages carry beginning-of-stream, one per serial; the last two, video 800 and
  // audio 1000, carry end-of-stream.
  EXPECT_TRUE(pages[0].bos && pages[1].bos);
  EXPECT_TRUE(pages[10].eos && pages[11].eos);

  // Sync pages: audio 0, video 0, audio 500, audio 1000 -> compacted to 0, 1, 0.
  ASSERT_TRUE(manager.seekIndex().waitClosedFor(0));
  std::vector<SeekIndexEntry> entries = manager.seekIndex().entries();
  ASSERT_EQ(entries.size(), 3u);
  const std::int32_t ids[] = {0, 1, 0};
  const std::int64_t times[] = {0, 0, 500};
  // Entries land on pages 6, 7 and 9 (audio 0, video 0, audio 500); the sync page for audio 1000,
  // page 11, gets none.
  const std::size_t pageIndex[] = {6, 7, 9};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].streamId, ids[i]);
    EXPECT_EQ(entries[i].sampleTime, times[i]);
    // With a 1000/1000 time base, sample number and time are the same value.
    EXPECT_EQ(entries[i].sampleNumber, times[i]);
    EXPECT_EQ(static_cast<std::size_t>(entries[i].byteOffset), pages[pageIndex[i]].offset);
  }
}

TEST_F(aeStreamManagerTest, WaitsForTheEarliestStreamEvenWhenAnotherHasPagesReady) {
  aeFileOutputStream out(m_dir.file("late.ogg"));
  aeStreamManager manager;
  Wire(manager, m_audio, m_video, out);
  m_audio.headers(1);
  m_video.headers(1);
  // Ten 100-sample video packets, only the first a sync point and the last ending the stream, all
  // queued before the manager starts.
  for (int i = 0; i < 10; ++i) m_video.data(100, i == 0, i == 9);  // video 0..1000, ready at once
  manager.start();
  // Audio comes in four 250-sample packets 20 ms apart; video pages already waiting must not be
  // written past audio time not yet seen.
  std::thread lateAudio([&] {
    for (int i = 0; i < 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      m_audio.data(250, true, i == 3);  // audio 0..1000, arriving late
    }
  });
  manager.join();
  lateAudio.join();

  std::vector<TestOggPage> pages;
  ASSERT_EQ(ParseOggPages(ReadFileBytes(m_dir.file("late.ogg")), &pages), "");
  // Audio pages start at 0, 250, 500, 750; video at 0, 100, ... 900; audio wins ties.
  std::vector<int> data = Serials(pages);
  // Two header pages, then 4 audio and 10 video data pages.
  ASSERT_EQ(data.size(), 2 + 14u);
  data.erase(data.begin(), data.begin() + 2);
  // Traced: a0 v0 v100 v200 a250 v300 v400 a500 v500 v600 v700 a750 v800 v900. v0 waits until a0
  // arrives even though it was ready first.
  EXPECT_EQ(data, (std::vector<int>{0, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1}));
}

TEST_F(aeStreamManagerTest, AStreamThatEndsWithoutEndOfStreamStillEndsTheRun) {
  aeFileOutputStream out(m_dir.file("short.ogg"));
  aeStreamManager manager;
  Wire(manager, m_audio, m_video, out);
  m_audio.headers(1);
  m_audio.data(100, true, true);
  m_video.close();  // gave up without set-up: no headers, closed source
  // Set by hand so the manager does not wait on set-up for a stream that will never send headers.
  m_video.setupCompletedEvent().set();
  manager.start();
  manager.join();
  EXPECT_TRUE(out.isClosed());
  std::vector<TestOggPage> pages;
  ASSERT_EQ(ParseOggPages(ReadFileBytes(m_dir.file("short.ogg")), &pages), "");
  // Only audio's header page and its single data page are written.
  EXPECT_EQ(Serials(pages), (std::vector<int>{0, 0}));
}

TEST_F(aeStreamManagerTest, AbortEndsARunStuckOnSetUpOrOnAPageAndStillClosesEverything) {
  // Without set-up the run waits on set-up. With it, audio has one page and no end-of-stream while
  // video has none, so the run waits on a page.
  for (bool setUp : {false, true}) {
    FakeProvider audio(0, 1000, 44100);
    FakeProvider video(1, 1000, 25000);
    aeFileOutputStream out(m_dir.file("stuck.ogg"));
    aeStreamManager manager;  // after its providers and output: they must outlive it
    Wire(manager, audio, video, out);
    if (setUp) {
      audio.headers(2);
      video.headers(2);
      audio.data(1024, true, false);  // then nothing more: no end-of-stream
    }
    manager.start();
    // After 50 ms the run must still be going, so the stop below is what ends it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(manager.isFinished());
    // stop returns only once the run has finished: finished, output closed and seek index closed
    // are checked right after, with no wait.
    manager.stop();
    EXPECT_TRUE(manager.isFinished());
    EXPECT_TRUE(out.isClosed());
    EXPECT_TRUE(manager.seekIndex().waitClosedFor(0));
  }
}

TEST_F(aeStreamManagerTest, DestroyingARunningManagerStopsItsThread) {
  // Everything the stuck run touches lives as long as the thread that destroys
  // the manager, so a destruction that hangs fails the test instead of it.
  struct Stuck {
    explicit Stuck(const std::string& path) : out(path) {}
    FakeProvider audio{0, 1000, 1000};
    aeFileOutputStream out;
    // Declared last, so it is destroyed before the provider and output it uses.
    std::unique_ptr<aeStreamManager> manager = std::make_unique<aeStreamManager>();
  };
  auto stuck = std::make_shared<Stuck>(m_dir.file("destroyed.ogg"));
  stuck->manager->addStream(&stuck->audio);
  stuck->manager->addOutputStream(&stuck->out);
  // The provider never gets headers or a set-up event, so the run cannot progress on its own.
  stuck->manager->start();  // waits for a set-up that never comes
  EXPECT_FALSE(stuck->manager->isFinished());

  std::promise<void> destroyed;
  std::future<void> done = destroyed.get_future();
  std::thread destroyer([stuck, destroyed = std::move(destroyed)]() mutable {
    stuck->manager.reset();
    destroyed.set_value();
  });
  // Bounded at ten seconds. If destruction hangs, the destroyer is detached and the assertion
  // below fails instead of the test blocking.
  const bool ended = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (ended) {
    destroyer.join();
  } else {
    destroyer.detach();
  }
  ASSERT_TRUE(ended) << "destroying a manager stuck on set-up did not return";
  // Its run ended as every run does: the output closed.
  EXPECT_TRUE(stuck->out.isClosed());
}

namespace {

// Records what a manager tells a listener.
class RecordingListener : public StreamListener {
 public:
  // Equality compares all four fields, so recorded and expected vectors must match in order.
  struct Entry {
    std::int64_t byteOffset;
    std::int32_t streamId;
    std::int64_t sampleNumber, sampleTime;
    bool operator==(const Entry& other) const {
      return byteOffset == other.byteOffset && streamId == other.streamId && sampleNumber == other.sampleNumber &&
             sampleTime == other.sampleTime;
    }
  };
  // begin and headerBytes are ignored; only entries and the close are recorded.
  void begin() override {}
  void headerBytes(std::int64_t) override {}
  void addEntry(std::int64_t byteOffset, std::int32_t streamId, std::int64_t sampleNumber,
                std::int64_t sampleTime) override {
    entries.push_back(Entry{byteOffset, streamId, sampleNumber, sampleTime});
  }
  void streamClosed() override { closed = true; }

  std::vector<Entry> entries;
  bool closed = false;
};

}  // namespace

TEST_F(aeStreamManagerTest, ForwardsEverySyncPointToEveryListener) {
  {
    aeFileOutputStream out(m_dir.file("listened.ogg"));
    aeStreamManager manager;
    Wire(manager, m_audio, m_video, out);
    auto owned = std::make_unique<RecordingListener>();
    RecordingListener* heard = owned.get();
    manager.addListener(std::move(owned));
    m_audio.headers(1);
    m_video.headers(1);
    m_audio.data(500, true, false);  // 0..500
    m_audio.data(500, true, true);   // 500..1000
    m_video.data(400, true, false);  // 0..400
    // Video 400 is not a sync point, so its page must produce no entry.
    m_video.data(400, false, true);  // 400..800, no sync point
    manager.start();
    manager.join();

    std::vector<TestOggPage> pages;
    ASSERT_EQ(ParseOggPages(ReadFileBytes(m_dir.file("listened.ogg")), &pages), "");
    // Headers, then audio 0, video 0, video 400, audio 500.
    ASSERT_EQ(Serials(pages), (std::vector<int>{0, 1, 0, 1, 1, 0}));
    // Page indices after two header pages: audio 0 is page 2, video 0 page 3, video 400 page 4,
    // audio 500 page 5.
    const std::vector<RecordingListener::Entry> expected = {{static_cast<std::int64_t>(pages[2].offset), 0, 0, 0},
                                                            {static_cast<std::int64_t>(pages[3].offset), 1, 0, 0},
                                                            {static_cast<std::int64_t>(pages[5].offset), 0, 500, 500}};
    EXPECT_EQ(heard->entries, expected);
    EXPECT_TRUE(heard->closed);
    // The manager's own seek index receives the same three entries as the added listener.
    EXPECT_EQ(manager.seekIndex().entries().size(), 3u) << "the seek index heard the same";
  }
  // An entry handed to the manager directly reaches every listener too.
  aeStreamManager manager;
  auto owned = std::make_unique<RecordingListener>();
  RecordingListener* heard = owned.get();
  manager.addListener(std::move(owned));
  // On a manager that never started, addEntry still reaches the listener and the seek index at
  // once, field for field.
  manager.addEntry(4096, 1, 75, 3000);
  EXPECT_EQ(heard->entries, (std::vector<RecordingListener::Entry>{{4096, 1, 75, 3000}}));
  const std::vector<SeekIndexEntry> indexed = manager.seekIndex().entries();
  ASSERT_EQ(indexed.size(), 1u);
  EXPECT_EQ(indexed[0].byteOffset, 4096);
  EXPECT_EQ(indexed[0].streamId, 1);
  EXPECT_EQ(indexed[0].sampleNumber, 75);
  EXPECT_EQ(indexed[0].sampleTime, 3000);
}

namespace {

// A profile whose streams come from two fake providers through a real stream
// manager, as the AV encoder wires them.
class ManagedProfile : public AVContentEncoder {
 public:
  // Streams join the manager at construction, audio first; outputs arrive later through
  // addOutputStream.
  ManagedProfile() {
    m_manager.addStream(&m_audio);
    m_manager.addStream(&m_video);
  }
  std::string name() const override { return "Managed"; }
  std::string typeName() const override { return "norvale-av"; }
  bool hasAudio() const override { return true; }
  std::int64_t audioMaxBitrate() const override { return 64000; }
  int audioChannels() const override { return 1; }
  int audioSampleRate() const override { return 44100; }
  bool hasVideo() const override { return true; }
  std::int64_t videoBitrate() const override { return 300000; }
  int videoWidth() const override { return 160; }
  int videoHeight() const override { return 128; }
  std::int64_t videoFpsNumerator() const override { return 25000; }
  std::string videoDescription() const override { return ""; }
  double sourceDurationSeconds() const override { return 4.0; }
  bool waitForSourceCompletion(std::int64_t) override { return true; }
  // Output, seek index, start and stop all forward to the one manager, so whatever drives this
  // encoder drives the manager's run.
  void addOutputStream(IOutputStream* stream) override { m_manager.addOutputStream(stream); }
  aeAVSeekIndex& seekIndex() override { return m_manager.seekIndex(); }
  void startStreams() override { m_manager.start(); }
  void stopStreams() override { m_manager.stop(); }

  // At 1000/44100, a 1024-sample block is 1024 * 1000 / 44100 = 23 ms after integer division.
  FakeProvider m_audio{0, 1000, 44100};
  // At 1000000/25000 one frame is 40 ms, so frame 12 starts at 480 ms.
  FakeProvider m_video{1, 1000 * 1000, 25000};
  aeStreamManager m_manager;
};

}  // namespace

TEST_F(aeStreamManagerTest, ProfileStreamIsInterleavedEncryptedAndIndexedInTheMediaFile) {
  ManagedProfile profile;
  {
    // Kept in its own block so the output is destroyed before the file is read back.
    HFrameOutput output(nullptr, m_dir.file("managed.fwf"));
    output.addContent(&profile, m_dir.path());
    output.start();
    // Packets are fed from another thread while the output runs: one audio block and one video
    // frame per step.
    std::thread encoders([&] {
      profile.m_audio.headers(3);
      profile.m_video.headers(3);
      for (int i = 0; i < 100; ++i) {  // audio blocks of 1024 samples, video at 25 fps
        profile.m_audio.data(1024, true, i == 99);
        // Each video packet is one frame; only every 12th, frames 0, 12, ..., 96, is a sync point,
        // nine in all.
        profile.m_video.data(1, i % 12 == 0, i == 99);
      }
    });
    encoders.join();
    ASSERT_TRUE(output.outputFinishedEvent().waitFor(20000));
    ASSERT_TRUE(output.result().ok()) << output.result().message();
  }
  HFrameTestFile file;
  ASSERT_EQ(ReadHFrameFile(m_dir.file("managed.fwf"), &file), "");
  const HFrameTestContent* av = file.byId(0);
  const HFrameTestContent* index = file.byId(1);
  ASSERT_TRUE(av && index);
  // The AV content is stored encrypted, and its key is one of the content's values.
  std::vector<std::uint8_t> plain = DecryptCrx(file.data(*av), av->value("encryption-key"));
  std::vector<TestOggPage> pages;
  ASSERT_EQ(ParseOggPages(plain, &pages), "");
  // Six header pages, three per stream, then one page per data packet.
  ASSERT_EQ(pages.size(), 6u + 100 + 100);

  // Data pages in time order: audio page i starts at i*1024/44.1 ms, video page j at 40*j ms.
  std::int64_t audioSamples = 0, videoFrames = 0, lastTime = 0;
  for (std::size_t i = 6; i < pages.size(); ++i) {
    // Each page's time comes from its place in its own stream: audio page 3 starts at 3072 * 1000
    // / 44100 = 69 ms, video page 2 at 80 ms.
    std::int64_t time = pages[i].serial == 0 ? audioSamples * 1000 / 44100 : videoFrames * 40;
    EXPECT_GE(time, lastTime) << i;
    lastTime = time;
    if (pages[i].serial == 0) {
      audioSamples += 1024;
    } else {
      ++videoFrames;
    }
  }

  std::vector<TestSeekEntry> entries;
  ASSERT_EQ(ParseSeekIndex(file.data(*index), &entries), "");
  ASSERT_GT(entries.size(), 8u);
  std::map<std::size_t, int> serialAt;
  // Maps every page's start offset to its serial, so each seek entry can be checked to land on a
  // page start.
  for (const auto& p : pages) serialAt[p.offset] = p.serial;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TestSeekEntry& e = entries[i];
    ASSERT_EQ(serialAt.count(static_cast<std::size_t>(e.offset)), 1u) << e.offset;
    EXPECT_EQ(serialAt[static_cast<std::size_t>(e.offset)], e.streamId);
    EXPECT_GE(static_cast<std::size_t>(e.offset), pages[6].offset);  // never a header page
    // Time follows each stream's time base: audio sample 44100 gives 1000 ms, video frame 12 gives
    // 480 ms.
    EXPECT_EQ(e.time, e.streamId == 0 ? e.sample * 1000 / 44100 : e.sample * 1000000 / 25000);
    if (e.streamId == 1) {
      EXPECT_EQ(e.sample % 12, 0);  // key frames only
    }
    if (i > 0) {
      // Offsets strictly increase, so entries are in file order and no two share a page.
      EXPECT_GT(e.offset, entries[i - 1].offset);
    }
  }
}
