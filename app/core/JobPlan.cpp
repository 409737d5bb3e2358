/*
 * Reads the job's texts as numbers and works out every stream profile the engine is given. build
 * copies the clip, crop and expiry settings and computes the cropped aspect once. It then turns
 * each ticked row into one Stream, using roundUp, gainFor and audioFormatFor. The plan's encoded
 * size tracks the largest frame as rows are added.
 */
#include "app/core/JobPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// Every value handed to the engine's 32-bit settings passes through here: 3000000000 becomes
// 2147483647.
std::int32_t Clamp32(std::int64_t value) { return static_cast<std::int32_t>(std::clamp(value, kInt32Min, kInt32Max)); }

std::string Utf8(const wxString& text) { return text.utf8_string(); }

}  // namespace

std::int32_t JobPlan::leadingInteger(const wxString& text) {
  const std::string bytes = Utf8(text);
  // strtoll saturates at its own limits, which lie beyond the 32-bit range.
  return Clamp32(std::strtoll(bytes.c_str(), nullptr, 10));
}

double JobPlan::leadingNumber(const wxString& text) {
  const std::string bytes = Utf8(text);
  const double value = std::strtod(bytes.c_str(), nullptr);
  // Infinity or NaN, as "inf" or "1e999" parse, reads as 0.
  return std::isfinite(value) ? value : 0.0;
}

std::optional<float> JobPlan::gainFor(int slider) {
  if (slider == 0) return std::nullopt;
  const float g = static_cast<float>(slider);
  // Slider 36 gives 36 * 19 / 36 + 1 = 20, slider -18 gives 18 / 36 = 0.5, and slider -36 gives 0.
  return slider > 0 ? g * 19.0f / 36.0f + 1.0f : (g + 36.0f) / 36.0f;
}

void JobPlan::audioFormatFor(int kbps, int* sampleRate, int* channels) {
  if (kbps <= 11) {
    *sampleRate = 8000;
    *channels = 1;
  } else if (kbps <= 22) {
    *sampleRate = 11025;
    *channels = 1;
  } else if (kbps <= 40) {
    *sampleRate = 22050;
    *channels = 2;
  } else {
    *sampleRate = 44100;
    *channels = 2;
  }
}

int JobPlan::roundUp(std::int64_t size, int step) {
  // A step of 0 or less leaves the size as it is; a size of 0 or less gives 0.
  if (step <= 0 || size <= 0) return Clamp32(std::max<std::int64_t>(size, 0));
  const std::int64_t remainder = size % step;
  // 330 with step 16 has remainder 10 and becomes 336; 320 stays 320.
  return Clamp32(remainder == 0 ? size : size + step - remainder);
}

JobPlan JobPlan::build(const JobSettings& job, int sourceWidth, int sourceHeight, const wxString& tempDir,
                       int sizeStep) {
  JobPlan plan;
  plan.input = Utf8(job.video.input);
  plan.output = Utf8(job.video.output);
  plan.tempDir = Utf8(tempDir);
  plan.audioOnly = job.video.audioOnly;
  if (job.video.audioOnly) plan.blackVideoFile = Utf8(job.audioOnlyDataPath);
  plan.clipStart = leadingNumber(job.video.start);
  plan.clipEnd = leadingNumber(job.video.end);
  plan.cropTop = leadingInteger(job.video.cropTop);
  plan.cropRight = leadingInteger(job.video.cropRight);
  plan.cropBottom = leadingInteger(job.video.cropBottom);
  plan.cropLeft = leadingInteger(job.video.cropLeft);
  plan.deinterlace = job.video.deinterlace;
  if (job.video.expireEnabled) plan.expireDate = Utf8(job.expireDateText());

  // 64-bit: crops of any size cannot overflow the cropped size.
  const std::int64_t croppedWidth = std::int64_t{sourceWidth} - plan.cropLeft - plan.cropRight;
  const std::int64_t croppedHeight = std::int64_t{sourceHeight} - plan.cropBottom - plan.cropTop;
  if (croppedWidth > 0 && croppedHeight > 0) {
    plan.cropAspect = static_cast<double>(croppedWidth) / static_cast<double>(croppedHeight);
    // Example: a 480 x 640 crop has aspect 0.75, which is used as 1.25.
    if (plan.cropAspect < 1.0) plan.cropAspect = 2.0 - plan.cropAspect;
  }

  for (const streamProfile& row : job.video.streams) {
    const auto& cells = row.cells;
    if (cells[streamProfile::kEncode].empty()) continue;
    Stream stream;
    stream.name = Utf8(cells[streamProfile::kName]);
    std::int64_t w = leadingInteger(cells[streamProfile::kWidth]);
    std::int64_t h = leadingInteger(cells[streamProfile::kHeight]);
    const double fps = leadingNumber(cells[streamProfile::kFrameRate]);
    const std::int64_t videoKbps = leadingInteger(cells[streamProfile::kVideoBitrate]);
    const std::int32_t audioKbps = leadingInteger(cells[streamProfile::kAudioBitrate]);

    if (job.video.audioOnly) {
      stream.width = 48;
      stream.height = 32;
      stream.videoBitrate = 8000;
      stream.frameRate = kAudioOnlyFrameRate;
      stream.videoDescription = "black";
      // Every row overwrites it, so the last ticked row's width is kept; encodedHeight stays 0.
      plan.encodedWidth = Clamp32(w);
    } else {
      if (job.video.keepSourceSize) {
        w = roundUp(croppedWidth, sizeStep);
        h = roundUp(croppedHeight, sizeStep);
      } else if (job.video.keepAspect) {
        // Width 320 over aspect 4/3 gives 240, already a multiple of 16; the row's own height cell
        // is ignored.
        h = roundUp(static_cast<std::int64_t>(static_cast<double>(w) / plan.cropAspect), sizeStep);
      }
      // A negative size is no size: the encoder keeps the input's.
      stream.width = w > 0 ? Clamp32(w) : 0;
      stream.height = h > 0 ? Clamp32(h) : 0;
      plan.encodedWidth = std::max(plan.encodedWidth, stream.width);
      plan.encodedHeight = std::max(plan.encodedHeight, stream.height);
      // Kilobits to bits; a negative cell gives 0.
      stream.videoBitrate = Clamp32(std::max<std::int64_t>(videoKbps, 0) * 1000);
      stream.frameRate = fps > 0 ? fps : 0.0;
    }
    stream.gain = gainFor(job.video.audioGain);
    stream.audioBitrate = Clamp32(std::int64_t{audioKbps} * 1000);
    // The format follows the kbit/s value before conversion, so 32 kbit/s gives 22050 Hz stereo.
    audioFormatFor(audioKbps, &stream.sampleRate, &stream.channels);
    plan.streams.push_back(std::move(stream));
  }
  return plan;
}
