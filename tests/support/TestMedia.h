#pragma once

#include <string>

// Small media files for the decoding tests, made with the ffmpeg tool (lavfi
// test pattern and sine tone) the first time a test of a run asks for one, in a
// temporary directory that every test process of that run shares. Making them
// is serialised with a file lock, so parallel test processes wait for the one
// that makes them instead of making them again; directories of earlier runs
// are removed.
//
// Files: t.avi (mpeg4 + stereo PCM; the PCM stream states no length), t.mp4,
// t.mov (mjpeg + mono PCM), t.mpg (timestamps start at about 0.5 s), t.flv
// (sound first, no stream lengths), t.3gp (176x144 15 fps, mono 22050), t.mp3,
// t.wav, t_mono48k.wav, t50.mp4 (50 fps, 2 s), portrait.mov (240x320 at
// 30000/1001, 48 kHz), odd.avi (321x241, 2 s), six.m4a (5.1), cover.mp3 (sound
// with a cover picture), four.mkv (four streams), subs.mkv (a subtitle stream
// first), vonly.avi (no sound), t10.avi (10 s), long.avi (30 s 640x480); all
// 320x240 25 fps 44.1 kHz and 3 s unless stated. Damaged: text.avi (text),
// empty.avi (0 bytes), broken.mp4 (the first 20000 bytes of t.mp4),
// truncated.avi (half of t.avi), corrupt.avi (t.avi with garbage in its middle),
// nocodec.avi (t.avi with an unknown video codec), badaudio.wav (an unknown
// sound format).
class TestMedia {
 public:
  // The path of one of the files above; the test fails when they cannot be made.
  static std::string path(const std::string& name);
  static const std::string& directory();
};
