#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/AvHandles.h"
#include "platform/DsTypes.h"
#include "platform/StreamInfo.h"

namespace dsl {

// One opened media file: the demuxer with its stream table read, and the
// streams the layer exposes. Only audio and video streams count, in file
// order; cover pictures, subtitles, data and attachments are never taken for
// media.
//
// Files are opened as local files only: a name that looks like a network
// address or a protocol is still a file name. An abort flag, when given, makes
// every blocking read give up once it is set.
//
// Used by one thread at a time.
class AvInput {
 public:
  AvInput() = default;
  AvInput(const AvInput&) = delete;
  AvInput& operator=(const AvInput&) = delete;

  // S_OK, or an error code when the file is missing, unreadable or not media.
  HRESULT open(const std::string& path, const std::atomic<bool>* abort = nullptr);

  AVFormatContext* context() const { return m_context.get(); }
  const std::vector<StreamInfo>& streams() const { return m_streams; }
  // The time (100-ns units) the file's timestamps start from; media times are
  // counted from here, so a file whose stamps start late still starts at 0.
  REFERENCE_TIME startTime() const;

  // Quiets the library's own logging once per process.
  static void initLibrary();

 private:
  static int interrupted(void* opaque);

  AvPtr<AVFormatContext> m_context;
  std::vector<StreamInfo> m_streams;
  const std::atomic<bool>* m_abort = nullptr;
};

}  // namespace dsl
