#include "engine/encoders/VorbisEncoder.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>

#include "engine/encoders/AudioConverter.h"
#include "engine/encoders/AudioGapPolicy.h"
#include "engine/encoders/AudioPassThrough.h"
#include "engine/ogg/OggStreamStateWrapper.h"
#include "engine/samples/AudioSample.h"
#include "engine/samples/RefCountObjectBlockingQueue.h"

namespace {

constexpr int kSerial = 0;
// Every stream has been encodable with at least this variable-rate quality
// whenever the managed and average bit rates were refused.
constexpr float kFallbackQuality = 0.1f;
// The Vorbis identification header stores the channel count in one byte.
constexpr int32_t kMaxChannels = 255;

}  // namespace

// The library's encoder structs point at each other, so they live pinned in
// one holder and are cleared in reverse order, each only if it was set up.
struct VorbisEncoder::VorbisState {
  VorbisState() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  VorbisState(const VorbisState&) = delete;
  VorbisState& operator=(const VorbisState&) = delete;
  ~VorbisState() {
    if (blockReady) vorbis_block_clear(&block);
    if (dspReady) vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }

  // Managed bit rate as set; if the library refuses that combination, the
  // nominal rate as an average; then a fixed quality. A refused call leaves
  // the info cleared, so it is set up afresh before the next try.
  bool initEncoder(int channels, long rate, long maxBitrate, long nominalBitrate, long minBitrate) {
    if (channels < 1 || channels > kMaxChannels || rate <= 0) return false;
    if (vorbis_encode_init(&info, channels, rate, maxBitrate, nominalBitrate, minBitrate) == 0) return true;
    resetInfo();
    if (nominalBitrate > 0 && vorbis_encode_init(&info, channels, rate, -1, nominalBitrate, -1) == 0) return true;
    resetInfo();
    if (vorbis_encode_init_vbr(&info, channels, rate, kFallbackQuality) == 0) return true;
    resetInfo();
    return false;
  }
  void resetInfo() {
    vorbis_info_clear(&info);
    vorbis_info_init(&info);
  }

  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  bool dspReady = false;
  bool blockReady = false;
  ogg_packet packet{};
  ogg_packet headers[3]{};
  // False once the Ogg stream refused a packet: nothing more may go in.
  bool oggUsable = true;
};

VorbisEncoder::VorbisEncoder(aeEngineContext* context) : VorbisEncoder(context, std::string()) {}

VorbisEncoder::VorbisEncoder(aeEngineContext* context, const std::string& name)
    : m_ogg(std::make_unique<OggStreamStateWrapper>(kSerial, "Vorbis" + name)),
      m_vorbis(std::make_unique<VorbisState>()),
      m_queue(std::make_unique<RefCountObjectBlockingQueue>()),
      m_context(context),
      m_logger("Vorbis" + name) {}

VorbisEncoder::~VorbisEncoder() {
  // A run that never saw end() must not leave its thread behind: closing the
  // queue lets it encode what it holds, end the stream and return.
  m_queue->close();
  joinThread();
  m_setupCompleted.close();
  m_encodingFinished.close();
  m_stateLock.close();
}

void VorbisEncoder::setGapPolicy(std::unique_ptr<AudioGapPolicy> policy) {
  if (policy) m_gapPolicy = std::move(policy);
}

void VorbisEncoder::ensureGapPolicy() {
  if (!m_gapPolicy) m_gapPolicy = std::make_unique<AudioPassThrough>();
}

void VorbisEncoder::setInputFormat(int32_t channels, int32_t sampleRate) {
  {
    std::lock_guard<aeMutex> guard(m_stateLock);
    // The encoder thread owns the converter and the policy once it runs.
    if (m_started) {
      m_logger.log("input format changed after begin; ignored");
      return;
    }
  }
  ensureGapPolicy();
  m_gapPolicy->setChannels(channels);
  m_gapPolicy->setSampleRate(sampleRate);
  m_inputChannels = channels;
  m_inputRate = sampleRate;
  if (m_outputChannels.load() == 0) m_outputChannels = channels;
  if (m_outputRate.load() == 0) m_outputRate = sampleRate;
  m_converter = std::make_unique<AudioConverter>(channels, sampleRate, m_outputChannels.load(), m_outputRate.load());
  m_converter->setGain(m_gain.load());
  m_ogg->setSampleRate(m_outputRate.load());
}

void VorbisEncoder::begin() {
  {
    std::lock_guard<aeMutex> guard(m_stateLock);
    if (m_started || m_ended) return;
  }
  ensureGapPolicy();
  m_gapPolicy->begin();
  start();
}

void VorbisEncoder::consume(AudioSample* sample) {
  if (!sample) return;
  // A closed queue means the stream has ended: the sample cannot be encoded,
  // but its release is still owed, or the renderer would wait for ever.
  if (!m_queue->put(sample)) sample->release();
}

void VorbisEncoder::end() {
  bool started;
  bool first;
  {
    std::lock_guard<aeMutex> guard(m_stateLock);
    first = !m_ended;
    m_ended = true;
    started = m_started;
  }
  if (!started) {
    // Never begun: no thread will come, so the stream ends here, without
    // header pages, and a manager waiting for its set-up is let go.
    if (first) finishStream(Status::Ok());
    m_encodingFinished.wait();
    return;
  }
  // Without a flagged last sample the encoder thread would wait in the queue
  // for ever; a closed queue hands it what is left and then tells it the input
  // has ended.
  m_queue->close();
  m_encodingFinished.wait();
  joinThread();
  // The policy belongs to the encoder thread while it runs.
  if (first && m_gapPolicy) m_gapPolicy->end();
}

void VorbisEncoder::start() {
  std::lock_guard<aeMutex> guard(m_stateLock);
  if (m_started || m_ended) return;
  const Status started = m_thread.start("Vorbis Encoder", [this] {
    run();
    return status();
  });
  if (started.ok()) {
    m_started = true;
  } else {
    // end() then finishes the stream without a thread; the job learns why.
    m_status.KeepFirst(started);
    m_logger.log("the encoder thread could not be created");
    if (m_failureListener) m_failureListener(started);
  }
}

void VorbisEncoder::joinThread() { m_thread.join(); }

void VorbisEncoder::run() {
  Status failure;
  try {
    failure = setup();
    if (failure.ok()) {
      while (encodeNext(failure)) {
      }
    }
  } catch (const std::exception& error) {
    failure = Status::Error(std::string("The audio encoder stopped: ") + error.what());
  } catch (...) {
    failure = Status::Error("The audio encoder stopped.");
  }
  if (!failure.ok()) m_logger.log(failure.message().c_str());
  finishStream(failure);
}

Status VorbisEncoder::setup() {
  if (!m_converter || !m_gapPolicy) return Status::Error("The audio encoder received no audio format.");
  FW_RETURN_IF_ERROR(m_converter->status());
  VorbisState& v = *m_vorbis;
  // The converter's format is the format of the data the analysis will get.
  const int32_t channels = m_converter->outputChannels();
  const int32_t rate = m_outputRate.load();
  if (!v.initEncoder(channels, rate, m_maxBitrate.load(), m_nominalBitrate.load(), m_minBitrate.load())) {
    return Status::Error("The audio encoder does not support the output sample rate and channels.");
  }
  if (vorbis_analysis_init(&v.dsp, &v.info) != 0) return Status::Error("The audio encoder could not start.");
  v.dspReady = true;
  if (vorbis_block_init(&v.dsp, &v.block) != 0) return Status::Error("The audio encoder could not start.");
  v.blockReady = true;

  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(channels));
  vorbis_comment_add_tag(&v.comment, "Channels", text);
  std::snprintf(text, sizeof text, "%d Hz", static_cast<int>(rate));
  vorbis_comment_add_tag(&v.comment, "Sample Rate", text);
  std::snprintf(text, sizeof text, "%d Kb/s", static_cast<int>(m_nominalBitrate.load() / 1024));
  vorbis_comment_add_tag(&v.comment, "Audio bitrate", text);

  if (vorbis_analysis_headerout(&v.dsp, &v.comment, &v.headers[0], &v.headers[1], &v.headers[2]) != 0) {
    return Status::Error("The audio encoder could not write its headers.");
  }
  for (ogg_packet& header : v.headers) {
    Status status = m_ogg->headerPacketIn(&header);
    if (!status.ok()) {
      v.oggUsable = false;
      return status;
    }
  }
  m_setupCompleted.set();
  return Status::Ok();
}

bool VorbisEncoder::encodeNext(Status& failure) {
  RefCountedSample* taken = m_queue->take();
  if (!taken) {
    // end() closed the queue before a flagged sample came.
    failure = endOfInput();
    return false;
  }
  // Only AudioSamples are ever queued (consume).
  m_current = static_cast<AudioSample*>(taken);
  const bool last = m_current->isLast();
  failure = encodeSample(*m_current);
  releaseCurrent();
  if (!failure.ok()) return false;
  if (last) {
    failure = endOfInput();
    return false;
  }
  return true;
}

Status VorbisEncoder::encodeSample(const AudioSample& sample) {
  const int64_t start = sample.startTime();
  const int64_t stop = sample.stopTime();
  // A renderer may end its stream by handing its last block on once more,
  // flagged; that block is already encoded, and encoding it again would make
  // the end of every stream repeat itself.
  if (sample.isLast() && start >= 0 && stop > start && start == m_lastStart && stop == m_lastStop) {
    return Status::Ok();
  }
  m_lastStart = start;
  m_lastStop = stop;
  m_gapPolicy->process(&sample);
  if (m_gapPolicy->gapSize() > 0) FW_RETURN_IF_ERROR(encodePcm(m_gapPolicy->gapData(), m_gapPolicy->gapSize()));
  if (m_gapPolicy->sampleSize() > 0) {
    FW_RETURN_IF_ERROR(encodePcm(m_gapPolicy->sampleData(), m_gapPolicy->sampleSize()));
  }
  return Status::Ok();
}

Status VorbisEncoder::encodePcm(const uint8_t* data, int32_t length) {
  m_converter->process(data, length);
  FW_RETURN_IF_ERROR(m_converter->status());
  writeConverted();
  return flushPackets();
}

void VorbisEncoder::writeConverted() {
  const int32_t frames = m_converter->outputFrames();
  if (frames <= 0) return;
  float** buffer = vorbis_analysis_buffer(&m_vorbis->dsp, frames);
  m_converter->toPlanarFloat(buffer);
  vorbis_analysis_wrote(&m_vorbis->dsp, frames);
}

// Every Vorbis packet is a place to start decoding. A packet is counted as half
// its block size, which is what it adds to the stream on average, also for the
// last packets of a mono stream.
Status VorbisEncoder::flushPackets() {
  VorbisState& v = *m_vorbis;
  while (vorbis_analysis_blockout(&v.dsp, &v.block) == 1) {
    vorbis_analysis(&v.block, nullptr);
    vorbis_bitrate_addblock(&v.block);
    while (vorbis_bitrate_flushpacket(&v.dsp, &v.packet) == 1) {
      const long blockSize = vorbis_packet_blocksize(&v.info, &v.packet);
      Status status = m_ogg->packetIn(&v.packet, blockSize > 0 ? blockSize / 2 : 0, true);
      if (!status.ok()) {
        v.oggUsable = false;
        return status;
      }
    }
  }
  return Status::Ok();
}

Status VorbisEncoder::endOfInput() {
  m_converter->flush();
  writeConverted();
  vorbis_analysis_wrote(&m_vorbis->dsp, 0);
  m_endWritten = true;
  return flushPackets();
}

void VorbisEncoder::releaseCurrent() {
  AudioSample* sample = m_current;
  m_current = nullptr;  // never released twice, even when this release throws
  if (sample) sample->release();
}

void VorbisEncoder::finishStream(const Status& failure) {
  Status status = failure;
  try {
    releaseCurrent();
  } catch (const std::exception& error) {
    status.KeepFirst(Status::Error(std::string("The audio encoder stopped: ") + error.what()));
  }
  // After a failure that left the encoder and the Ogg stream sound (a sample
  // released once too often, say), the stream still gets its proper end, so
  // what was encoded stays playable.
  if (m_setupCompleted.isSet() && !m_endWritten && m_vorbis->oggUsable) {
    try {
      status.KeepFirst(endOfInput());
    } catch (const std::exception& error) {
      status.KeepFirst(Status::Error(std::string("The audio encoder stopped: ") + error.what()));
    }
  }
  // Whatever is still queued, or comes later, is released unencoded.
  m_queue->close();
  while (RefCountedSample* sample = m_queue->take()) {
    try {
      sample->release();
    } catch (const std::exception& error) {
      status.KeepFirst(Status::Error(std::string("The audio encoder stopped: ") + error.what()));
    }
  }
  m_ogg->close();
  {
    std::lock_guard<aeMutex> guard(m_stateLock);
    m_status.KeepFirst(status);
  }
  if (!status.ok() && m_failureListener) m_failureListener(status);
  m_setupCompleted.set();
  m_encodingFinished.set();
}

Status VorbisEncoder::status() const {
  std::lock_guard<aeMutex> guard(m_stateLock);
  return m_status;
}

OggPageSource* VorbisEncoder::pageSource() { return m_ogg.get(); }

OggPacketSink* VorbisEncoder::packetSink() { return m_ogg.get(); }

double VorbisEncoder::encodedSeconds() const {
  const int32_t rate = m_outputRate.load();
  return rate > 0 ? static_cast<double>(m_ogg->samplesSubmitted()) / rate : 0.0;
}
