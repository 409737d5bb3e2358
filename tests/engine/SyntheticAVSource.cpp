/*
 * Generates test media and pushes it through the video and audio distributors from two threads of
 * its own. run() broadcasts both formats and both starts on the caller's thread, then launches one
 * delivery thread per stream. Each thread takes one sample at a time from its own factory,
 * delivers it and waits until every consumer has released it before making the next. A shared
 * count of running threads lets whichever stream finishes second set the completion event that
 * waitForCompletion blocks on. stop() only raises a flag that the loops check between samples, and
 * the destructor stops and then joins both threads.
 */
#include "tests/engine/SyntheticAVSource.h"

#include <cmath>
#include <vector>

#include "engine/samples/AudioSample.h"
#include "engine/samples/AudioSampleFactory.h"
#include "engine/samples/VideoSample.h"
#include "engine/samples/VideoSampleFactory.h"

SyntheticAVSource::SyntheticAVSource(Shape shape) : m_shape(shape) {}

SyntheticAVSource::~SyntheticAVSource() {
  // Raising the stop flag first cuts both delivery loops short at their next sample, so joining
  // waits for at most the sample in flight rather than every remaining frame; join skips threads
  // that were never started.
  stop();
  join();
}

std::int32_t SyntheticAVSource::progressPercent() {
  // Progress is taken from video alone. max(1, ...) keeps a zero frame count from dividing by
  // zero, and the 100LL product keeps the multiply in 64 bits: 30 of 75 frames gives 3000 / 75 =
  // 40.
  return static_cast<std::int32_t>(100LL * m_videoFrames / std::max(1, m_shape.frames));
}

void SyntheticAVSource::run() {
  m_video.broadcastFormat(m_shape.width, m_shape.height, m_shape.frameRate, 0, 0, 0, 0);
  m_audio.broadcastFormat(m_shape.channels, m_shape.sampleRate);
  m_video.broadcastStart();
  m_audio.broadcastStart();
  // Set before either thread exists, so the first thread to finish cannot bring it to zero and
  // signal completion while the other is still delivering.
  m_running = 2;
  m_videoThread = std::thread([this] { deliverVideo(); });
  m_audioThread = std::thread([this] { deliverAudio(); });
}

void SyntheticAVSource::stop() { m_stopped = true; }

void SyntheticAVSource::join() {
  if (m_videoThread.joinable()) m_videoThread.join();
  if (m_audioThread.joinable()) m_audioThread.join();
}

void SyntheticAVSource::waitForCompletion() { m_completed.wait(); }

bool SyntheticAVSource::waitForCompletionFor(std::int64_t milliseconds) { return m_completed.waitFor(milliseconds); }

void SyntheticAVSource::deliverVideo() {
  const int w = m_shape.width, h = m_shape.height;
  VideoSampleFactory factory(w, h, 1);
  std::vector<std::uint8_t> y(static_cast<std::size_t>(w * h)), u(static_cast<std::size_t>(w * h / 4), 90),
      v(static_cast<std::size_t>(w * h / 4), 160);
  const std::uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  // Frame duration in 100-ns units: at 25 fps it is 10000000 / 25 = 400000.
  const std::int64_t frameTime = static_cast<std::int64_t>(10000000.0 / m_shape.frameRate);
  for (int i = 0; i < m_shape.frames && !m_stopped; ++i) {
    // The luma gradient moves 4 steps per frame so consecutive frames differ, and the uint8_t cast
    // wraps the sum modulo 256; the chroma planes stay at their fill values.
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col)
        y[static_cast<std::size_t>(row * w + col)] = static_cast<std::uint8_t>(col + row + 4 * i);
    VideoSample* sample = factory.getSample(planes, true);
    sample->setTimes(i * frameTime, (i + 1) * frameTime);
    // Only the final planned frame is flagged; a stop() ends the loop without flagging any sample.
    sample->setLast(i == m_shape.frames - 1);
    m_video.deliver(sample);
    // Nothing more is produced until every consumer has finished with this sample.
    sample->waitReleased();
    ++m_videoFrames;
  }
  m_video.broadcastEnd();
  // The end is broadcast even after a stop; the decrement tells which of the two threads finished
  // last.
  if (--m_running == 0) m_completed.set();
}

void SyntheticAVSource::deliverAudio() {
  AudioSampleFactory factory(m_shape.channels, m_shape.sampleRate);
  // Total audio frames: 3.0 s at 44100 Hz gives 132300, which is 30 blocks of 4410.
  const std::int64_t total = static_cast<std::int64_t>(m_shape.seconds * m_shape.sampleRate);
  std::vector<std::int16_t> block;
  for (std::int64_t at = 0; at < total && !m_stopped; at += m_shape.audioBlockFrames) {
    // The last block may be short: 1 s at 44100 Hz in blocks of 4000 ends with a block of 100
    // frames.
    const std::int64_t frames = std::min<std::int64_t>(m_shape.audioBlockFrames, total - at);
    block.resize(static_cast<std::size_t>(frames * m_shape.channels));
    for (std::int64_t f = 0; f < frames; ++f)
      for (int c = 0; c < m_shape.channels; ++c)
        block[static_cast<std::size_t>(f * m_shape.channels + c)] = static_cast<std::int16_t>(
            8000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(at + f) / m_shape.sampleRate));
    // The byte size is two per 16-bit sample.
    AudioSample* sample = factory.getSample(reinterpret_cast<const std::uint8_t*>(block.data()),
                                            static_cast<std::int32_t>(block.size() * 2), true);
    // Times in 100-ns units come from the absolute frame position, so rounding never accumulates:
    // the block at frame 4410 of 44100 Hz starts at 4410 * 10000000 / 44100 = 1000000.
    sample->setTimes(at * 10000000 / m_shape.sampleRate, (at + frames) * 10000000 / m_shape.sampleRate);
    sample->setLast(at + frames >= total);
    m_audio.deliver(sample);
    sample->waitReleased();
    m_audioFrames += frames;
  }
  m_audio.broadcastEnd();
  if (--m_running == 0) m_completed.set();
}
