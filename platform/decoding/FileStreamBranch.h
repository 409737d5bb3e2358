#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

#include "platform/AvHandles.h"
#include "platform/decoding/PictureClock.h"
#include "platform/decoding/PictureScaler.h"
#include "platform/decoding/SoundClock.h"
#include "platform/decoding/SoundConverter.h"
#include "platform/decoding/StreamBranch.h"

namespace dsl {

class AvInput;

// A file stream's branch: it opens the file on its own (reading only its
// stream), seeks to the key frame before the window's start, decodes, and
// converts every frame to the connected type: pictures to planar 4:2:0 of the
// connected size, turned or mirrored as the file says the picture is shown,
// sound to 16-bit interleaved PCM with the connected channel count and rate,
// handed over in pieces of at most one second.
//
// Where each frame stands, what is dropped, held over or filled, and where the
// window cuts, the branch asks SourceClock; it delivers pictures at the times
// the clock gives them, counted from the window's start. Where the stream ends
// is where its frames end: the branch reads to the end of its file (or to the
// user's end), and keeps the pace of the file's other streams (StreamPace), so
// that every stream of the file ends where the first of them really ends. A
// picture stream that delivered no more than a still ends nothing.
//
// A damaged packet is skipped, as the decoder conceals it, and reading goes on
// to the end of the file; only a stream of which nothing at all decoded is a
// failure. A read error, a decoder failure, a file that can no longer be
// opened, that shrinks or that is written to while it is read, and a frame
// that cannot be converted are failures: the branch reports them (fail)
// before it ends, so a source cut short or overwritten is never taken for a
// whole one. The file is judged by the one the branch opened: another file
// renamed over its name leaves it as it was. Before it ends the branch also
// tells its renderer how far its frames reached, those outside the window
// included (BaseRenderer::noteStreamRead), so that a window that held nothing
// of the stream can be told from one that was never read.
class FileStreamBranch : public StreamBranch {
 public:
  FileStreamBranch(std::string path, int fileIndex, BaseRenderer* renderer, MediaType type, SourceTimes times,
                   const std::atomic<bool>* abort, std::atomic<REFERENCE_TIME>* position);
  ~FileStreamBranch() override;

 protected:
  void stream() override;

 private:
  // The file as it was opened: its reader's descriptor stays the file's,
  // whatever is put in its name later.
  class OpenedFile {
   public:
    void open(int descriptor);
    // Its size shrank since it was opened.
    bool shrank() const;
    // It was written to since it was opened.
    bool changed() const;

   private:
    int m_descriptor = -1;
    int64_t m_size = 0;
    int64_t m_modifiedNs = 0;
  };

  // Seeks to the key frame at or before the window's start, `margin` before
  // it or further back; false when the branch must end, or when nothing is
  // left to try. Raises `margin` to what it took.
  bool seekToWindow(AVCodecContext* decoder, REFERENCE_TIME* margin);
  // avformat_seek_file to `at` (the library's time base), by the stream the
  // file would choose; the library's code.
  int seekTo(int64_t at);
  // Whether the library finds `at` (its time base) without reading on through
  // the file to it (ByteHalving).
  bool indexed(int64_t at) const;
  // Seeks by halving a stretch of bytes (an FLV file, a Matroska file without
  // cues), where its reader would read on to find `at`; the library's code.
  int bisect(int64_t at);
  // Whether a first key frame or frame after a seek, at `first`, shows that
  // it went too far (SourceClock::SeekWentPast).
  bool pastStart(REFERENCE_TIME first) const;
  // Whether this, the first frame decoded after a seek, starts past the
  // window's start.
  bool overshot(REFERENCE_TIME stamp);
  void decodeAll(AVCodecContext* decoder, AVPacket* packet, AVFrame* frame);
  // The next packet of the stream: one read ahead first, then the file's;
  // the library's code as av_read_frame gives it.
  int readPacket(AVPacket* packet);
  // Sound: reads the packet after `packet`, and notes `packet` when it is the
  // stream's last.
  void markLast(const AVPacket* packet);
  // At the end of the data: a failure unless it is the end of the whole file.
  void checkEndOfFile(int readResult);
  REFERENCE_TIME packetTime(const AVPacket* packet) const;
  REFERENCE_TIME mediaTime(int64_t stamp) const;
  void failWith(const char* what, const std::string& why);
  // false when the branch must end.
  bool decodeAvailable(AVCodecContext* decoder, AVFrame* frame);
  bool videoFrame(AVFrame* frame);
  bool audioFrame(const AVFrame* frame);
  // Carries out the clock's decisions on a picture; false when the branch
  // must end.
  bool doPictures(const SourceClock::PictureActions& actions, AVFrame* frame);
  bool deliverPicture(const AVFrame* frame, REFERENCE_TIME at, REFERENCE_TIME duration);
  // Scales `frame` to the connected format; false on a failure. `usable`:
  // whether there is a picture to hand on.
  bool convertPicture(const AVFrame* frame, bool* usable);
  // Keeps a reference to `frame` as the last picture dropped before the
  // window; false on a failure.
  bool keepDropped(const AVFrame* frame);
  // Holds the picture on show over the slots up to `until` (running time),
  // keeping the pace; without `last`, only the steps before the last one.
  // false when the branch must end.
  bool holdUntil(const AVFrame* frame, REFERENCE_TIME until, bool last);
  bool doSound(const SourceClock::SoundActions& actions, uint8_t* data);
  // In pieces of at most a second; data null: silence.
  bool deliverPieces(uint8_t* data, int64_t count);
  // Tells the pace and the renderer where the stream ended.
  void tellEnd();

  std::string m_path;
  int m_fileIndex;
  BaseRenderer* m_renderer;
  OpenedFile m_opened;
  AvInput* m_input = nullptr;
  AVFormatContext* m_format = nullptr;
  // Packets read ahead of the decoder: while the seek was checked, and the
  // one after the packet being decoded (sound); the code that ended reading
  // (0 while it goes on); the stamp and duration of the stream's last packet.
  std::deque<AvPtr<AVPacket>> m_readAhead;
  int m_readEnd = 0;
  int64_t m_lastStamp = AV_NOPTS_VALUE;
  int64_t m_lastDuration = 0;
  bool m_video = false;
  AVRational m_timeBase{1, 1};
  REFERENCE_TIME m_frameTime = 0;
  std::unique_ptr<SourceClock::Pictures> m_pictureClock;
  std::unique_ptr<SourceClock::Sound> m_soundClock;
  // Pictures the clock holds, in the order it holds them.
  std::deque<AvPtr<AVFrame>> m_heldPictures;
  // Whether a picture was handed on, and how far (running time) the pictures
  // handed on and held over reach.
  bool m_shown = false;
  REFERENCE_TIME m_heldTo = 0;
  // The last picture the clock dropped before the window.
  AvPtr<AVFrame> m_dropped;
  // Damaged frames in a row from one packet; damaged packets and frames in all.
  int m_badPackets = 0;
  int64_t m_damaged = 0;
  bool m_decoded = false;
  bool m_ended = false;
  bool m_checkFirst = false;
  bool m_overshot = false;
  // Connected format.
  int32_t m_width = 0;
  int32_t m_height = 0;
  bool m_swapChroma = false;
  int32_t m_channels = 0;
  int32_t m_sampleRate = 0;
  // Sound only; pictures are made in m_pictures.
  std::vector<uint8_t> m_buffer;
  std::vector<uint8_t> m_heldSound;
  std::vector<uint8_t> m_silence;
  int64_t m_soundPlaced = 0;
  PictureScaler m_pictures;
  SoundConverter m_soundConverter;
};

}  // namespace dsl
