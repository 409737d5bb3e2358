#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/AvHandles.h"
#include "platform/DsTypes.h"
#include "platform/decoding/PictureOrientation.h"
#include "platform/decoding/StreamInfo.h"

namespace dsl {

// One opened media file: the demuxer with its stream table read, and the
// streams the layer exposes. Only audio and video streams count, in file
// order; cover pictures, subtitles, data and attachments are never taken for
// media.
//
// Files are opened as local files only: a name that looks like a network
// address or a protocol is still a file name, and only a regular file is
// opened (a pipe or a device could block the open or a read for ever). The
// file is opened once, and read through that one descriptor: what is read is
// the file that was opened, whatever is later put in its name (descriptor()).
// Every open and read can be interrupted: by the abort flag, when given, and
// by a stall limit, when the library waits that long without being told of
// progress (markProgress) since the open began.
//
// Used by one thread at a time.
class AvInput {
 public:
  AvInput() = default;
  AvInput(const AvInput&) = delete;
  AvInput& operator=(const AvInput&) = delete;
  ~AvInput();

  // S_OK, or an error code when the file is missing, unreadable or not media;
  // E_NOT_REGULAR_FILE when the name is not a regular file.
  HRESULT open(const std::string& path, const std::atomic<bool>* abort = nullptr);
  // Why the last open failed, in the system's or the library's own words
  // ("Permission denied", "Invalid data found when processing input"); "" after
  // an open that succeeded.
  const std::string& problem() const { return m_problem; }
  // Where each stream really ends (StreamInfo::endSeconds), as StreamEnds
  // measured it: by file index, in 100-ns units from the file's start.
  void setStreamEnds(const std::map<int, REFERENCE_TIME>& ends);
  // Whether the name is a regular file (through links); nothing is opened.
  static bool IsRegularFile(const std::string& path);
  // The reader has made progress: the stall limit counts from now.
  void markProgress() { m_lastProgress = std::chrono::steady_clock::now(); }
  // From now on, reading more than `bytes` more of the file is interrupted,
  // as a stall is; a negative budget lifts the limit. For reads
  // whose cost the caller bounds, such as a seek that may read on through a
  // file without an index.
  void setReadBudget(int64_t bytes);

  // Long enough for any local disk, however loaded.
  static constexpr std::chrono::seconds kStallLimit{60};

  AVFormatContext* context() const { return m_context.get(); }
  // The open file's descriptor, -1 before an open that succeeded; it stays
  // the input's.
  int descriptor() const { return m_descriptor; }
  const std::vector<StreamInfo>& streams() const { return m_streams; }
  // The time (100-ns units) the file's timestamps start from; media times are
  // counted from here, so a file whose stamps start late still starts at 0.
  REFERENCE_TIME startTime() const;

  // Quiets the library's own logging once per process.
  static void initLibrary();

 private:
  // What the library may read to find a late stream's format, when the first
  // read did not find it: a bound, so a file of one stream is not read whole.
  static constexpr int64_t kFurtherProbeBytes = int64_t{256} << 20;

  // Opens the file's format from its start and finds its streams' formats;
  // `further`: reading on for as long as the longest hole held over.
  HRESULT openFormat(const std::string& path, bool further);
  // Whether a picture or sound stream's format is still unknown.
  bool missesParameters() const;
  static int interrupted(void* opaque);
  static int readFile(void* opaque, uint8_t* buffer, int size);
  static int64_t seekFile(void* opaque, int64_t offset, int whence);
  void close();

  // The reader's I/O over the descriptor; it outlives the demuxer, which does
  // not free what it did not open.
  AVIOContext* m_io = nullptr;
  int m_descriptor = -1;
  AvPtr<AVFormatContext> m_context;
  std::vector<StreamInfo> m_streams;
  std::string m_problem;
  const std::atomic<bool>* m_abort = nullptr;
  std::chrono::steady_clock::time_point m_lastProgress{};
  int64_t m_budget = -1;
  int64_t m_budgetFrom = 0;
};

// What a return code of the library means, for a message: its own words for
// its own codes and for system errors ("Permission denied"); a code the library
// does not know, which would read as "Error number N occurred", says plainly
// that it is unknown.
std::string AvErrorText(int code);
// The same for what a decoder returned. Some decoders fail with a bare -1,
// which would read as the system's "Operation not permitted": from a decoder
// it says that no reason was given.
std::string DecoderErrorText(int code);

// The refusal of a file named `named` (e.g. "The source file \"a.avi\"") that is
// no media, in the same words wherever a source is refused: "NAMED cannot be
// opened as a media file: WHY." (without ": WHY" when `why` is empty). A name
// that is no regular file has its words in frameWellCommon/SystemErrorText.h.
std::string NotMediaFileText(const std::string& named, const std::string& why);

// How a display matrix (the library's nine values, as its side data holds
// them) says to show the decoded picture, as players and the library's own
// command-line tool show it: turned by quarter turns, and mirrored when the
// matrix reverses the picture's handedness. A turn within a degree of a quarter
// turn counts as one; any other angle, a degenerate matrix, or none at all
// (null) shows the picture as decoded.
PictureOrientation DisplayOrientation(const int32_t* matrix);

// A single-threaded decoder for `stream`, opened; null when there is no
// decoder for its codec or it does not open. `openError`, when given, is the
// library's code when the open itself failed, and 0 otherwise.
AvPtr<AVCodecContext> OpenDecoder(const AVStream* stream, int* openError = nullptr);

}  // namespace dsl
