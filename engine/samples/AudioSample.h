#pragma once

#include <cstdint>
#include <memory>

#include "engine/samples/RefCountedSample.h"

class AudioSampleFactory;

// One block of 16-bit interleaved PCM. Made and owned by an AudioSampleFactory,
// filled by the audio renderer on its streaming thread, read by the encoder
// threads while they hold a reference.
//
// In copy mode the sample keeps its own buffer: three times the first block, so
// that later, slightly longer blocks fit without a new allocation; only a block
// longer than the buffer replaces it. In borrow mode it only points at the
// caller's bytes, which must stay valid until every consumer has released it.
class AudioSample : public RefCountedSample {
 public:
  explicit AudioSample(AudioSampleFactory* owner);
  ~AudioSample() override;

  // A negative length counts as 0, and so does a null data pointer, so a
  // refused block is an empty one rather than a read through a bad pointer.
  // Copying 0 bytes keeps the buffer: the end-of-stream sample can carry no
  // data without losing the pool's allocation.
  void setData(const uint8_t* data, int32_t length, bool copy);
  const uint8_t* data() const { return m_data; }
  int32_t length() const { return m_length; }
  // Bytes of the sample's own buffer, 0 when it has none.
  int64_t capacity() const { return m_capacity; }
  bool ownsData() const { return m_buffer != nullptr; }

  void releaseToOwner() override;

 private:
  void freeBuffer();

  int64_t m_capacity = 0;
  const uint8_t* m_data = nullptr;
  int32_t m_length = 0;
  std::unique_ptr<uint8_t[]> m_buffer;
  AudioSampleFactory* m_owner;
};
