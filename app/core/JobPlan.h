#pragma once

#include "app/core/JobSettings.h"
#include "engine/EncodeJob.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The engine job the "Video" page describes, worked out before any engine object exists:
// the clip window, the crops, the file's expiry, and per ticked row of the streams table
// (in table order) the frame size, rates and audio format of one stream profile. The
// builder turns it into engine calls one to one.
//
// Sizes: with "Maintain Source Dimension" the cropped source size, each side raised to a
// multiple of the size step; with "Maintain Aspect Ratio" the row's width and a height of
// width over the cropped source's aspect (a portrait aspect reflected about 1), raised
// to a multiple of the size step; otherwise the row's own width and height. A size of 0
// is not set: the encoder then takes the input's. An audio-only job makes every profile a
// 48 x 32 black picture at 25 frames per second and 8000 bit/s.
// Audio: every bit rate is the row's audio bit rate; the sample rate and channels follow
// it (up to 11 kbit/s 8000 Hz mono, to 22 11025 Hz mono, to 40 22050 Hz stereo, above
// 44100 Hz stereo); the gain slider's value g, when not 0, gives g * 19 / 36 + 1 above 0
// and (g + 36) / 36 below.
// Cells are read as far as they form a number; an empty cell reads as 0; a number too
// large for the engine's 32-bit settings is held at the largest one.
// A plain value; any thread.
struct JobPlan {
  // One stream profile, as the engine takes it.
  using Stream = EncodeJobProfile;
  // The frame rate of an audio-only job's black picture.
  static constexpr double kAudioOnlyFrameRate = 25.0;

  std::string input;
  std::string output;
  std::string tempDir;
  bool audioOnly = false;
  std::string blackVideoFile;
  double clipStart = 0;  // seconds
  double clipEnd = 0;    // seconds; 0: the end of the file
  // Pixels; the engine gets only those that are not 0.
  int cropTop = 0;
  int cropRight = 0;
  int cropBottom = 0;
  int cropLeft = 0;
  bool deinterlace = false;
  std::optional<std::string> expireDate;
  // The cropped source's width over its height: 1 when either is not positive, and
  // 2 - aspect when the aspect is below 1.
  double cropAspect = 1.0;
  // The largest frame size of the job (an audio-only job: the last row's width, no
  // height); the web page sizes its player by them.
  int encodedWidth = 0;
  int encodedHeight = 0;
  std::vector<Stream> streams;

  static JobPlan build(const JobSettings& job, int sourceWidth, int sourceHeight, const wxString& tempDir,
                       int sizeStep);

  // The rules above, one by one.
  static std::optional<float> gainFor(int slider);
  static void audioFormatFor(int kbps, int* sampleRate, int* channels);
  static int roundUp(std::int64_t size, int step);
  // The leading number of a cell (like the C library's string-to-number routines), held
  // within the 32-bit range; 0 for a cell that starts with no number.
  static std::int32_t leadingInteger(const wxString& text);
  static double leadingNumber(const wxString& text);
};
