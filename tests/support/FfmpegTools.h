#pragma once

// Runs the ffmpeg and ffprobe command-line tools for tests: an independent
// decoder for what the engine writes, and a maker of test media.

#include <cstdint>
#include <string>
#include <vector>

struct ProbedStream {
  std::string codec;
  int width = 0;
  int height = 0;
  int channels = 0;
  int sampleRate = 0;
  std::int64_t frames = 0;  // decoded video frames, or decoded audio sample frames
  // Video: where its last packet ends, in seconds. A repeated frame is an
  // empty packet, which decodes to no frame of its own, so the frames decoded
  // do not tell how long a picture lasts.
  double videoEnd = 0.0;
  // Seconds the stream lasts: the video's end, or the decoded samples over the
  // sample rate.
  double seconds() const;
};

// Decodes every audio and video stream of `path` completely. Returns "" or
// what went wrong (the tool's own message).
std::string DecodeStreams(const std::string& path, std::vector<ProbedStream>* streams);

// Runs a shell command; returns its exit status and (in `output`) its stdout.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Where, in seconds, stretches of black picture (at least 0.1 s) and of
// silence (at least 0.2 s) begin in the first video and audio stream of
// `path`, as ffmpeg's own detectors find them once decoded.
std::vector<double> BlackStarts(const std::string& path);
std::vector<double> SilenceStarts(const std::string& path);

// The MD5 of the file's bytes in hexadecimal, as md5sum prints it; "" when it
// cannot be read.
std::string FileDigest(const std::string& path);
