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
};

// Decodes every audio and video stream of `path` completely. Returns "" or
// what went wrong (the tool's own message).
std::string DecodeStreams(const std::string& path, std::vector<ProbedStream>* streams);

// Runs a shell command; returns its exit status and (in `output`) its stdout.
int RunCommand(const std::string& command, std::string* output = nullptr);
