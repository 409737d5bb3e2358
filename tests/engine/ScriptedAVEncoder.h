#pragma once

// A stand-in for a stream profile's encoder and its stream manager: on its own
// thread it writes a scripted sequence of real Ogg pages to every registered
// output, reports each sync page to the seek index, then closes the outputs and
// the index, as the stream manager does at the end of a profile's streams.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/encoders/AVContentEncoder.h"
#include "engine/ogg/aeAVSeekIndex.h"
#include "engine/runtime/aeEvent.h"

struct ScriptedPage {
  std::vector<std::uint8_t> bytes;
  int serial = 0;
  std::int64_t syncSample = -1;  // -1: no sync point
};

// Real Ogg pages of two logical streams (serial 0 and 1), each with BOS and EOS
// pages, interleaved; every `syncEvery`-th data page of a stream carries a sync
// point. `pagesPerStream` counts data pages.
std::vector<ScriptedPage> MakeTwoStreamOggScript(int pagesPerStream, int bytesPerPacket, int syncEvery);

class ScriptedAVEncoder : public AVContentEncoder {
 public:
  explicit ScriptedAVEncoder(std::vector<ScriptedPage> script) : m_script(std::move(script)) {}
  ~ScriptedAVEncoder() override { stopStreams(); }

  std::string name() const override { return m_name; }
  std::string typeName() const override { return "norvale-av"; }
  bool hasAudio() const override { return m_hasAudio; }
  std::int64_t audioMaxBitrate() const override { return m_audioBitrate; }
  int audioChannels() const override { return 2; }
  int audioSampleRate() const override { return 44100; }
  bool hasVideo() const override { return m_hasVideo; }
  std::int64_t videoBitrate() const override { return m_videoBitrate; }
  int videoWidth() const override { return 320; }
  int videoHeight() const override { return 240; }
  std::int64_t videoFpsNumerator() const override { return m_fpsNum; }
  std::string videoDescription() const override { return m_description; }
  double sourceDurationSeconds() const override { return m_duration; }
  bool waitForSourceCompletion(std::int64_t milliseconds) override { return m_sourceDone.waitFor(milliseconds); }

  void addOutputStream(IOutputStream* stream) override { m_outputs.push_back(stream); }
  aeAVSeekIndex& seekIndex() override { return m_index; }
  void startStreams() override;
  void stopStreams() override;

  // Holds the thread before the page with this index until release().
  void holdBeforePage(std::size_t page) { m_holdAt = page; }
  void release() { m_released.set(); }
  bool started() const { return m_started; }
  bool stopped() const { return m_stopped; }
  std::int64_t bytesWritten() const { return m_written; }
  const std::vector<ScriptedPage>& script() const { return m_script; }

  std::string m_name = "Profile";
  bool m_hasAudio = true;
  bool m_hasVideo = true;
  std::int64_t m_audioBitrate = 64000;
  std::int64_t m_videoBitrate = 300000;
  std::int64_t m_fpsNum = 25000;
  std::string m_description;
  double m_duration = 12.3456;
  aeEvent m_sourceDone{true};

 private:
  void run();

  std::vector<ScriptedPage> m_script;
  std::vector<IOutputStream*> m_outputs;
  aeAVSeekIndex m_index;
  std::thread m_thread;
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_started{false};
  std::atomic<bool> m_stopped{false};
  std::atomic<std::int64_t> m_written{0};
  std::size_t m_holdAt = SIZE_MAX;
  aeEvent m_released;
};
