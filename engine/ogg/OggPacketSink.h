#pragma once

#include <ogg/ogg.h>

#include <cstdint>

#include "frameWellCommon/Status.h"

// What an encoder wrapper sees of its Ogg stream: it submits its header packets,
// then its data packets, all from the encoder's own thread, and calls close()
// when that thread ends, whether or not its last packet carried end-of-stream,
// so the reader of the pages can never wait for ever. The packet is borrowed for
// the call only. An error means the Ogg stream state is unusable; the encoder
// should stop.
class OggPacketSink {
 public:
  virtual ~OggPacketSink() = default;
  // samples: how many of the encoder's samples (audio frames or video frames)
  // the packet holds; syncPoint: a reader may start decoding at this packet.
  // Blocks while the pages not yet taken by the reader fill the sink's bound.
  virtual Status packetIn(ogg_packet* packet, std::int64_t samples, bool syncPoint) = 0;
  // Every header packet ends its own page(s).
  virtual Status headerPacketIn(ogg_packet* packet) = 0;
  // Never blocks; pages that come after it are dropped.
  virtual void close() = 0;
};
