#pragma once

#include <cstdint>

#include "platform/DsTypes.h"
#include "platform/decoding/ClipWindow.h"

namespace dsl {

// Where a job reads its source: the job's window, and where the file's media
// time starts. Media time counts from `origin`, the file's first time stamp,
// so a file whose stamps start late still starts at 0; the window is in media
// time. Without an end every stream is read to its own end.
struct SourceTimes : ClipWindow {
  REFERENCE_TIME origin = 0;
};

}  // namespace dsl
