#include "engine/encoders/TheoraEncoder.h"

#include <theora/theora.h>
#include <theora/theoraenc.h>  // the rate-control requests of the current codec

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/encoders/FrameDropPolicy.h"
#include "engine/encoders/VideoFrameRatePolicy.h"
#include "engine/ogg/OggStreamStateWrapper.h"
#include "engine/samples/VideoSample.h"
#include "platform/AvHandles.h"

namespace {

// The codec's frame sides are multiples of 16 below 2^20.
constexpr int32_t kMaxFrameSide = 1048560;
constexpr double kMaxFrameRate = 1e6;
// The picture-region offsets are stored in 8 bits.
constexpr uint32_t kMaxPictureOffset = 255;
constexpr uint32_t kMaxKeyframeDistance = uint32_t{1} << 31;
constexpr int kMaxQuality = 63;
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kBlackChroma = 128;
// The rescaler keeps the taps of its horizontal filter inside a row only when
// the row is at least as wide as the filter; for the frames the codec takes
// (16 pixels a side and more) that holds from 16 pixels of chroma, 32 of luma.
// A narrower source is read past the end of its rows, so it is first copied
// into a picture whose rows are padded.
constexpr int32_t kNarrowSource = 32;
constexpr int kPictureAlign = 64;

// Raised to a multiple of 16; 0 for sizes that are not positive.
int32_t RoundUp16(int32_t value) {
  if (value <= 0) return 0;
  const int64_t raised = (static_cast<int64_t>(value) + 15) & ~int64_t{15};
  return static_cast<int32_t>(std::min<int64_t>(raised, kMaxFrameSide + 16));
}

// The part of one dimension that remains after cutting `before` and `after`
// pixels: even offset and even size, so the half-size chroma planes stay
// aligned with the luma and are never read past their end. A crop that leaves
// less than 2 pixels is ignored.
struct Window {
  int32_t offset;
  int32_t size;
};
Window CropWindow(int32_t size, int32_t before, int32_t after) {
  const int64_t from = std::max<int32_t>(before, 0) & ~1;
  const int64_t kept = static_cast<int64_t>(size) - from - std::max<int32_t>(after, 0);
  if (kept < 2) return {0, size & ~1};
  return {static_cast<int32_t>(from), static_cast<int32_t>(kept) & ~1};
}

// Releases a taken sample however encodeNext leaves, unless it was released
// on purpose (release(), which reports a protocol error to the caller).
class SampleHold {
 public:
  explicit SampleHold(RefCountedSample* sample) : m_sample(sample) {}
  SampleHold(const SampleHold&) = delete;
  SampleHold& operator=(const SampleHold&) = delete;
  ~SampleHold() {
    if (!m_sample) return;
    try {
      m_sample->release();
    } catch (...) {  // already failing; the first error is the one reported
    }
  }
  void release() {
    RefCountedSample* sample = m_sample;
    m_sample = nullptr;
    sample->release();
  }

 private:
  RefCountedSample* m_sample;
};

void AddTag(theora_comment* comment, const char* tag, const std::string& value) {
  // The codec takes non-const text and copies it.
  std::string tagText(tag);
  std::string valueText(value);
  theora_comment_add_tag(comment, &tagText[0], &valueText[0]);
}

std::string Format(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One picture in planar 4:2:0 with aligned, padded rows: an output-size
// picture, or the padded copy of a narrow source.
struct OutputPicture {
  dsl::AvPtr<uint8_t> buffer;
  uint8_t* planes[4] = {};
  int lines[4] = {};
};

}  // namespace

// The codec's state records point at each other, so they live together, pinned
// on the heap, and are cleared in reverse order of their set-up. The codec
// encodes the held picture: the frame held back until the next one arrives,
// rescaled or copied. A frame is read into the spare picture and its sample
// handed back at once, so the renderer prepares the next frame while this one
// is encoded.
struct TheoraEncoder::Codec {
  Codec() {
    theora_info_init(&info);
    std::memset(&comment, 0, sizeof comment);
    std::memset(&state, 0, sizeof state);
    std::memset(&yuv, 0, sizeof yuv);
  }
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;
  ~Codec() {
    if (stateReady) theora_clear(&state);
    if (commentReady) theora_comment_clear(&comment);
    theora_info_clear(&info);
  }

  theora_info info;
  theora_comment comment;
  theora_state state;
  bool commentReady = false;
  bool stateReady = false;
  OutputPicture pictures[2];
  int held = 0;
  dsl::AvPtr<SwsContext> scaler;
  // A narrow source's cut picture, copied here before it is rescaled; empty
  // for wider sources, which the rescaler reads where they are.
  OutputPicture padded;
  Window cropX{0, 0};
  Window cropY{0, 0};
  // Frames of the input size can be turned into the picture.
  bool sourceUsable = false;
  yuv_buffer yuv;
};

int64_t TheoraEncoder::fpsNumeratorOf(double framesPerSecond) {
  const double thousandths = framesPerSecond * 1000.0;
  if (!std::isfinite(thousandths) || thousandths < 1.0 || framesPerSecond > kMaxFrameRate) return 0;
  return static_cast<int64_t>(thousandths);
}

TheoraEncoder::TheoraEncoder(aeEngineContext* context) : TheoraEncoder(context, std::string()) {}

TheoraEncoder::TheoraEncoder(aeEngineContext* context, const std::string& name)
    : m_codec(std::make_unique<Codec>()),
      m_ogg(std::make_unique<OggStreamStateWrapper>(kSerial, "Theora" + name)),
      m_context(context),
      m_logger("Theora" + name) {
  theora_info& info = m_codec->info;
  info.colorspace = OC_CS_UNSPECIFIED;
  info.pixelformat = OC_PF_420;
  info.aspect_numerator = 0;
  info.aspect_denominator = 0;
  info.quality = 0;
  info.dropframes_p = 0;
  info.quick_p = 1;
  info.keyframe_auto_p = 1;
  info.keyframe_frequency = 64;
  info.keyframe_frequency_force = 64;
  info.keyframe_auto_threshold = 80;
  info.keyframe_mindistance = 1;
  info.noise_sensitivity = 1;
  info.sharpness = 1;
  info.offset_x = 0;
  info.offset_y = 0;
}

TheoraEncoder::~TheoraEncoder() {
  // A thread that end() never waited for finishes what it holds and stops.
  m_queue.close();
  m_thread.join();
}

void TheoraEncoder::setRatePolicy(std::unique_ptr<VideoFrameRatePolicy> policy) {
  if (policy) m_policy = std::move(policy);
}

double TheoraEncoder::frameRate() const { return m_setFrameRate != 0.0 ? m_setFrameRate : m_inputFrameRate; }

void TheoraEncoder::setInputFormat(int32_t width, int32_t height, double inputFrameRate, int32_t cropTop,
                                   int32_t cropBottom, int32_t cropLeft, int32_t cropRight) {
  if (!m_policy) m_policy = std::make_unique<FrameDropPolicy>();
  m_inputWidth = width;
  m_inputHeight = height;
  // A source that states no rate (the distributor's -1 until someone sets one)
  // would give the codec a rate of zero or below, which it cannot time.
  m_inputFrameRate = fpsNumeratorOf(inputFrameRate) > 0 ? inputFrameRate : kFallbackFrameRate;

  // A refusal names the size as it was asked for, not as rounded or capped.
  m_askedWidth = m_width > 0 ? m_width : width;
  m_askedHeight = m_height > 0 ? m_height : height;
  m_width = RoundUp16(m_askedWidth);
  m_height = RoundUp16(m_askedHeight);
  theora_info& info = m_codec->info;
  info.width = static_cast<uint32_t>(m_width);
  info.height = static_cast<uint32_t>(m_height);
  info.frame_width = info.width;
  info.frame_height = info.height;

  configurePicture(cropTop, cropBottom, cropLeft, cropRight);

  if (fpsNumeratorOf(m_setFrameRate) == 0 || (!m_policy->canRaiseRate() && m_inputFrameRate < m_setFrameRate))
    m_setFrameRate = 0.0;
  info.fps_numerator = static_cast<uint32_t>(encodedFpsNumerator());
  info.fps_denominator = static_cast<uint32_t>(kFpsDenominator);
  m_policy->setInputRate(m_inputFrameRate);
  m_policy->setOutputRate(frameRate());
  // A page's samples are its frames.
  m_ogg->setSampleRate(frameRate());

  info.target_bitrate = m_bitrate;
  // Computed wide: 1.5 x a large bit rate does not fit the codec's int.
  info.keyframe_data_target_bitrate = static_cast<uint32_t>(static_cast<int64_t>(1.5 * m_bitrate));
}

void TheoraEncoder::configurePicture(int32_t cropTop, int32_t cropBottom, int32_t cropLeft, int32_t cropRight) {
  Codec& codec = *m_codec;
  codec.scaler.reset();
  codec.padded = OutputPicture();
  for (OutputPicture& picture : codec.pictures) picture = OutputPicture();
  codec.held = 0;
  std::memset(&codec.yuv, 0, sizeof codec.yuv);
  codec.sourceUsable = false;

  const int32_t outWidth = m_width;
  const int32_t outHeight = m_height;
  if (outWidth < 16 || outHeight < 16 || outWidth > kMaxFrameSide || outHeight > kMaxFrameSide) return;
  for (OutputPicture& picture : codec.pictures) {
    if (av_image_alloc(picture.planes, picture.lines, outWidth, outHeight, AV_PIX_FMT_YUV420P, 32) < 0) return;
    picture.buffer.reset(picture.planes[0]);
    // Black until the first frame: a stream that ends before any frame still
    // ends with a valid one.
    std::memset(picture.planes[0], kBlackLuma, static_cast<size_t>(picture.lines[0]) * outHeight);
    std::memset(picture.planes[1], kBlackChroma, static_cast<size_t>(picture.lines[1]) * (outHeight / 2));
    std::memset(picture.planes[2], kBlackChroma, static_cast<size_t>(picture.lines[2]) * (outHeight / 2));
  }
  codec.yuv.y_width = outWidth;
  codec.yuv.y_height = outHeight;
  codec.yuv.uv_width = outWidth / 2;
  codec.yuv.uv_height = outHeight / 2;

  if (m_inputWidth < 2 || m_inputHeight < 2) return;
  codec.cropX = CropWindow(m_inputWidth, cropLeft, cropRight);
  codec.cropY = CropWindow(m_inputHeight, cropTop, cropBottom);
  // A crop is applied even when the output keeps the input size: the cut
  // picture is then stretched back to the full frame.
  const bool whole = codec.cropX.offset == 0 && codec.cropX.size == m_inputWidth && codec.cropY.offset == 0 &&
                     codec.cropY.size == m_inputHeight;
  if (!whole || m_inputWidth != outWidth || m_inputHeight != outHeight) {
    codec.scaler.reset(sws_getContext(codec.cropX.size, codec.cropY.size, AV_PIX_FMT_YUV420P, outWidth, outHeight,
                                      AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!codec.scaler) return;
    if (codec.cropX.size < kNarrowSource) {
      OutputPicture& padded = codec.padded;
      const int bytes = av_image_alloc(padded.planes, padded.lines, codec.cropX.size, codec.cropY.size,
                                       AV_PIX_FMT_YUV420P, kPictureAlign);
      if (bytes < 0) return;
      padded.buffer.reset(padded.planes[0]);
      // What the rescaler reads beyond a row is never written: it must still
      // be defined, though the filter gives it no weight.
      std::memset(padded.planes[0], 0, static_cast<size_t>(bytes));
    }
  }
  codec.sourceUsable = true;
}

bool TheoraEncoder::loadPicture(const VideoSample* sample, int into) {
  Codec& codec = *m_codec;
  OutputPicture& picture = codec.pictures[into];
  if (!codec.sourceUsable) return false;
  // A frame of another size, or one without planes, cannot be read safely: the
  // previous picture stands in for it.
  if (sample->width() != m_inputWidth || sample->height() != m_inputHeight) return false;
  const uint8_t* const* planes = sample->planes();
  const int32_t* sizes = sample->planeSizes();
  const int32_t lumaLine = m_inputWidth;
  const int32_t chromaLine = m_inputWidth / 2;
  const int64_t lumaBytes = static_cast<int64_t>(lumaLine) * m_inputHeight;
  const int64_t chromaBytes = static_cast<int64_t>(chromaLine) * (m_inputHeight / 2);
  if (!planes[0] || !planes[1] || !planes[2] || sizes[0] < lumaBytes || sizes[1] < chromaBytes ||
      sizes[2] < chromaBytes)
    return false;

  if (codec.scaler) {
    const int32_t x = codec.cropX.offset;
    const int32_t y = codec.cropY.offset;
    const uint8_t* source[4] = {planes[0] + static_cast<int64_t>(y) * lumaLine + x,
                                planes[1] + static_cast<int64_t>(y / 2) * chromaLine + x / 2,
                                planes[2] + static_cast<int64_t>(y / 2) * chromaLine + x / 2, nullptr};
    int sourceLines[4] = {lumaLine, chromaLine, chromaLine, 0};
    if (codec.padded.buffer) {
      OutputPicture& padded = codec.padded;
      for (int plane = 0; plane < 3; ++plane) {
        const int32_t width = plane == 0 ? codec.cropX.size : codec.cropX.size / 2;
        const int32_t rows = plane == 0 ? codec.cropY.size : codec.cropY.size / 2;
        for (int32_t row = 0; row < rows; ++row)
          std::memcpy(padded.planes[plane] + static_cast<int64_t>(row) * padded.lines[plane],
                      source[plane] + static_cast<int64_t>(row) * sourceLines[plane], static_cast<size_t>(width));
        source[plane] = padded.planes[plane];
        sourceLines[plane] = padded.lines[plane];
      }
    }
    sws_scale(codec.scaler.get(), source, sourceLines, 0, codec.cropY.size, picture.planes, picture.lines);
    return true;
  }
  for (int32_t row = 0; row < m_height; ++row)
    std::memcpy(picture.planes[0] + static_cast<int64_t>(row) * picture.lines[0],
                planes[0] + static_cast<int64_t>(row) * lumaLine, static_cast<size_t>(m_width));
  for (int plane = 1; plane <= 2; ++plane)
    for (int32_t row = 0; row < m_height / 2; ++row)
      std::memcpy(picture.planes[plane] + static_cast<int64_t>(row) * picture.lines[plane],
                  planes[plane] + static_cast<int64_t>(row) * chromaLine, static_cast<size_t>(m_width / 2));
  return true;
}

void TheoraEncoder::begin() {
  // Every run mode is served as mode 0, an encoder thread per stream: encoding
  // on the streaming thread, or without the renderer's wait, would let the
  // pooled frame be refilled while the codec still reads it.
  std::lock_guard<std::mutex> guard(m_threadLock);
  if (m_threadState != ThreadState::kIdle) return;
  if (m_policy) m_policy->begin();
  startThreadLocked();
}

void TheoraEncoder::start() {
  std::lock_guard<std::mutex> guard(m_threadLock);
  startThreadLocked();
}

void TheoraEncoder::startThreadLocked() {
  if (m_threadState != ThreadState::kIdle) return;
  const Status started = m_thread.start("Theora Encoder", [this] {
    run();
    return status();
  });
  if (!started.ok()) {
    m_threadState = ThreadState::kEnded;
    keepStatus(started);
    finishRun();
    return;
  }
  m_threadState = ThreadState::kRunning;
}

void TheoraEncoder::consume(VideoSample* sample) {
  if (!sample) return;
  // A closed queue (the stream has ended or failed) hands the sample back.
  if (!m_queue.put(sample)) sample->release();
}

void TheoraEncoder::end() {
  {
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_threadState == ThreadState::kIdle) {
      // Never begun (a cancel before the source started): nothing to encode,
      // but whoever waits on this stream must still be let go.
      m_threadState = ThreadState::kEnded;
      finishRun();
      return;
    }
  }
  // What is queued is still encoded; the close tells the thread that no
  // flagged sample may follow, so it ends the stream on the frame it holds.
  m_queue.close();
  m_encodingFinished.wait();
  m_thread.join();
}

void TheoraEncoder::run() {
  try {
    Status status = setup();
    if (status.ok()) {
      while (encodeNext()) {
      }
    } else {
      keepStatus(status);
    }
  } catch (const std::exception& error) {
    // Including a sample released once too often: the stream ends here.
    keepStatus(Status::Error(std::string("The video encoder stopped: ") + error.what()));
  } catch (...) {
    keepStatus(Status::Error("The video encoder stopped."));
  }
  try {
    // After a failure past the set-up the codec still works: ending on the
    // frame it holds leaves a stream that readers can finish. The failure
    // stays reported.
    if (m_codec->stateReady && !m_streamEnded) keepStatus(endStream());
  } catch (...) {
  }
  finishRun();
}

Status TheoraEncoder::checkCodecSettings() const {
  const theora_info& info = m_codec->info;
  if (!m_policy) return Status::Error("The video encoder received no input format.");
  if (info.width < 16 || info.height < 16 || info.width % 16 != 0 || info.height % 16 != 0 ||
      info.width > static_cast<uint32_t>(kMaxFrameSide) || info.height > static_cast<uint32_t>(kMaxFrameSide) ||
      !m_codec->pictures[1].buffer) {
    return Status::Error("The video frame size " + std::to_string(m_askedWidth) + " x " +
                         std::to_string(m_askedHeight) + " cannot be encoded.");
  }
  if (!m_codec->sourceUsable) {
    return Status::Error("Video frames of " + std::to_string(m_inputWidth) + " x " + std::to_string(m_inputHeight) +
                         " cannot be encoded.");
  }
  if (info.frame_width == 0 || info.frame_height == 0 || info.frame_width > info.width ||
      info.frame_height > info.height || info.offset_x > std::min(info.width - info.frame_width, kMaxPictureOffset) ||
      info.offset_y > std::min(info.height - info.frame_height, kMaxPictureOffset)) {
    return Status::Error("The visible video picture does not fit the encoded frame.");
  }
  if (info.fps_numerator == 0 || info.fps_denominator == 0)
    return Status::Error("The video frame rate cannot be encoded.");
  if (info.quality < 0 || info.quality > kMaxQuality) return Status::Error("The video quality must lie in 0..63.");
  if (info.keyframe_frequency_force == 0 || info.keyframe_frequency_force > kMaxKeyframeDistance)
    return Status::Error("The video key-frame distance cannot be encoded.");
  return Status::Ok();
}

Status TheoraEncoder::setup() {
  // Settings the codec would refuse never reach it: a refused set-up leaves
  // its state unusable.
  FW_RETURN_IF_ERROR(checkCodecSettings());
  Codec& codec = *m_codec;
  if (theora_encode_init(&codec.state, &codec.info) != 0)
    return Status::Error("The video encoder could not be set up.");
  codec.stateReady = true;
  if (codec.info.target_bitrate > 0) {
    // Frame dropping is off unless asked for: a dropped frame would be an
    // empty packet in place of a picture.
    int flags = TH_RATECTL_CAP_OVERFLOW | (codec.info.dropframes_p ? TH_RATECTL_DROP_FRAMES : 0);
    (void)theora_control(&codec.state, TH_ENCCTL_SET_RATE_FLAGS, &flags, sizeof flags);
  }

  ogg_packet packet;
  if (theora_encode_header(&codec.state, &packet) != 0) return Status::Error("The video encoder made no header.");
  FW_RETURN_IF_ERROR(m_ogg->headerPacketIn(&packet));

  theora_comment_init(&codec.comment);
  codec.commentReady = true;
  AddTag(&codec.comment, "Width", Format("%d", m_width));
  AddTag(&codec.comment, "Height", Format("%d", m_height));
  AddTag(&codec.comment, "Video bitrate", Format("%d Kb/s", m_bitrate / 1024));
  char fps[32];
  std::snprintf(fps, sizeof fps, "%.1f",
                static_cast<double>(codec.info.fps_numerator) / static_cast<double>(codec.info.fps_denominator));
  AddTag(&codec.comment, "Fps", fps);
  if (theora_encode_comment(&codec.comment, &packet) != 0) return Status::Error("The video encoder made no header.");
  Status status = m_ogg->headerPacketIn(&packet);
  // Unlike the other headers, the comment packet is allocated for its caller.
  std::free(packet.packet);
  FW_RETURN_IF_ERROR(status);

  if (theora_encode_tables(&codec.state, &packet) != 0) return Status::Error("The video encoder made no header.");
  FW_RETURN_IF_ERROR(m_ogg->headerPacketIn(&packet));
  m_setupCompleted.set();
  return Status::Ok();
}

bool TheoraEncoder::encodeNext() {
  RefCountedSample* taken = m_queue.take();
  if (!taken) {
    // end() came without a flagged sample.
    Status status = endStream();
    if (!status.ok()) keepStatus(status);
    return false;
  }
  SampleHold hold(taken);
  const auto* sample = static_cast<const VideoSample*>(taken);
  m_policy->process(sample);
  const bool last = sample->isLast();
  const int32_t repeats = m_policy->skip() ? 0 : std::max<int32_t>(m_policy->repeatCount(), 0);

  Codec& codec = *m_codec;
  Status status;
  if (repeats > 0) {
    const int spare = 1 - codec.held;
    const bool loaded = loadPicture(sample, spare);
    hold.release();
    // The frame held back learns only now that it is not the last.
    if (m_framePending) status = submitHeld(1, false);
    m_framePending = false;
    if (loaded) codec.held = spare;
    if (status.ok()) {
      if (last) {
        status = submitHeld(repeats, true);
      } else {
        status = submitHeld(repeats - 1, false);
        m_framePending = true;
      }
    }
  } else {
    // Nothing waits yet: should the stream end now, it ends on this picture
    // rather than on black.
    if (!last && !m_framePending) loadPicture(sample, codec.held);
    hold.release();
    if (last) status = endStream();
  }
  if (!status.ok()) {
    keepStatus(status);
    return false;
  }
  return !last;
}

Status TheoraEncoder::submitHeld(int32_t count, bool last) {
  Codec& codec = *m_codec;
  const OutputPicture& picture = codec.pictures[codec.held];
  codec.yuv.y_stride = picture.lines[0];
  codec.yuv.uv_stride = picture.lines[1];
  codec.yuv.y = picture.planes[0];
  codec.yuv.u = picture.planes[1];
  codec.yuv.v = picture.planes[2];
  for (int32_t i = 0; i < count; ++i) {
    // Only the final repetition carries the flag: the codec ends the stream
    // with it and refuses every later frame.
    const int finalFrame = last && i == count - 1 ? 1 : 0;
    if (theora_encode_YUVin(&codec.state, &codec.yuv) != 0) return Status::Error("The video encoder refused a frame.");
    ogg_packet packet;
    while (theora_encode_packetout(&codec.state, finalFrame, &packet) > 0)
      FW_RETURN_IF_ERROR(m_ogg->packetIn(&packet, 1, theora_packet_iskeyframe(&packet) == 1));
  }
  if (last) m_streamEnded = true;
  return Status::Ok();
}

Status TheoraEncoder::endStream() {
  if (m_streamEnded) return Status::Ok();
  // The frame held back, or, when none was, the newest or a black picture.
  m_framePending = false;
  return submitHeld(1, true);
}

void TheoraEncoder::finishRun() {
  try {
    // Samples still queued, or put after the end, go back to their pool so the
    // renderer waiting on them is freed.
    m_queue.close();
    while (RefCountedSample* sample = m_queue.take()) {
      try {
        sample->release();
      } catch (const RefCountedSample::UsageError&) {  // the sender's error; the others still go back
      }
    }
    m_ogg->close();
    if (m_policy) m_policy->end();
    if (!status().ok()) m_logger.log(status().message().c_str());
  } catch (...) {  // the events below must be set whatever happens
  }
  m_setupCompleted.set();
  m_encodingFinished.set();
}

void TheoraEncoder::keepStatus(const Status& status) {
  if (!status.ok() && m_failureListener) m_failureListener(status);
  std::lock_guard<std::mutex> guard(m_statusLock);
  m_status.KeepFirst(status);
}

Status TheoraEncoder::status() const {
  std::lock_guard<std::mutex> guard(m_statusLock);
  return m_status;
}

bool TheoraEncoder::hasRescaler() const { return m_codec->scaler != nullptr; }

int64_t TheoraEncoder::timeNumerator() const { return 1000 * static_cast<int64_t>(m_codec->info.fps_denominator); }
int64_t TheoraEncoder::timeDenominator() const { return m_codec->info.fps_numerator; }
OggPageSource* TheoraEncoder::pageSource() { return m_ogg.get(); }
OggPacketSink* TheoraEncoder::packetSink() { return m_ogg.get(); }

void TheoraEncoder::setAspectNumerator(uint32_t value) { m_codec->info.aspect_numerator = value; }
uint32_t TheoraEncoder::aspectNumerator() const { return m_codec->info.aspect_numerator; }
void TheoraEncoder::setAspectDenominator(uint32_t value) { m_codec->info.aspect_denominator = value; }
uint32_t TheoraEncoder::aspectDenominator() const { return m_codec->info.aspect_denominator; }
void TheoraEncoder::setQuality(int32_t quality) { m_codec->info.quality = quality; }
int32_t TheoraEncoder::quality() const { return m_codec->info.quality; }
void TheoraEncoder::setDropFrames(bool drop) { m_codec->info.dropframes_p = drop ? 1 : 0; }
bool TheoraEncoder::dropFrames() const { return m_codec->info.dropframes_p != 0; }
void TheoraEncoder::setQuickEncode(bool quick) { m_codec->info.quick_p = quick ? 1 : 0; }
bool TheoraEncoder::quickEncode() const { return m_codec->info.quick_p != 0; }
void TheoraEncoder::setAutoKeyframes(bool automatic) { m_codec->info.keyframe_auto_p = automatic ? 1 : 0; }
bool TheoraEncoder::autoKeyframes() const { return m_codec->info.keyframe_auto_p != 0; }
void TheoraEncoder::setKeyframeFrequency(uint32_t frames) { m_codec->info.keyframe_frequency = frames; }
uint32_t TheoraEncoder::keyframeFrequency() const { return m_codec->info.keyframe_frequency; }
void TheoraEncoder::setKeyframeFrequencyForce(uint32_t frames) { m_codec->info.keyframe_frequency_force = frames; }
uint32_t TheoraEncoder::keyframeFrequencyForce() const { return m_codec->info.keyframe_frequency_force; }
void TheoraEncoder::setKeyframeDataTargetBitrate(uint32_t bitsPerSecond) {
  m_codec->info.keyframe_data_target_bitrate = bitsPerSecond;
}
uint32_t TheoraEncoder::keyframeDataTargetBitrate() const { return m_codec->info.keyframe_data_target_bitrate; }
void TheoraEncoder::setKeyframeAutoThreshold(int32_t threshold) { m_codec->info.keyframe_auto_threshold = threshold; }
int32_t TheoraEncoder::keyframeAutoThreshold() const { return m_codec->info.keyframe_auto_threshold; }
void TheoraEncoder::setKeyframeMinDistance(uint32_t frames) { m_codec->info.keyframe_mindistance = frames; }
uint32_t TheoraEncoder::keyframeMinDistance() const { return m_codec->info.keyframe_mindistance; }
void TheoraEncoder::setNoiseSensitivity(int32_t sensitivity) { m_codec->info.noise_sensitivity = sensitivity; }
int32_t TheoraEncoder::noiseSensitivity() const { return m_codec->info.noise_sensitivity; }
void TheoraEncoder::setSharpness(int32_t sharpness) { m_codec->info.sharpness = sharpness; }
int32_t TheoraEncoder::sharpness() const { return m_codec->info.sharpness; }
void TheoraEncoder::setFrameWidth(uint32_t width) { m_codec->info.frame_width = width; }
uint32_t TheoraEncoder::frameWidth() const { return m_codec->info.frame_width; }
void TheoraEncoder::setFrameHeight(uint32_t height) { m_codec->info.frame_height = height; }
uint32_t TheoraEncoder::frameHeight() const { return m_codec->info.frame_height; }
void TheoraEncoder::setOffsetX(uint32_t pixels) { m_codec->info.offset_x = pixels; }
uint32_t TheoraEncoder::offsetX() const { return m_codec->info.offset_x; }
void TheoraEncoder::setOffsetY(uint32_t pixels) { m_codec->info.offset_y = pixels; }
uint32_t TheoraEncoder::offsetY() const { return m_codec->info.offset_y; }

double TheoraEncoder::encodedSeconds() const {
  const int64_t denominator = timeDenominator();
  return denominator > 0 ? static_cast<double>(m_ogg->samplesSubmitted()) * static_cast<double>(timeNumerator()) /
                               static_cast<double>(denominator) / 1000.0
                         : 0.0;
}
