#pragma once

#include <memory>

#include "engine/ogg/OggPageRecord.h"

// What the stream manager sees of one elementary stream's Ogg pages, all from
// the manager's thread: the header pages, which can be read any number of times
// once the encoder's set-up is complete, then the data pages in order.
// popPage() and peekPage() block until a page is there or the source is closed;
// nullptr means the stream has no more pages (it was closed and is drained).
// close() never blocks; the manager calls it to abort, and it wakes a waiter.
class OggPageSource {
 public:
  virtual ~OggPageSource() = default;
  virtual int headerPageCount() const = 0;
  // index must lie in [0, headerPageCount()).
  virtual const OggPageRecord& headerPage(int index) const = 0;
  // The next data page, now owned by the caller.
  virtual std::unique_ptr<OggPageRecord> popPage() = 0;
  // The next data page, still owned by the source and valid until popPage().
  virtual OggPageRecord* peekPage() = 0;
  virtual void close() = 0;
};
