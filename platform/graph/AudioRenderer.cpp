/*
 * Plays 16-bit PCM on the default device through SDL by way of a ring buffer: DoRenderSample
 * writes into it on the streaming thread and play reads from it on SDL's callback thread, both
 * under m_queueLock. openOutput sizes the ring to kMaxQueuedMs and sets m_accepting; closeOutput
 * clears that flag before closing the device, then frees the ring. The callback never takes
 * m_outputLock.
 */
#include "platform/graph/AudioRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/MediaSample.h"
#include "platform/MediaType.h"
#include "platform/graph/SdlSubsystems.h"

namespace dsl {

namespace {

// About 20 ms per period: short enough that a preview follows the device.
Uint16 PeriodFrames(int32_t sampleRate) {
  // Doubles from 256 while under a fiftieth of a second and under 4096: at 48000 Hz the limit is
  // 960, so 256 becomes 512 and then 1024, about 21 ms; at 8000 Hz it stays 256.
  Uint16 frames = 256;
  while (frames < 4096 && frames < sampleRate / 50) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

}  // namespace

AudioRenderer::~AudioRenderer() { closeOutput(); }

HRESULT AudioRenderer::CheckMediaType(const MediaType& type) {
  WaveFormatEx wave;
  if (type.majortype != MEDIATYPE_Audio || type.subtype != MEDIASUBTYPE_PCM || !type.waveFormat(&wave) ||
      wave.wBitsPerSample != 16 || wave.nChannels < 1 || wave.nChannels > 8 || wave.nSamplesPerSec == 0 ||
      wave.nSamplesPerSec > 384000)
    return S_FALSE;
  std::lock_guard<std::mutex> guard(m_outputLock);
  m_channels = wave.nChannels;
  m_sampleRate = static_cast<int32_t>(wave.nSamplesPerSec);
  return S_OK;
}

HRESULT AudioRenderer::OnStartStreaming() {
  openOutput();
  return S_OK;
}

HRESULT AudioRenderer::DoRenderSample(MediaSample* sample) {
  uint8_t* data = nullptr;
  if (!sample || Failed(sample->GetPointer(&data)) || !data || sample->GetActualDataLength() <= 0) return S_OK;
  std::lock_guard<std::mutex> guard(m_queueLock);
  // An empty ring means no output is open, never opened or already closed, so the sample is
  // dropped and the streaming thread is never held up.
  if (!m_accepting || m_queue.empty()) return S_OK;
  size_t length = static_cast<size_t>(sample->GetActualDataLength());
  // Whole frames only: with two channels m_frameBytes is 4, so 1003 bytes become 1000.
  length -= length % m_frameBytes;
  // Only the newest part of a block larger than the whole queue can be heard.
  if (length > m_queue.size()) {
    data += length - m_queue.size();
    length = m_queue.size();
  }
  // Room for it by pushing the oldest out.
  const size_t room = m_queue.size() - m_queued;
  // Ring size, each write and so room are all multiples of m_frameBytes, so dropping the oldest
  // bytes keeps m_head on a frame boundary.
  if (length > room) {
    const size_t dropped = length - room;
    m_head = (m_head + dropped) % m_queue.size();
    m_queued -= dropped;
  }
  // The write may wrap: the first copy fills up to the ring's end, the second, possibly empty,
  // goes on from its start.
  size_t tail = (m_head + m_queued) % m_queue.size();
  const size_t first = std::min(length, m_queue.size() - tail);
  std::memcpy(m_queue.data() + tail, data, first);
  std::memcpy(m_queue.data(), data + first, length - first);
  m_queued += length;
  return S_OK;
}

HRESULT AudioRenderer::EndOfStream() {
  closeOutput();
  return BaseRenderer::EndOfStream();
}

void AudioRenderer::OnStopStreaming() { closeOutput(); }

bool AudioRenderer::outputOpen() const {
  std::lock_guard<std::mutex> guard(m_queueLock);
  return m_accepting;
}

int64_t AudioRenderer::bytesPlayed() const {
  std::lock_guard<std::mutex> guard(m_queueLock);
  return m_played;
}

int32_t AudioRenderer::loudestPlayed() const {
  std::lock_guard<std::mutex> guard(m_queueLock);
  return m_loudest;
}

void AudioRenderer::Play(void* self, uint8_t* out, int length) { static_cast<AudioRenderer*>(self)->play(out, length); }

// On the output's thread: the queue's oldest bytes, then silence.
void AudioRenderer::play(uint8_t* out, int length) {
  if (length <= 0) return;
  const size_t wanted = static_cast<size_t>(length);
  std::lock_guard<std::mutex> guard(m_queueLock);
  const size_t taken = std::min(wanted, m_queued);
  size_t copied = 0;
  while (copied < taken) {
    const size_t run = std::min(taken - copied, m_queue.size() - m_head);
    std::memcpy(out + copied, m_queue.data() + m_head, run);
    m_head = (m_head + run) % m_queue.size();
    copied += run;
  }
  m_queued -= taken;
  // An underrun is filled with zeros, so it sounds as silence rather than replaying old bytes.
  std::memset(out + taken, 0, wanted - taken);
  m_played += static_cast<int64_t>(taken);
  // Peaks are read as native-endian 16-bit values, matching AUDIO_S16SYS, and only over the bytes
  // taken from the queue, not the silence.
  for (size_t i = 0; i + 1 < taken; i += 2) {
    int16_t value = 0;
    std::memcpy(&value, out + i, sizeof value);
    m_loudest = std::max(m_loudest, std::abs(static_cast<int32_t>(value)));
  }
}

void AudioRenderer::openOutput() {
  std::lock_guard<std::mutex> guard(m_outputLock);
  // Opens once: a second start while open, or a start before CheckMediaType stored a format, does
  // nothing.
  if (m_device != 0 || m_channels <= 0 || m_sampleRate <= 0) return;
  // No sound system here: the preview stays silent.
  if (!SdlStartSubsystems(SDL_INIT_AUDIO)) return;
  SDL_AudioSpec wanted{};
  wanted.freq = m_sampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(m_channels);
  wanted.samples = PeriodFrames(m_sampleRate);
  wanted.callback = &AudioRenderer::Play;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // SDL converts to whatever the device takes; the queue stays in the
  // connected format.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    SdlStopSubsystems(SDL_INIT_AUDIO);
    return;
  }
  {
    std::lock_guard<std::mutex> queue(m_queueLock);
    m_frameBytes = static_cast<size_t>(m_channels) * 2;
    const size_t frames = static_cast<size_t>(m_sampleRate) * kMaxQueuedMs / 1000;
    m_queue.assign(std::max<size_t>(frames, 1) * m_frameBytes, 0);
    m_head = 0;
    m_queued = 0;
    m_accepting = true;
  }
  m_device = device;
  // Unpaused only after the ring is ready, so the first callback finds a sized buffer.
  SDL_PauseAudioDevice(device, 0);
}

void AudioRenderer::closeOutput() {
  std::lock_guard<std::mutex> guard(m_outputLock);
  if (m_device == 0) return;
  {
    std::lock_guard<std::mutex> queue(m_queueLock);
    m_accepting = false;
  }
  // Waits for the output's thread, which takes only the queue's lock.
  SDL_CloseAudioDevice(m_device);
  m_device = 0;
  {
    std::lock_guard<std::mutex> queue(m_queueLock);
    // Freed only after SDL_CloseAudioDevice has returned, so no callback can still be reading the
    // ring.
    m_queue.clear();
    m_queue.shrink_to_fit();
    m_head = 0;
    m_queued = 0;
  }
  SdlStopSubsystems(SDL_INIT_AUDIO);
}

}  // namespace dsl
