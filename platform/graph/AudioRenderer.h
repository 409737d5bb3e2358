#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/BaseRenderer.h"

namespace dsl {

// The graph's own sound renderer, which the capture graph builder puts in when
// it renders sound with no sink given (the sound preview): it plays what it is
// given on the default sound output, through SDL.
//
// The output opens when the stream starts, in the connected format (16-bit
// PCM), and closes when the stream ends, when the graph stops and with the
// renderer. When no output can be opened (no sound device, no sound server)
// samples are taken and dropped: the preview goes on without sound, and the
// capture it hangs off is not disturbed.
//
// The output's own thread plays from a queue of at most kMaxQueuedMs of sound.
// Live sound that arrives faster than it plays pushes the oldest out, so what
// is heard never lags far behind the device, and a sample never waits for the
// output: the streaming thread feeds the encoders too.
//
// Threads: CheckMediaType while the graph is built; OnStartStreaming on the
// thread that runs the graph; DoRenderSample on the streaming thread;
// EndOfStream and the graph's stop from the streaming thread or whichever
// stops the graph; the facts from any thread.
class AudioRenderer : public BaseRenderer {
 public:
  static constexpr int32_t kMaxQueuedMs = 500;

  AudioRenderer() : BaseRenderer("Audio Renderer") {}
  ~AudioRenderer() override;

  // 16-bit PCM of 1 to 8 channels.
  HRESULT CheckMediaType(const MediaType& type) override;
  HRESULT OnStartStreaming() override;
  HRESULT DoRenderSample(MediaSample* sample) override;
  HRESULT EndOfStream() override;

  // Whether a sound output is open and playing.
  bool outputOpen() const;
  // Bytes of the stream the output has taken to play so far (the silence it
  // plays while the queue is empty not counted), and the loudest sample among
  // them (0 to 32768).
  int64_t bytesPlayed() const;
  int32_t loudestPlayed() const;

 protected:
  void OnStopStreaming() override;

 private:
  static void Play(void* self, uint8_t* out, int length);
  void play(uint8_t* out, int length);
  void openOutput();
  void closeOutput();

  // Serialises opening and closing; the output's thread never takes it, so the
  // output can be closed (which waits for that thread) under it.
  std::mutex m_outputLock;
  uint32_t m_device = 0;
  int32_t m_channels = 0;
  int32_t m_sampleRate = 0;

  // The queue, shared by the streaming thread and the output's thread.
  mutable std::mutex m_queueLock;
  std::vector<uint8_t> m_queue;
  size_t m_head = 0;
  size_t m_queued = 0;
  size_t m_frameBytes = 0;
  bool m_accepting = false;
  int64_t m_played = 0;
  int32_t m_loudest = 0;
};

}  // namespace dsl
