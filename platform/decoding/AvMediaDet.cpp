/*
 * Implements the media detector over AvInput. put_Filename opens the file and measures where its
 * streams end; the getters then read the StreamInfo of the stream chosen by put_CurrentStream, and
 * fail with E_FAIL while no input is open. takeInput hands the open input to the caller, after
 * which the detector has none. GetBitmapBits seeks and decodes one picture, then scales and
 * orients it into a bottom-up 24-bit bitmap that begins with its header.
 */
#include "platform/decoding/AvMediaDet.h"

#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/decoding/AvInput.h"
#include "platform/decoding/PictureScaler.h"
#include "platform/decoding/StreamEnds.h"

namespace dsl {

std::unique_ptr<MediaDet> MediaDet::Create() { return std::make_unique<AvMediaDet>(); }

// By default a detector gives no input away.
std::unique_ptr<AvInput> MediaDet::takeInput() { return nullptr; }

AvMediaDet::AvMediaDet() = default;
AvMediaDet::~AvMediaDet() = default;

HRESULT AvMediaDet::put_Filename(const std::string& path) {
  // The stream choice is reset to the first stream for each new file.
  m_current = 0;
  m_input = std::make_unique<AvInput>();
  HRESULT hr = m_input->open(path);
  // The problem text is copied even on success, where it is empty, so an earlier file's reason
  // does not linger.
  m_openProblem = m_input->problem();
  if (Failed(hr))
    m_input.reset();
  else
    StreamEnds::Measure(*m_input);
  return hr;
}

std::unique_ptr<AvInput> AvMediaDet::takeInput() {
  // The detector holds no input afterwards, so every getter returns E_FAIL until the next
  // put_Filename.
  m_current = 0;
  return std::move(m_input);
}

const StreamInfo* AvMediaDet::current() const {
  // An index out of range, or no input, gives null, which each getter turns into E_FAIL.
  if (!m_input || m_current < 0 || static_cast<size_t>(m_current) >= m_input->streams().size()) return nullptr;
  return &m_input->streams()[static_cast<size_t>(m_current)];
}

HRESULT AvMediaDet::get_OutputStreams(long* count) {
  if (!count) return E_POINTER;
  *count = 0;
  if (!m_input) return E_FAIL;
  *count = static_cast<long>(m_input->streams().size());
  return S_OK;
}

HRESULT AvMediaDet::put_CurrentStream(long index) {
  if (!m_input) return E_FAIL;
  if (index < 0 || static_cast<size_t>(index) >= m_input->streams().size()) return E_INVALIDARG;
  m_current = index;
  return S_OK;
}

HRESULT AvMediaDet::get_StreamType(Guid* majorType) {
  if (!majorType) return E_POINTER;
  const StreamInfo* info = current();
  if (!info) return E_FAIL;
  *majorType = info->video ? MEDIATYPE_Video : MEDIATYPE_Audio;
  return S_OK;
}

HRESULT AvMediaDet::get_StreamMediaType(MediaType* type) {
  if (!type) return E_POINTER;
  const StreamInfo* info = current();
  if (!info) return E_FAIL;
  *type = MediaType();
  type->majortype = info->video ? MEDIATYPE_Video : MEDIATYPE_Audio;
  // A stream with no decoder reports only its major type, still with S_OK.
  if (!info->decodable) return S_OK;
  if (info->video) {
    // The size the file source hands its pictures on at, upright.
    const int32_t width = info->handedWidth();
    const int32_t height = info->handedHeight();
    // The format is filled in only when the handed size is positive; otherwise only the major type
    // remains.
    if (width > 0 && height > 0) *type = MediaType::Video(MEDIASUBTYPE_IYUV, width, height, info->avgTimePerFrame);
  } else if (info->channels > 0 && info->sampleRate > 0) {
    *type = MediaType::AudioPcm(info->channels, info->sampleRate);
  }
  return S_OK;
}

HRESULT AvMediaDet::get_StreamLength(double* seconds) {
  if (!seconds) return E_POINTER;
  const StreamInfo* info = current();
  // A negative length means it is unknown.
  if (!info || info->length() < 0) return E_FAIL;
  *seconds = info->length();
  return S_OK;
}

bool AvMediaDet::streamLengthMeasured() {
  const StreamInfo* info = current();
  return info && info->lengthMeasured();
}

HRESULT AvMediaDet::get_FrameRate(double* framesPerSecond) {
  if (!framesPerSecond) return E_POINTER;
  *framesPerSecond = 0.0;
  const StreamInfo* info = current();
  if (!info) return E_FAIL;
  // An unknown rate reports 0 with S_FALSE rather than failing.
  if (info->frameRate <= 0.0) return S_FALSE;
  *framesPerSecond = info->frameRate;
  return S_OK;
}

}  // namespace dsl

namespace dsl {

namespace {

constexpr long kBitmapHeaderSize = static_cast<long>(sizeof(BitmapInfoHeader));
// The buffer layout and the size returned depend on the header being exactly 40 bytes.
static_assert(sizeof(BitmapInfoHeader) == 40, "the bitmap header is 40 bytes");

// Decodes the picture of `stream` shown at `target` (stream time base): the
// last one that starts at or before it, or the first when none does. The input
// may have stood open for any time since it was opened; its stall limit counts
// from each read.
AvPtr<AVFrame> DecodePictureAt(AvInput& input, int stream, int64_t target) {
  AVFormatContext* format = input.context();
  // A fresh decoder is opened for each picture, so no state remains from an earlier call.
  AvPtr<AVCodecContext> decoder = OpenDecoder(format->streams[stream]);
  if (!decoder) return nullptr;
  // A failed seek (a file without an index) decodes from wherever the
  // demuxer stands; rewinding to the start is the fallback.
  input.markProgress();
  // With AVSEEK_FLAG_BACKWARD the demuxer lands on the key frame at or before the target, so
  // decoding can reach it.
  if (av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);

  AvPtr<AVPacket> packet(av_packet_alloc());
  AvPtr<AVFrame> decoded(av_frame_alloc());
  AvPtr<AVFrame> shown;
  if (!packet || !decoded) return nullptr;
  bool draining = false;
  for (;;) {
    // Frames the decoder already holds are taken before another packet is read; EAGAIN means it
    // needs more input.
    int got = avcodec_receive_frame(decoder.get(), decoded.get());
    if (got == 0) {
      const int64_t pts = decoded->best_effort_timestamp;
      // Worked case: with target 100 and frames stamped 80, 90 and 110, the 110 frame returns the
      // one at 90. The first frame is kept even when it is past the target, and frames without a
      // stamp replace the kept one.
      if (shown && pts != AV_NOPTS_VALUE && pts > target) return shown;
      shown.reset(av_frame_clone(decoded.get()));
      av_frame_unref(decoded.get());
      if (!shown) return nullptr;
      continue;
    }
    // Any other error, or running dry while draining, ends with the last frame kept, or null when
    // there was none.
    if (got != AVERROR(EAGAIN) || draining) return shown;
    input.markProgress();
    const int read = av_read_frame(format, packet.get());
    if (read < 0) {
      // At the end of the file, or on an interrupted read, a null packet flushes the frames the
      // decoder still holds.
      draining = true;
      avcodec_send_packet(decoder.get(), nullptr);
      continue;
    }
    // Packets from other streams are dropped, and a send that fails is ignored.
    if (packet->stream_index == stream) avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
  }
}

}  // namespace

// Called with a null buffer, this only reports the size needed; called again with a buffer that
// large, it fills it.
HRESULT AvMediaDet::GetBitmapBits(double seconds, long* bufferSize, char* buffer, long width, long height) {
  if (!bufferSize) return E_POINTER;
  const StreamInfo* info = current();
  if (!info || !info->video || !info->decodable) return E_FAIL;
  // Each side is limited to kMaxBitmapSide before any size is multiplied.
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return E_INVALIDARG;
  const long rowBytes = BitmapRowBytes(width);
  const long needed = kBitmapHeaderSize + rowBytes * height;
  if (!buffer) {
    *bufferSize = needed;
    return S_OK;
  }
  if (*bufferSize < needed) return E_INVALIDARG;

  AVFormatContext* format = m_input->context();
  const AVStream* st = format->streams[info->fileIndex];
  if (!(seconds >= 0.0)) seconds = 0.0;  // NaN included
  // Media times count from the file's start, whichever stream starts it.
  const int64_t start =
      av_rescale_q(m_input->startTime(), AVRational{1, static_cast<int>(kUnitsPerSecond)}, st->time_base);
  // Worked case: 2.5 seconds at a 1/90000 time base is 225000 units after the start.
  const double units = seconds * st->time_base.den / st->time_base.num;
  // The value is clamped below the int64 limit before the cast, so a very large `seconds` does not
  // overflow.
  const int64_t target = start + static_cast<int64_t>(units < 9.0e18 ? units : 9.0e18);
  AvPtr<AVFrame> picture = DecodePictureAt(*m_input, info->fileIndex, target);
  if (!picture || picture->width <= 0 || picture->height <= 0) return E_FAIL;

  // The picture is shown as displayed: scaled at its decoded orientation to
  // the asked size turned back, then turned and mirrored into the bitmap.
  const PictureOrientation orientation = info->orientation;
  // Worked case: a 200x100 bitmap of a quarter-turned stream is scaled to 100x200 and then turned
  // into 200x100.
  const int scaledWidth = static_cast<int>(orientation.sideways() ? height : width);
  const int scaledHeight = static_cast<int>(orientation.sideways() ? width : height);
  AvPtr<SwsContext> scaler(sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                          scaledWidth, scaledHeight, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr,
                                          nullptr));
  if (!scaler) return E_FAIL;
  // The bitmap's rows run bottom-up: start at the last row and step backwards.
  auto* pixels = reinterpret_cast<uint8_t*>(buffer) + kBitmapHeaderSize;
  uint8_t* lastRow = pixels + rowBytes * (height - 1);
  if (orientation.upright()) {
    uint8_t* planes[4] = {lastRow, nullptr, nullptr, nullptr};
    // The negative stride, starting at the last row, makes the scaler write the bottom-up rows
    // directly.
    int strides[4] = {-static_cast<int>(rowBytes), 0, 0, 0};
    if (sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, strides) != scaledHeight)
      return E_FAIL;
  } else {
    uint8_t* planes[4] = {};
    int strides[4] = {};
    // A turned or mirrored picture is first scaled into a separate buffer with 64-byte alignment,
    // then oriented into the bitmap.
    if (av_image_alloc(planes, strides, scaledWidth, scaledHeight, AV_PIX_FMT_BGR24, 64) < 0) return E_FAIL;
    // The scratch buffer is owned here, so it is freed on every return below.
    AvPtr<uint8_t> scaled(planes[0]);
    if (sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, strides) != scaledHeight)
      return E_FAIL;
    OrientPicture(planes[0], strides[0], scaledWidth, scaledHeight, 3, orientation, lastRow,
                  -static_cast<int>(rowBytes));
  }
  // Rows are padded beyond width * 3 bytes; that padding is zeroed so no stale buffer bytes
  // remain.
  for (long row = 0; row < height; ++row)  // the padding of each row
    std::memset(pixels + row * rowBytes + width * 3, 0, static_cast<size_t>(rowBytes - width * 3));

  BitmapInfoHeader header;
  header.biWidth = static_cast<int32_t>(width);
  // A positive height marks the bitmap rows as stored bottom-up, which matches how the rows were
  // written.
  header.biHeight = static_cast<int32_t>(height);
  header.biBitCount = 24;
  header.biSizeImage = static_cast<uint32_t>(rowBytes * height);
  std::memcpy(buffer, &header, sizeof header);
  return S_OK;
}

}  // namespace dsl
