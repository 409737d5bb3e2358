#pragma once

// Decodes the profiles of a media file written by the engine, through the
// test-side reader and the ffmpeg tools, never through the writer's code.

#include <string>
#include <vector>

#include "tests/support/FfmpegTools.h"
#include "tests/support/HFrameTestReader.h"

// Writes `content`, decrypted, to `oggPath` (it is a plain Ogg file) and
// decodes every stream of it. Returns "" or what is wrong.
std::string DecodeContent(const HFrameTestFile& file, const HFrameTestContent& content, const std::string& oggPath,
                          std::vector<ProbedStream>* streams);

// Reads the media file at `path` into `file` and decodes profile `id` as
// DecodeContent does. Returns "" or what is wrong.
std::string DecodeProfile(const std::string& path, int id, const std::string& oggPath, HFrameTestFile* file,
                          std::vector<ProbedStream>* streams);
