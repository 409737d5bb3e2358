/*
 * Receives PCM blocks on the graph's streaming thread, copies each into a pooled AudioSample,
 * hands it to the encoders and blocks until they release it. CheckMediaType builds the factory,
 * OnStartStreaming resets the per-run end state and announces the format and the start, and
 * EndOfStream resends the last block as the terminal one. m_endLock ties these steps together
 * across threads.
 */
#include "engine/sources/DirectShowAudioSource.h"

#include "engine/samples/AudioSample.h"
#include "engine/samples/AudioSampleFactory.h"
#include "platform/MediaSample.h"
#include "platform/MediaType.h"
#include "platform/decoding/SourceClock.h"

DirectShowAudioSource::DirectShowAudioSource(aeEngineContext* context)
    : dsl::BaseRenderer("DirectShowAudioSource"), AudioSampleDistributor(context) {
  setAuxValue(1.0);
}

DirectShowAudioSource::~DirectShowAudioSource() = default;

dsl::HRESULT DirectShowAudioSource::CheckMediaType(const dsl::MediaType& type) {
  dsl::WaveFormatEx wave;
  if (type.majortype != dsl::MEDIATYPE_Audio || type.subtype != dsl::MEDIASUBTYPE_PCM || !type.waveFormat(&wave) ||
      type.lSampleSize != 4 || wave.nChannels != 2 || wave.wBitsPerSample != 16 || wave.nSamplesPerSec == 0)
    return dsl::S_FALSE;
  m_channels = wave.nChannels;
  m_sampleRate = static_cast<int32_t>(wave.nSamplesPerSec);
  // Held so that an end on another thread cannot resend m_pending while the factory that owns it
  // is being replaced.
  std::lock_guard<std::mutex> guard(m_endLock);
  m_pending = nullptr;  // it belonged to the factory being replaced
  m_factory = std::make_unique<AudioSampleFactory>(m_channels, m_sampleRate);
  return dsl::S_OK;
}

dsl::HRESULT DirectShowAudioSource::OnStartStreaming() {
  {
    std::lock_guard<std::mutex> guard(m_endLock);
    m_endDelivered = false;
    m_pending = nullptr;
  }
  broadcastFormat(m_channels, m_sampleRate);
  broadcastStart();
  return dsl::S_OK;
}

dsl::HRESULT DirectShowAudioSource::DoRenderSample(dsl::MediaSample* sample) {
  const int32_t length = sample->GetActualDataLength();
  // Empty samples are skipped before the clip check and the time bookkeeping.
  if (length <= 0) return dsl::S_OK;
  dsl::REFERENCE_TIME start = 0, stop = 0;
  sample->GetTime(&start, &stop);

  if (m_clipCheck.load()) {
    const dsl::SourceClock::InWindow place = dsl::SourceClock::Place(start, window());
    if (place != dsl::SourceClock::InWindow::kWithin) {
      m_refusedSampleTime.store(start);
      // Only a block past the window ends the stream; one before it is simply dropped, and in both
      // cases the graph gets S_OK.
      if (place == dsl::SourceClock::InWindow::kAfter) EndOfStream();
      return dsl::S_OK;
    }
  }
  if (!m_factory) return dsl::S_OK;

  uint8_t* data = nullptr;
  sample->GetPointer(&data);
  // Every run mode copies and waits: a borrowed buffer would be refilled by the
  // decoder while encoders still read it.
  AudioSample* audio = m_factory->getSample(data, length, true);
  audio->setTimes(start, stop);
  setLastSampleTime(stop);
  {
    std::lock_guard<std::mutex> guard(m_endLock);
    // Recorded before delivery so that an end arriving during waitReleased can resend this block.
    m_pending = audio;
  }
  deliver(audio);
  audio->waitReleased();
  return dsl::S_OK;
}

dsl::HRESULT DirectShowAudioSource::EndOfStream() {
  {
    std::lock_guard<std::mutex> guard(m_endLock);
    if (!m_endDelivered) {
      // Only OnStartStreaming resets the flag, so a stop and the graph's own end within one run
      // end the encoders once.
      m_endDelivered = true;
      if (m_pending) {
        m_pending->setData(nullptr, 0, true);
        m_pending->setLast(true);
        deliver(m_pending);
      }
      broadcastEnd();
    }
  }
  return dsl::BaseRenderer::EndOfStream();
}

dsl::HRESULT DirectShowAudioSource::ShouldDrawSampleNow(dsl::MediaSample*, dsl::REFERENCE_TIME*, dsl::REFERENCE_TIME*) {
  return dsl::S_OK;
}
