#pragma once

#include <cstdint>

// What the stream manager reports, from its own thread, while it writes one
// profile's interleaved stream: the start, the size of the header pages, every
// page that begins at a sync point, and the end.
class StreamListener {
 public:
  virtual ~StreamListener() = default;
  virtual void begin() = 0;
  virtual void headerBytes(std::int64_t bytes) = 0;
  // byteOffset: position of the page in the profile's stream; streamId: the
  // page's Ogg serial; sampleNumber/sampleTime (ms): where its sync point falls.
  virtual void addEntry(std::int64_t byteOffset, std::int32_t streamId, std::int64_t sampleNumber,
                        std::int64_t sampleTime) = 0;
  virtual void streamClosed() = 0;
};
