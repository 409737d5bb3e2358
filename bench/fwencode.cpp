// Developer tool: encodes one media file into an HFrame file from the command
// line through the engine's job owner, as the main window does. It drives the benchmark
// script and end-to-end checks; it is not part of the program.
//
//   fwencode [--clip START END] [--tmp DIR] [--audio-only BVS] [--ogg] INPUT OUTPUT PROFILE...
//   fwencode --capture VIDEO_INDEX AUDIO_INDEX SECONDS [--test-devices] [--tmp DIR] [--ogg] OUTPUT PROFILE...
//   --ogg: OUTPUT is a folder, and each profile is written to it as a plain Ogg
//   file NAME.ogg instead of one HFrame file.
//   PROFILE = name:WIDTHxHEIGHT:FPS:VIDEO_KBPS:AUDIO_KBPS   e.g. Web:320x240:25:300:64
// Device indexes are positions in the device list (0 = the first device of the
// kind); --test-devices declares a generated test camera and microphone, for a
// machine without capture devices.
//
// Scripts rely on the exit code: 0 once the file is complete; 1 when the job
// was refused or failed; 2 when the arguments are wrong. Every refusal prints
// its cause, and nothing is written then. A profile takes what the window's
// streams table offers, in up to as many profiles as it has rows; a value
// outside that is refused, never wrapped, cut or replaced.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/EncodeJob.h"
#include "engine/aeEngineFactory.h"
#include "engine/sources/DirectShowFileSource.h"
#include "engine/sources/MediaFileInfo.h"
#include "engine/sources/aeAVCaptureSourceEnumerator.h"
#include "engine/streams/TemporaryFiles.h"
#include "frameWellCommon/SystemErrorText.h"
#include "platform/capture/CaptureDeviceBackend.h"
#include "platform/capture/VirtualCaptureDeviceBackend.h"
#include "platform/decoding/SourceFilter.h"

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// The window's streams table: nine rows; frame sizes 32 to 992 pixels a side
// (sizes are raised to a multiple of 16 when encoded); frame rates 3 to 30;
// video bit rates 24 to 2000 kbit/s; audio bit rates 8 to 196 kbit/s.
constexpr std::size_t kMaxProfiles = 9;
constexpr long long kMinSide = 32;
constexpr long long kMaxSide = 992;
constexpr double kMinFrameRate = 3;
constexpr double kMaxFrameRate = 30;
constexpr long long kMinVideoKbps = 24;
constexpr long long kMaxVideoKbps = 2000;
constexpr long long kMinAudioKbps = 8;
constexpr long long kMaxAudioKbps = 196;
// A day: longer than any capture, and a time the clocks count exactly.
constexpr double kMaxCaptureSeconds = 86400;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Range(double from, double to) { return Number(from) + " to " + Number(to); }

std::string Usage() {
  return "usage: fwencode [--clip START END] [--tmp DIR] [--audio-only BVS] [--ogg] INPUT OUTPUT PROFILE...\n"
         "       fwencode --capture VIDEO_INDEX AUDIO_INDEX SECONDS [--test-devices] [--tmp DIR] [--ogg] OUTPUT "
         "PROFILE...\n"
         "PROFILE is NAME:WIDTHxHEIGHT:FPS:VIDEO_KBPS:AUDIO_KBPS, e.g. Web:320x240:25:300:64, at most " +
         std::to_string(kMaxProfiles) + " of them: WIDTH and HEIGHT " + Range(kMinSide, kMaxSide) + ", FPS " +
         Range(kMinFrameRate, kMaxFrameRate) + ", VIDEO_KBPS " + Range(kMinVideoKbps, kMaxVideoKbps) + ", AUDIO_KBPS " +
         Range(kMinAudioKbps, kMaxAudioKbps) + ".\n";
}

// The whole text is one decimal whole number, nothing before or after it.
std::optional<long long> WholeNumber(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The whole text is one finite decimal number.
std::optional<double> FiniteNumber(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct Profile {
  std::string name;
  int width = 0;
  int height = 0;
  double fps = 0;
  int videoKbps = 0;
  int audioKbps = 0;
};

// The fields between the colons, empty ones included.
std::vector<std::string> Fields(const std::string& text, char separator) {
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == separator)
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// "" when `text` is a profile within the table's ranges; otherwise why not.
std::string ParseProfile(const std::string& text, Profile* profile) {
  const std::string named = "the profile " + Quoted(text) + " ";
  const std::vector<std::string> parts = Fields(text, ':');
  if (parts.size() != 5) return named + "is not name:WIDTHxHEIGHT:FPS:VIDEO_KBPS:AUDIO_KBPS";
  profile->name = parts[0];
  if (profile->name.empty()) return named + "has no name";

  const std::vector<std::string> sides = Fields(parts[1], 'x');
  const std::optional<long long> width = sides.size() == 2 ? WholeNumber(sides[0]) : std::nullopt;
  const std::optional<long long> height = sides.size() == 2 ? WholeNumber(sides[1]) : std::nullopt;
  if (!width || !height || *width < kMinSide || *width > kMaxSide || *height < kMinSide || *height > kMaxSide)
    return named + "needs a size WIDTHxHEIGHT, each a whole number from " + Range(kMinSide, kMaxSide) + ", not " +
           Quoted(parts[1]);
  profile->width = static_cast<int>(*width);
  profile->height = static_cast<int>(*height);

  const std::optional<double> fps = FiniteNumber(parts[2]);
  if (!fps || *fps < kMinFrameRate || *fps > kMaxFrameRate)
    return named + "needs a frame rate from " + Range(kMinFrameRate, kMaxFrameRate) + " frames per second, not " +
           Quoted(parts[2]);
  profile->fps = *fps;

  const std::optional<long long> video = WholeNumber(parts[3]);
  if (!video || *video < kMinVideoKbps || *video > kMaxVideoKbps)
    return named + "needs a video bit rate that is a whole number from " + Range(kMinVideoKbps, kMaxVideoKbps) +
           " kbit/s, not " + Quoted(parts[3]);
  profile->videoKbps = static_cast<int>(*video);

  const std::optional<long long> audio = WholeNumber(parts[4]);
  if (!audio || *audio < kMinAudioKbps || *audio > kMaxAudioKbps)
    return named + "needs an audio bit rate that is a whole number from " + Range(kMinAudioKbps, kMaxAudioKbps) +
           " kbit/s, not " + Quoted(parts[4]);
  profile->audioKbps = static_cast<int>(*audio);
  return "";
}

// The audio format follows the audio bit rate, as in the streams table.
void AudioFormatFor(int kbps, int* rate, int* channels) {
  struct Step {
    int upToKbps, rate, channels;
  };
  const Step steps[] = {{11, 8000, 1}, {22, 11025, 1}, {40, 22050, 2}};
  *rate = 44100;
  *channels = 2;
  for (const Step& step : steps) {
    if (kbps <= step.upToKbps) {
      *rate = step.rate;
      *channels = step.channels;
      return;
    }
  }
}

std::vector<std::pair<std::string, std::string>> Metadata() {
  return {{"vendor", "Brightmoor Works"},
          {"encoder-version", "Version 3.0.0"},
          {"encoder-build", "Build 1"},
          {"encoder-build-date", "12 December 2026"}};
}

// An audio-only job (a black video file given) has a 48 x 32 black picture.
EncodeJobProfile ProfileFor(const Profile& p, const std::string& blackVideo) {
  EncodeJobProfile profile;
  profile.name = p.name;
  if (blackVideo.empty()) {
    profile.width = p.width;
    profile.height = p.height;
    profile.videoBitrate = p.videoKbps * 1000;
    profile.frameRate = p.fps;
  } else {
    profile.width = 48;
    profile.height = 32;
    profile.videoBitrate = 8000;
    profile.frameRate = 25.0;
    profile.videoDescription = "black";
  }
  profile.audioBitrate = p.audioKbps * 1000;
  AudioFormatFor(p.audioKbps, &profile.sampleRate, &profile.channels);
  return profile;
}

int Refused(const std::string& cause) {
  std::fprintf(stderr, "fwencode: %s\n", cause.c_str());
  return kExitRefused;
}

int UsageError(const std::string& cause) {
  std::fprintf(stderr, "fwencode: %s\n%s", cause.c_str(), Usage().c_str());
  return kExitUsage;
}

// Opens, runs and waits for the job, showing its progress; the exit code. A
// clip window is judged by the engine on what the source holds, not on the
// length it claims: one that holds nothing fails the job with that cause.
int RunJob(aeEngineFactory& factory, const EncodeJobDescription& description) {
  EncodeJob job(factory, description);
  if (const Status opened = job.open(); !opened.ok()) return Refused(opened.message());
  const auto started = std::chrono::steady_clock::now();
  job.start();
  int shown = -1;
  while (!job.waitFor(300)) {
    const int percent = job.progressPercent();
    if (percent != shown) std::fprintf(stderr, "\r%3d %%", shown = percent);
  }
  const Status result = job.wait();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!result.ok()) {
    std::fprintf(stderr, "\n");
    return Refused(result.message());
  }
  std::fprintf(stderr, "\r100 %%\n");
  std::printf("%s written in %.2f s\n", description.output.c_str(), seconds);
  return 0;
}

struct CaptureRequest {
  int video = -1;
  int audio = -1;
  double seconds = 0;
};

struct Options {
  std::optional<std::pair<double, double>> clip;
  std::string tmp = "/tmp";
  std::string blackVideo;
  bool plainOgg = false;
  std::optional<CaptureRequest> capture;
  bool testDevices = false;
  std::vector<std::string> positional;
  std::vector<Profile> profiles;
};

// A device position: 0 or more.
std::optional<int> DevicePosition(const std::string& text) {
  const std::optional<long long> value = WholeNumber(text);
  if (!value || *value < 0 || *value > INT_MAX) return std::nullopt;
  return static_cast<int>(*value);
}

// "" when the arguments make a job; otherwise why not.
std::string ParseArguments(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto values = [&](int count) { return i + count < argc; };
    if (arg == "--capture") {
      if (!values(3)) return "--capture needs VIDEO_INDEX AUDIO_INDEX SECONDS";
      CaptureRequest request;
      const std::string video = argv[++i], audio = argv[++i], seconds = argv[++i];
      const std::optional<int> videoAt = DevicePosition(video);
      if (!videoAt) return "the video device position must be a whole number, 0 or more, not " + Quoted(video);
      const std::optional<int> audioAt = DevicePosition(audio);
      if (!audioAt) return "the audio device position must be a whole number, 0 or more, not " + Quoted(audio);
      const std::optional<double> time = FiniteNumber(seconds);
      if (!time || !(*time > 0) || *time > kMaxCaptureSeconds)
        return "the capture time must be a number of seconds above 0 and at most " + Number(kMaxCaptureSeconds) +
               ", not " + Quoted(seconds);
      request.video = *videoAt;
      request.audio = *audioAt;
      request.seconds = *time;
      options->capture = request;
    } else if (arg == "--test-devices") {
      options->testDevices = true;
    } else if (arg == "--clip") {
      if (!values(2)) return "--clip needs START END";
      const std::string start = argv[++i], end = argv[++i];
      const std::optional<double> from = FiniteNumber(start);
      const std::optional<double> to = FiniteNumber(end);
      for (const auto& [text, value] : {std::make_pair(start, from), std::make_pair(end, to)}) {
        if (!value || *value < 0) return "the clip times must be numbers of seconds, 0 or more, not " + Quoted(text);
      }
      options->clip = std::make_pair(*from, *to);
    } else if (arg == "--tmp") {
      if (!values(1)) return "--tmp needs DIR";
      options->tmp = argv[++i];
    } else if (arg == "--audio-only") {
      if (!values(1)) return "--audio-only needs BVS";
      options->blackVideo = argv[++i];
    } else if (arg == "--ogg") {
      options->plainOgg = true;
    } else if (arg.rfind("--", 0) == 0) {
      return "unknown option " + Quoted(arg);
    } else {
      options->positional.push_back(arg);
    }
  }

  std::size_t firstProfile = 2;
  if (options->capture) {
    if (options->clip || !options->blackVideo.empty())
      return "--clip and --audio-only take a source file, not --capture";
    if (options->positional.size() < 2) return "a capture needs OUTPUT and at least one PROFILE";
    firstProfile = 1;
  } else {
    if (options->testDevices) return "--test-devices is for --capture";
    if (options->positional.size() < 3) return "an encoding needs INPUT, OUTPUT and at least one PROFILE";
  }
  const std::size_t profiles = options->positional.size() - firstProfile;
  if (profiles > kMaxProfiles)
    return std::to_string(profiles) + " profiles were given; a job has at most " + std::to_string(kMaxProfiles) +
           ", one for each row of the window's streams table";
  for (std::size_t i = firstProfile; i < options->positional.size(); ++i) {
    Profile profile;
    if (std::string problem = ParseProfile(options->positional[i], &profile); !problem.empty()) return problem;
    options->profiles.push_back(profile);
  }
  return "";
}

// The picture of an audio-only job comes from this file, which the window also
// requires to be there.
std::string BlackVideoProblem(const std::string& path) {
  const std::string named = "The audio-only file " + Quoted(path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return named + " cannot be used: " + SystemErrorText(errno) + ".";
  if (!S_ISREG(info.st_mode)) return NotRegularFileText(named) + ".";
  if (::access(path.c_str(), R_OK) != 0) return named + " cannot be used: " + SystemErrorText(errno) + ".";
  if (!dsl::SourceFilter::IsBlackVideoData(path)) return DirectShowFileSource::blackVideoRefusal(path);
  return "";
}

// What the window's probe decides, in the engine's own words: a source needs a
// sound that can be encoded, and, unless the job is audio only, a picture.
std::string SourceProblem(aeEngineFactory& factory, const std::string& input, bool audioOnly) {
  std::unique_ptr<MediaFileInfo> probe = factory.createMediaFileInfo(input);
  if (!probe->openProblem().empty()) return probe->openProblem();
  if (!probe->soundProblem().empty()) return probe->soundProblem();
  // The window offers such a source only as audio only.
  if (!audioOnly && !probe->pictureProblem().empty())
    return probe->pictureProblem() + " Video cannot be encoded: encode only audio with --audio-only BVS.";
  return "";
}

// A capture job: the devices at the given positions for the given time, into
// every profile, built as a file job is but with a capture source.
int EncodeFromCaptureDevices(const Options& options) {
  const CaptureRequest& request = *options.capture;
  if (options.testDevices) {
    auto devices = std::make_shared<dsl::VirtualCaptureDeviceBackend>();
    devices->add(dsl::CaptureDeviceBackend::Kind::Video,
                 dsl::VirtualCaptureDeviceBackend::TestCamera("Test Camera", 320, 240, "25"));
    devices->add(dsl::CaptureDeviceBackend::Kind::Audio,
                 dsl::VirtualCaptureDeviceBackend::TestMicrophone("Test Microphone", 44100, 2));
    dsl::CaptureDeviceBackend::Install(devices);
  }

  aeEngineFactory factory;
  {
    std::unique_ptr<aeAVCaptureSourceEnumerator> devices = factory.createCaptureSourceEnumerator();
    // Position 0 is "Auto", the first device: it needs one to be there.
    if (request.video >= devices->videoDeviceCount() || devices->videoDeviceCount() < 2 ||
        request.audio >= devices->audioDeviceCount() || devices->audioDeviceCount() < 2) {
      return Refused("no video capture device at " + std::to_string(request.video) + " or no audio capture device at " +
                     std::to_string(request.audio));
    }
  }
  EncodeJobDescription description;
  description.output = options.positional[0];
  description.temporaryDirectory = options.tmp;
  description.capture = EncodeJobDescription::Capture{request.video, request.audio, request.seconds};
  description.plainOgg = options.plainOgg;
  description.metadata = Metadata();
  for (const Profile& p : options.profiles) description.profiles.push_back(ProfileFor(p, ""));
  return RunJob(factory, description);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::string problem = ParseArguments(argc, argv, &options); !problem.empty()) return UsageError(problem);
  if (options.capture) return EncodeFromCaptureDevices(options);

  const std::string& input = options.positional[0];
  if (!options.blackVideo.empty()) {
    if (const std::string problem = BlackVideoProblem(options.blackVideo); !problem.empty()) return Refused(problem);
  }
  // Files an earlier killed run left in the temporary folder; a running copy's stay.
  TemporaryFiles::cleanCrashLeftovers(options.tmp);

  aeEngineFactory factory;
  if (const std::string problem = SourceProblem(factory, input, !options.blackVideo.empty()); !problem.empty())
    return Refused(problem);

  EncodeJobDescription description;
  description.input = input;
  description.output = options.positional[1];
  description.temporaryDirectory = options.tmp;
  if (options.clip) {
    description.clipStart = options.clip->first;
    description.clipEnd = options.clip->second;
  }
  description.blackVideoFile = options.blackVideo;
  description.plainOgg = options.plainOgg;
  description.metadata = Metadata();
  for (const Profile& p : options.profiles) description.profiles.push_back(ProfileFor(p, options.blackVideo));
  return RunJob(factory, description);
}
