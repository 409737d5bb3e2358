#pragma once

#include <cstdint>
#include <string>

// How the job builder configures a profile's video encoder, before the source
// runs; nothing changes them afterwards. Each setter is followed by its getter.
//
// Width, height and frame rate 0 mean "as the input". Once the input format is
// known, width and height report the encoded frame size (raised to multiples
// of 16) and frameRate the rate actually encoded. The values from aspect
// numerator on map onto the video codec's own encoder parameters.
class VideoEncoderSettings {
 public:
  virtual ~VideoEncoderSettings() = default;

  virtual void setWidth(int32_t width) = 0;
  virtual int32_t width() const = 0;
  virtual void setHeight(int32_t height) = 0;
  virtual int32_t height() const = 0;
  // Frames per second; the getter answers the input rate while none is set.
  virtual void setFrameRate(double framesPerSecond) = 0;
  virtual double frameRate() const = 0;
  virtual void setAspectNumerator(uint32_t value) = 0;
  virtual uint32_t aspectNumerator() const = 0;
  virtual void setAspectDenominator(uint32_t value) = 0;
  virtual uint32_t aspectDenominator() const = 0;
  // Bits per second.
  virtual void setBitrate(int32_t bitsPerSecond) = 0;
  virtual int32_t bitrate() const = 0;
  // 0..63.
  virtual void setQuality(int32_t quality) = 0;
  virtual int32_t quality() const = 0;
  virtual void setDropFrames(bool drop) = 0;
  virtual bool dropFrames() const = 0;
  virtual void setQuickEncode(bool quick) = 0;
  virtual bool quickEncode() const = 0;
  virtual void setAutoKeyframes(bool automatic) = 0;
  virtual bool autoKeyframes() const = 0;
  virtual void setKeyframeFrequency(uint32_t frames) = 0;
  virtual uint32_t keyframeFrequency() const = 0;
  // A key frame at least every this many frames.
  virtual void setKeyframeFrequencyForce(uint32_t frames) = 0;
  virtual uint32_t keyframeFrequencyForce() const = 0;
  virtual void setKeyframeDataTargetBitrate(uint32_t bitsPerSecond) = 0;
  virtual uint32_t keyframeDataTargetBitrate() const = 0;
  virtual void setKeyframeAutoThreshold(int32_t threshold) = 0;
  virtual int32_t keyframeAutoThreshold() const = 0;
  virtual void setKeyframeMinDistance(uint32_t frames) = 0;
  virtual uint32_t keyframeMinDistance() const = 0;
  virtual void setNoiseSensitivity(int32_t sensitivity) = 0;
  virtual int32_t noiseSensitivity() const = 0;
  virtual void setSharpness(int32_t sharpness) = 0;
  virtual int32_t sharpness() const = 0;
  // Free text for the content's metadata ("black" for audio-only jobs).
  virtual void setDescription(const std::string& text) = 0;
  virtual std::string description() const = 0;
  // The visible picture inside the encoded frame, and its offsets.
  virtual void setFrameWidth(uint32_t width) = 0;
  virtual uint32_t frameWidth() const = 0;
  virtual void setFrameHeight(uint32_t height) = 0;
  virtual uint32_t frameHeight() const = 0;
  virtual void setOffsetX(uint32_t pixels) = 0;
  virtual uint32_t offsetX() const = 0;
  virtual void setOffsetY(uint32_t pixels) = 0;
  virtual uint32_t offsetY() const = 0;
};
