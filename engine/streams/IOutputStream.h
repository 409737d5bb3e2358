#pragma once

#include <cstddef>
#include <cstdint>

#include "frameWellCommon/Status.h"

// The engine's byte sink. One thread writes a stream at a time; any thread may
// wait for it to close. A failed write leaves the stream failed: later writes do
// nothing and return the first error, and bytesWritten() counts only bytes that
// really reached the sink.
class IOutputStream {
 public:
  virtual ~IOutputStream() = default;

  // Called once before the first write.
  virtual void begin() = 0;
  virtual std::int64_t bytesWritten() const = 0;
  virtual bool isClosed() const = 0;
  // Blocks until the stream is closed.
  virtual void waitUntilClosed() = 0;
  // Blocks at most `milliseconds`; true once the stream is closed.
  virtual bool waitUntilClosedFor(std::int64_t milliseconds) = 0;
  virtual Status write(const void* data, std::size_t length) = 0;
  // Writes the next `length` bytes read from the open file `fd`; an error when
  // the file ends sooner. Streams that can copy inside the system override it.
  virtual Status writeFromFile(int fd, std::int64_t length);
  // Pads the stream; what that means is up to the implementation.
  virtual Status padTo(std::int64_t size) = 0;
  // Flushes and closes; closing twice is harmless. Returns the stream's status.
  virtual Status close() = 0;
  // Once everything is written: makes the bytes visible under the stream's
  // final name. Streams that write in place have nothing to publish and return
  // status().
  virtual Status commit();
  // Ok, or the first error this stream met.
  virtual Status status() const = 0;
};
