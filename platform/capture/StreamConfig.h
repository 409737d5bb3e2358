#pragma once

#include "platform/DsTypes.h"

namespace dsl {

class MediaType;

// A capture output's format as the device delivers it: for pictures a
// VideoInfo format block whose AvgTimePerFrame is the device's frame time;
// for a device that delivers picture and sound in one stream the major type is
// MEDIATYPE_Interleaved. Owned by the capture filter; valid while it lives.
class StreamConfig {
 public:
  virtual ~StreamConfig() = default;
  virtual HRESULT GetFormat(MediaType* type) const = 0;
};

}  // namespace dsl
