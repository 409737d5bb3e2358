/*
 * Makes the shared set of test media and hands out paths into it. Recipes lists ffmpeg commands
 * run in order inside one directory below the system temporary directory, and MakeDamaged derives
 * broken files from three results. directory() builds the set at most once per process; a file
 * lock and a ".complete" marker let processes with the same parent and recipes share one set, made
 * by whichever locks first, and building it removes sets of parents that have exited.
 */
#include "tests/support/TestMedia.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kPrefix = "fw-test-media-";

const std::vector<std::pair<std::string, std::string>>& Recipes() {
  static const std::vector<std::pair<std::string, std::string>> recipes = [] {
    const std::string v = "-f lavfi -i testsrc=size=320x240:rate=25:duration=3";
    const std::string a = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3";
    const std::string q = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    return std::vector<std::pair<std::string, std::string>>{
        {"t.avi", q + v + " " + a + " -c:v mpeg4 -c:a pcm_s16le -ac 2 t.avi"},
        {"t.mp4", q + v + " " + a + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 t.mp4"},
        {"t.mov", q + v + " " + a + " -c:v mjpeg -c:a pcm_s16le t.mov"},
        {"t.mpg", q + v + " " + a + " -c:v mpeg1video -c:a mp2 -f mpeg t.mpg"},
        {"t.flv", q + v + " " + a + " -c:v flv -c:a libmp3lame -ar 44100 t.flv"},
        {"t.3gp",
         q + "-f lavfi -i testsrc=size=176x144:rate=15:duration=3 " + a + " -c:v h263 -c:a aac -ar 22050 -ac 1 t.3gp"},
        {"t.mp3", q + a + " -c:a libmp3lame -b:a 64k t.mp3"},
        {"t.wav", q + a + " -ac 2 -c:a pcm_s16le t.wav"},
        {"t_mono48k.wav", q + "-f lavfi -i sine=sample_rate=48000:duration=3 -ac 1 -c:a pcm_s16le t_mono48k.wav"},
        {"t50.mp4", q + "-f lavfi -i testsrc=size=320x240:rate=50:duration=2 -f lavfi -i sine=duration=2 "
                        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac t50.mp4"},
        {"portrait.mov", q + "-f lavfi -i testsrc=size=240x320:rate=30000/1001:duration=3 "
                             "-f lavfi -i sine=sample_rate=48000:duration=3 -c:v libx264 -preset ultrafast "
                             "-pix_fmt yuv420p -c:a aac portrait.mov"},
        {"odd.avi", q + "-f lavfi -i testsrc=size=321x241:rate=25:duration=2 -f lavfi -i sine=duration=2 "
                        "-c:v mpeg4 -c:a pcm_s16le odd.avi"},
        {"six.m4a", q + "-f lavfi -i sine=frequency=300:duration=3 "
                        "-af \"pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0\" -c:a aac six.m4a"},
        {"cover.png", q + "-f lavfi -i color=red:size=64x64:duration=1 -frames:v 1 cover.png"},
        {"cover.mp3", q + "-f lavfi -i sine=duration=3 -i cover.png -map 0 -map 1 -c:a libmp3lame -c:v mjpeg "
                          "-disposition:v attached_pic cover.mp3"},
        {"four.mkv", q + "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -f lavfi -i sine=duration=3 "
                         "-map 0 -map 0 -map 1 -map 1 -c:v mpeg4 -c:a aac four.mkv"},
        {"subs.mkv",
         q + "-i subs.srt " + v + " " + a + " -map 0 -map 1 -map 2 -c:s srt -c:v mpeg4 -c:a aac -ac 2 subs.mkv"},
        {"vonly.avi", q + v + " -c:v mpeg4 vonly.avi"},
        {"t10.avi", q + "-f lavfi -i testsrc=size=320x240:rate=25:duration=10 "
                        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 "
                        "-c:v mpeg4 -c:a pcm_s16le -ac 2 t10.avi"},
        {"long.avi", q + "-f lavfi -i testsrc=size=640x480:rate=25:duration=30 "
                         "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=30 "
                         "-c:v mpeg4 -c:a pcm_s16le -ac 2 long.avi"},
    };
  }();
  return recipes;
}

// Parent pid plus a hash of every recipe: sibling processes share a directory, and a changed
// recipe gives a new key, so media made by other commands are not reused.
std::string RunKey() {
  std::string all;
  for (const auto& recipe : Recipes()) all += recipe.second + "\n";
  return std::to_string(static_cast<long>(getppid())) + "-" +
         std::to_string(std::hash<std::string>{}(all) % 1000000007);
}

std::vector<char> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Write(const fs::path& file, const std::vector<char>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Replaces every `from` in the first `limit` bytes with `to` (same length).
void Patch(std::vector<char>& bytes, const std::string& from, const std::string& to, size_t limit) {
  const size_t end = std::min(limit, bytes.size());
  for (size_t i = 0; i + from.size() <= end; ++i)
    if (std::equal(from.begin(), from.end(), bytes.begin() + static_cast<long>(i)))
      std::copy(to.begin(), to.end(), bytes.begin() + static_cast<long>(i));
}

bool MakeDamaged(const fs::path& dir) {
  {
    std::ofstream text(dir / "text.avi");
    text << "not media\n";
  }
  { std::ofstream empty(dir / "empty.avi"); }
  const std::vector<char> mp4 = Bytes(dir / "t.mp4");
  const std::vector<char> avi = Bytes(dir / "t.avi");
  const std::vector<char> wav = Bytes(dir / "t.wav");
  // Each cut below needs its source at least this long; a shorter file stops here before any
  // derived file past the first two is written.
  if (mp4.size() < 20000 || avi.size() < 100000 || wav.size() < 100) return false;
  bool ok = Write(dir / "broken.mp4", std::vector<char>(mp4.begin(), mp4.begin() + 20000));
  ok = ok &&
       Write(dir / "truncated.avi", std::vector<char>(avi.begin(), avi.begin() + static_cast<long>(avi.size() / 2)));
  std::vector<char> corrupt = avi;
  // A fixed seed makes the noise identical on every run, each byte being the top byte of the next
  // state; for a 1,000,000-byte avi, bytes 400000 to 599999 are overwritten.
  uint32_t state = 12345;
  for (size_t i = corrupt.size() * 2 / 5; i < corrupt.size() * 3 / 5; ++i) {
    state = state * 1103515245u + 12345u;
    corrupt[i] = static_cast<char>(state >> 24);
  }
  ok = ok && Write(dir / "corrupt.avi", corrupt);
  // The header names the video codec in two places; past the header it is data.
  std::vector<char> nocodec = avi;
  Patch(nocodec, "FMP4", "QQQQ", 8192);
  Patch(nocodec, "fmp4", "qqqq", 8192);
  ok = ok && Write(dir / "nocodec.avi", nocodec);
  std::vector<char> badaudio = wav;
  badaudio[20] = static_cast<char>(0x77);  // the format tag of the "fmt " chunk
  badaudio[21] = static_cast<char>(0x77);
  ok = ok && Write(dir / "badaudio.wav", badaudio);
  return ok;
}

// Signal 0 only checks that the process exists; EPERM means it exists under another user. A pid of
// 0 or less, as atol gives for an unparsable name, counts as gone.
bool PidAlive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

void RemoveEarlierRuns(const fs::path& base, const std::string& ours) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    // Skips foreign names and anything of the current key, its lock file included; for the rest
    // atol reads the parent pid up to the '-'.
    if (name.rfind(kPrefix, 0) != 0 || name.find(ours) != std::string::npos) continue;
    const long pid = std::atol(name.c_str() + std::char_traits<char>::length(kPrefix));
    if (!PidAlive(pid)) fs::remove_all(entry.path(), ec);
  }
}

// Writes the subtitle file subs.mkv needs, runs each recipe from inside the directory and stops at
// the first that fails or leaves no output.
bool MakeAll(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  {
    std::ofstream srt(dir / "subs.srt");
    srt << "1\n00:00:00,000 --> 00:00:02,000\nhello\n\n";
  }
  for (const auto& recipe : Recipes()) {
    const std::string command = "cd '" + dir.string() + "' && " + recipe.second;
    if (std::system(command.c_str()) != 0 || !fs::exists(dir / recipe.first)) {
      ADD_FAILURE() << "could not make test media " << recipe.first << " with: " << recipe.second;
      return false;
    }
  }
  return MakeDamaged(dir);
}

}  // namespace

const std::string& TestMedia::directory() {
  static std::string dir;
  static std::once_flag once;
  // Later calls return the same string, even after a failure; it stays empty when the lock could
  // not be taken.
  std::call_once(once, [] {
    const fs::path base = fs::temp_directory_path();
    const std::string key = RunKey();
    const fs::path target = base / (kPrefix + key);
    const fs::path lockPath = base / (kPrefix + key + ".lock");
    const int lock = open(lockPath.c_str(), O_CREAT | O_RDWR, 0600);
    // An exclusive flock makes other processes of this key wait here until the media exist,
    // instead of building them at the same time.
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
      ADD_FAILURE() << "cannot lock " << lockPath;
      return;
    }
    // The marker is written only after every file was made, so a directory without it is rebuilt
    // from scratch.
    if (!fs::exists(target / ".complete")) {
      RemoveEarlierRuns(base, key);
      std::error_code ec;
      fs::remove_all(target, ec);
      // Without success no marker is written, so the next process of this key tries again, while
      // this one still uses the directory.
      if (MakeAll(target)) std::ofstream(target / ".complete") << "ok\n";
    }
    flock(lock, LOCK_UN);
    close(lock);
    dir = target.string();
  });
  return dir;
}

std::string TestMedia::path(const std::string& name) {
  const std::string& dir = directory();
  const std::string file = dir + "/" + name;
  // A missing file is a test failure, yet the path it would have is still returned.
  if (dir.empty() || !fs::exists(file)) ADD_FAILURE() << "no test media " << name;
  return file;
}
