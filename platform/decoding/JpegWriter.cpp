/*
 * Turns a 24-bit bitmap into a JPEG file in three steps. ToJpegPlanes converts the rows from BGR24
 * to full-range planar 4:2:0, EncodeJpeg encodes that single frame with MJPEG, and WriteFile
 * stores the packet. WriteBitmap checks the header and byte count before any of this, and a
 * failure at any step ends the chain with E_FAIL.
 */
#include "platform/decoding/JpegWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/AvHandles.h"

namespace dsl {

namespace {

// The picture in the encoder's input form, or null.
AvPtr<AVFrame> ToJpegPlanes(const uint8_t* rows, int rowStride, int width, int height) {
  AvPtr<AVFrame> planes(av_frame_alloc());
  if (!planes) return nullptr;
  planes->width = width;
  planes->height = height;
  planes->format = AV_PIX_FMT_YUVJ420P;
  if (av_frame_get_buffer(planes.get(), 0) < 0) return nullptr;
  // The size is the same in and out, so only the pixel format changes.
  AvPtr<SwsContext> converter(sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUVJ420P,
                                             SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!converter) return nullptr;
  // The bitmap is one packed plane. Its stride may be negative, which walks the rows upward from
  // the last one in memory.
  const uint8_t* source[4] = {rows, nullptr, nullptr, nullptr};
  const int strides[4] = {rowStride, 0, 0, 0};
  if (sws_scale(converter.get(), source, strides, 0, height, planes->data, planes->linesize) != height) return nullptr;
  return planes;
}

AvPtr<AVPacket> EncodeJpeg(const AVFrame& picture) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec) return nullptr;
  AvPtr<AVCodecContext> encoder(avcodec_alloc_context3(codec));
  if (!encoder) return nullptr;
  encoder->width = picture.width;
  encoder->height = picture.height;
  encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
  encoder->color_range = AVCOL_RANGE_JPEG;
  encoder->time_base = AVRational{1, 25};
  encoder->bit_rate = 4000000;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "rc_eq", "tex^qComp", 0);
  const int opened = avcodec_open2(encoder.get(), codec, &options);
  av_dict_free(&options);
  if (opened < 0) return nullptr;

  AvPtr<AVPacket> packet(av_packet_alloc());
  // Sending a null frame drains the encoder, so the single packet can be received right away. An
  // empty packet counts as a failure.
  if (!packet || avcodec_send_frame(encoder.get(), &picture) < 0 || avcodec_send_frame(encoder.get(), nullptr) < 0 ||
      avcodec_receive_packet(encoder.get(), packet.get()) < 0 || packet->size <= 0)
    return nullptr;
  return packet;
}

HRESULT WriteFile(const AVPacket& packet, const std::string& path) {
  AVIOContext* io = nullptr;
  // "file:" keeps a name that looks like an address a local file name.
  if (avio_open(&io, ("file:" + path).c_str(), AVIO_FLAG_WRITE) < 0) return E_FAIL;
  avio_write(io, packet.data, packet.size);
  avio_flush(io);
  // A write error is kept in io->error rather than returned by avio_write, so it is checked only
  // after the flush.
  const bool written = io->error == 0;
  const bool closed = avio_closep(&io) >= 0;
  if (written && closed) return S_OK;
  ::unlink(path.c_str());
  return E_FAIL;
}

}  // namespace

HRESULT JpegWriter::WriteBitmap(const char* bitmap, long size, const std::string& path) {
  constexpr long kHeaderSize = static_cast<long>(sizeof(BitmapInfoHeader));
  if (!bitmap || size < kHeaderSize) return E_INVALIDARG;
  BitmapInfoHeader header;
  std::memcpy(&header, bitmap, sizeof header);
  // A negative biHeight marks top-down rows, and its magnitude is the row count.
  const int32_t height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (header.biBitCount != 24 || header.biCompression != 0 || header.biWidth <= 0 || header.biWidth > kMaxBitmapSide ||
      height <= 0 || height > kMaxBitmapSide)
    return E_INVALIDARG;
  const long rowBytes = BitmapRowBytes(header.biWidth);
  // Every row must lie within `size`, so a short buffer is rejected before anything reads past it.
  if (size - kHeaderSize < rowBytes * height) return E_INVALIDARG;

  const auto* rows = reinterpret_cast<const uint8_t*>(bitmap) + kHeaderSize;
  // Bottom-up rows: the top row is the last one, and each next row lies before it.
  const bool bottomUp = header.biHeight > 0;
  // For example, with height 3 and positive biHeight, top is rows + 2*rowBytes, and the stride
  // -rowBytes steps to rows + rowBytes, then to rows.
  const uint8_t* top = bottomUp ? rows + rowBytes * (height - 1) : rows;
  const int stride = bottomUp ? -static_cast<int>(rowBytes) : static_cast<int>(rowBytes);

  AvPtr<AVFrame> planes = ToJpegPlanes(top, stride, header.biWidth, height);
  if (!planes) return E_FAIL;
  AvPtr<AVPacket> jpeg = EncodeJpeg(*planes);
  if (!jpeg) return E_FAIL;
  return WriteFile(*jpeg, path);
}

}  // namespace dsl
