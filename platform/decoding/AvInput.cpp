/*
 * Opens one local media file for the demuxer and builds the table of its audio and video streams.
 * open checks the name with stat, opens it non-blocking, checks the descriptor again with fstat,
 * and only then calls openFormat, which feeds the library through readFile and seekFile over that
 * descriptor. When a stream's format is still unknown after the first probe, the descriptor is
 * rewound and the format is opened again with a longer probe. interrupted is both the library's
 * interrupt callback and the check at the top of each readFile, so the abort flag, the read budget
 * and the stall limit all apply to every read. The file also holds the error-text helpers, the
 * display-matrix reading and the decoder opener used by the rest of the layer.
 */
#include "platform/decoding/AvInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <map>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "frameWellCommon/SystemErrorText.h"
#include "platform/decoding/SourceClock.h"

namespace dsl {

// Matrix indices 0, 1, 3 and 4 are a, b, c and d; the translation and projective terms are
// ignored. Worked case: a=0, b=65536, c=-65536, d=0 gives a positive determinant and atan2(1, 0) =
// 90 degrees, so one clockwise quarter turn, not mirrored.
PictureOrientation DisplayOrientation(const int32_t* matrix) {
  if (!matrix) return {};
  // The matrix's turning part: a point (p, q) of the decoded picture is shown at
  // (a p + c q, b p + d q). A mirror reverses its handedness; with the mirror
  // taken back out (the shown x negated: a and c) what is left is a turn, read
  // as the library reads a matrix's angle.
  const double a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
  const double determinant = a * d - b * c;
  if (determinant == 0.0) return {};
  const bool mirrored = determinant < 0.0;
  // Dividing by the hypotenuses removes the matrix's scale, so the library's fixed-point values
  // need no converting first.
  const double clockwise = std::atan2(b / std::hypot(b, d), (mirrored ? -a : a) / std::hypot(a, c)) * 180.0 / M_PI;
  const double turns = clockwise / 90.0;
  const double nearest = std::round(turns);
  // A result of 45 degrees gives 0.5 turns, which is 45 degrees from the nearest turn, so the
  // picture stays as decoded.
  if (std::fabs(turns - nearest) * 90.0 > 1.0) return {};
  // The double modulo keeps negative turns in 0..3: -90 degrees is -1 turn, and ((-1 % 4) + 4) % 4
  // is 3.
  return {static_cast<int>(((static_cast<long>(nearest) % 4) + 4) % 4), mirrored};
}

namespace {

PictureOrientation StreamOrientation(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // Side data shorter than nine 32-bit values is treated as absent.
  if (!data || size < 9 * sizeof(int32_t)) return {};
  return DisplayOrientation(reinterpret_cast<const int32_t*>(data));
}

}  // namespace

void AvInput::initLibrary() {
  static std::once_flag once;
  // call_once sets the level a single time, even when several threads open inputs at once.
  std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

void AvInput::setReadBudget(int64_t bytes) {
  m_budget = bytes;
  // The budget counts from the bytes read so far; before an open there is no I/O context, so it
  // counts from 0.
  m_budgetFrom = m_context && m_context->pb ? m_context->pb->bytes_read : 0;
}

int AvInput::interrupted(void* opaque) {
  auto* self = static_cast<AvInput*>(opaque);
  if (self->m_abort && self->m_abort->load()) return 1;
  const AVFormatContext* context = self->m_context.get();
  // Bytes already read before setReadBudget do not count against the budget.
  if (self->m_budget >= 0 && context && context->pb && context->pb->bytes_read - self->m_budgetFrom > self->m_budget)
    return 1;
  // The stall limit counts from the last markProgress, so a long decode between reads must mark
  // progress again.
  return std::chrono::steady_clock::now() - self->m_lastProgress > kStallLimit ? 1 : 0;
}

bool AvInput::IsRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  // av_strerror returns a negative value for codes it does not know; that case gets its own
  // wording here.
  if (av_strerror(code, text, sizeof text) < 0) return "unknown error " + std::to_string(code);
  return text;
}

std::string DecoderErrorText(int code) {
  if (code == -1) return "no reason given, error -1";
  return AvErrorText(code);
}

std::string NotMediaFileText(const std::string& named, const std::string& why) {
  return named + " cannot be opened as a media file" + (why.empty() ? "" : ": " + why) + ".";
}

AvInput::~AvInput() { close(); }

// The demuxer goes first because it still points at m_io. The buffer is freed through m_io because
// the library may have replaced the one it was given. Every part is reset, so close can be called
// again.
void AvInput::close() {
  m_context.reset();
  if (m_io) {
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
  }
  if (m_descriptor >= 0) ::close(m_descriptor);
  m_descriptor = -1;
}

int AvInput::readFile(void* opaque, uint8_t* buffer, int size) {
  auto* self = static_cast<AvInput*>(opaque);
  // A stop is checked before each read, so an abort takes effect within one buffer of up to 64
  // KiB.
  if (interrupted(self)) return AVERROR_EXIT;
  for (;;) {
    const ssize_t got = ::read(self->m_descriptor, buffer, static_cast<size_t>(size));
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return AVERROR_EOF;
    // A read cut off by a signal is retried; any other failure becomes the library's form of
    // errno.
    if (errno != EINTR) return AVERROR(errno);
  }
}

int64_t AvInput::seekFile(void* opaque, int64_t offset, int whence) {
  const auto* self = static_cast<const AvInput*>(opaque);
  // AVSEEK_SIZE asks only for the file's size, which fstat gives without moving the descriptor.
  if (whence & AVSEEK_SIZE) {
    struct stat info {};
    return ::fstat(self->m_descriptor, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is stripped because lseek accepts only SEEK_SET, SEEK_CUR and SEEK_END.
  const off_t at = ::lseek(self->m_descriptor, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

HRESULT AvInput::openFormat(const std::string& path, bool further) {
  // A second call, made to probe further, drops the first demuxer and its I/O so each attempt
  // starts fresh.
  m_context.reset();
  if (m_io) {
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
  }
  constexpr int kBufferSize = 64 * 1024;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
  m_io = buffer ? avio_alloc_context(buffer, kBufferSize, 0, this, &AvInput::readFile, nullptr, &AvInput::seekFile)
                : nullptr;
  AVFormatContext* raw = m_io ? avformat_alloc_context() : nullptr;
  if (!raw) {
    // If avio_alloc_context failed, the buffer is still unowned and is freed here; otherwise close
    // frees it through m_io.
    if (!m_io) av_free(buffer);
    m_problem = SystemErrorText(ENOMEM);
    close();
    return E_FAIL;
  }
  raw->pb = m_io;
  // This tells the library that pb belongs to the caller, so closing the demuxer leaves m_io
  // alone.
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  raw->interrupt_callback.callback = &AvInput::interrupted;
  raw->interrupt_callback.opaque = this;
  // The name only helps the library tell the kind of file, by its extension;
  // a file that refers to others may name local files only.
  AVDictionary* options = nullptr;
  // Only the file protocol is allowed, so a playlist or reference file cannot make the library
  // open a network source.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  if (further) {
    // analyzeduration is given in microseconds, and probesize caps the bytes read so a long
    // single-stream file is not read whole.
    av_dict_set_int(&options, "analyzeduration", 2 * SourceClock::kMaxGap / 10, 0);
    av_dict_set_int(&options, "probesize", kFurtherProbeBytes, 0);
  }
  int rc = avformat_open_input(&raw, path.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) {  // the call freed the context
    m_problem = AvErrorText(rc);
    close();
    return VFW_E_UNKNOWN_FILE_TYPE;
  }
  // m_context takes ownership only after a successful open, so a later failure is freed by close.
  m_context.reset(raw);
  if (const int found = avformat_find_stream_info(raw, nullptr); found < 0) {
    m_problem = AvErrorText(found);
    close();
    return VFW_E_UNKNOWN_FILE_TYPE;
  }
  return S_OK;
}

bool AvInput::missesParameters() const {
  if (!m_context) return false;
  for (unsigned i = 0; i < m_context->nb_streams; ++i) {
    const AVCodecParameters* par = m_context->streams[i]->codecpar;
    // After the first probe, a stream that begins late in the file still shows a zero size or
    // sample rate; this is what triggers the second, longer probe.
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && (par->width <= 0 || par->height <= 0)) return true;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0))
      return true;
  }
  return false;
}

HRESULT AvInput::open(const std::string& path, const std::atomic<bool>* abort) {
  initLibrary();
  // Any previous file, stream table and problem text are dropped first, so a failed open leaves
  // nothing usable.
  close();
  m_streams.clear();
  m_problem.clear();
  m_abort = abort;
  if (path.empty()) {
    m_problem = "no file name";
    return E_INVALIDARG;
  }
  // Asked before anything opens the name: opening a pipe blocks until a writer
  // comes, where no interrupt reaches.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    m_problem = SystemErrorText(errno);
    return VFW_E_UNKNOWN_FILE_TYPE;
  }
  if (!S_ISREG(info.st_mode)) {
    m_problem = "not a regular file";
    return E_NOT_REGULAR_FILE;
  }
  // The stall limit counts from the start of this open.
  markProgress();

  // Non-blocking, so that a name swapped for a pipe since the check cannot
  // hold the open; the descriptor then shows what was opened.
  m_descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // fstat on the descriptor checks what was actually opened, not what the name now points to.
  if (m_descriptor < 0 || ::fstat(m_descriptor, &info) != 0) {
    m_problem = SystemErrorText(errno);
    close();
    return VFW_E_UNKNOWN_FILE_TYPE;
  }
  if (!S_ISREG(info.st_mode)) {
    m_problem = "not a regular file";
    close();
    return E_NOT_REGULAR_FILE;
  }
  if (const HRESULT hr = openFormat(path, false); Failed(hr)) return hr;
  // A stream that starts late (30 s or more into a transport stream, say) is
  // not yet known by what the library reads first: the file is read again,
  // further, for as long as the longest hole the clock holds over.
  if (missesParameters() && ::lseek(m_descriptor, 0, SEEK_SET) == 0)
    if (const HRESULT hr = openFormat(path, true); Failed(hr)) return hr;
  AVFormatContext* raw = m_context.get();

  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVStream* stream = raw->streams[i];
    const AVCodecParameters* par = stream->codecpar;
    const bool video = par->codec_type == AVMEDIA_TYPE_VIDEO;
    const bool audio = par->codec_type == AVMEDIA_TYPE_AUDIO;
    if (!video && !audio) continue;
    // Embedded cover pictures are marked as attached pictures and are skipped like non-media
    // streams.
    if (video && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;

    StreamInfo info;
    info.fileIndex = static_cast<int>(i);
    info.video = video;
    info.decodable = par->codec_id != AV_CODEC_ID_NONE && avcodec_find_decoder(par->codec_id) != nullptr;
    if (video) {
      info.orientation = StreamOrientation(stream);
      const bool sideways = info.orientation.sideways();
      // A quarter-turned 1920x1080 stream is listed as 1080 wide and 1920 high.
      info.width = sideways ? par->height : par->width;
      info.height = sideways ? par->width : par->height;
      const AVRational average = stream->avg_frame_rate;
      const AVRational base = stream->r_frame_rate;
      const bool valid = average.num > 0 && average.den > 0 && base.num > 0 && base.den > 0;
      // The base rate replaces the average only when both are valid and SourceClock says the
      // pictures are shown at the base rate.
      const AVRational rate = valid && SourceClock::ShownAtBaseRate(av_q2d(average), av_q2d(base)) ? base : average;
      if (rate.num > 0 && rate.den > 0) {
        info.frameRate = av_q2d(rate);
        // av_rescale rounds to the nearest unit: 30000/1001 gives kUnitsPerSecond * 1001 / 30000,
        // rounded.
        info.avgTimePerFrame = av_rescale(kUnitsPerSecond, rate.den, rate.num);
      } else if (stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0) {
        info.avgTimePerFrame = av_rescale(kUnitsPerSecond, stream->r_frame_rate.den, stream->r_frame_rate.num);
      }
    } else {
      info.channels = par->ch_layout.nb_channels;
      info.sampleRate = par->sample_rate;
    }
    // The stream's own duration, in its time base, is preferred; otherwise the container's, in
    // AV_TIME_BASE units, is used.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.den > 0) {
      info.lengthSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (raw->duration != AV_NOPTS_VALUE && raw->duration > 0) {
      info.lengthSeconds = static_cast<double>(raw->duration) / AV_TIME_BASE;
    }
    m_streams.push_back(info);
  }
  return S_OK;
}

void AvInput::setStreamEnds(const std::map<int, REFERENCE_TIME>& ends) {
  for (StreamInfo& info : m_streams) {
    const auto found = ends.find(info.fileIndex);
    // Streams with no entry, or with a non-positive end, keep their endSeconds unchanged.
    if (found != ends.end() && found->second > 0)
      info.endSeconds = static_cast<double>(found->second) / static_cast<double>(kUnitsPerSecond);
  }
}

REFERENCE_TIME AvInput::startTime() const {
  if (!m_context || m_context->start_time == AV_NOPTS_VALUE) return 0;
  // The container's start is in AV_TIME_BASE units (microseconds); an unknown start counts as 0.
  return av_rescale(m_context->start_time, kUnitsPerSecond, AV_TIME_BASE);
}

AvPtr<AVCodecContext> OpenDecoder(const AVStream* stream, int* openError) {
  if (openError) *openError = 0;
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AvPtr<AVCodecContext> decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
  // A missing decoder or a failed parameter copy returns null with openError left at 0.
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) return nullptr;
  // The packet time base lets the decoder read packet timestamps in the stream's own units.
  decoder->pkt_timebase = stream->time_base;
  // Every decoder of the layer runs on its branch's own thread; the profiles' encoders have the cores.
  decoder->thread_count = 1;
  if (const int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0) {
    if (openError) *openError = rc;
    return nullptr;
  }
  return decoder;
}

}  // namespace dsl
