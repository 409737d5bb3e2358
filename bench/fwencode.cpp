// Developer tool: encodes one media file into an HFrame file from the command
// line through the engine's job owner, as the main window does. It drives the benchmark
// script and end-to-end checks; it is not part of the program.
//
//   fwencode [--clip START END] [--tmp DIR] [--audio-only BVS] [--ogg] INPUT OUTPUT PROFILE...
//   fwencode --capture VIDEO_INDEX AUDIO_INDEX SECONDS [--test-devices] [--tmp DIR] OUTPUT PROFILE...
//   --ogg: OUTPUT is a folder, and each profile is written to it as a plain Ogg
//   file NAME.ogg instead of one HFrame file.
//   PROFILE = name:WIDTHxHEIGHT:FPS:VIDEO_KBPS:AUDIO_KBPS   e.g. Web:320x240:25:300:64
// Device indexes are positions in the device list (0 = the first device of the
// kind); --test-devices declares a generated test camera and microphone, for a
// machine without capture devices.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/EncodeJob.h"
#include "engine/aeEngineFactory.h"
#include "engine/sources/MediaFileInfo.h"
#include "engine/sources/aeAVCaptureSourceEnumerator.h"
#include "engine/streams/TemporaryFiles.h"
#include "platform/CaptureDeviceBackend.h"
#include "platform/VirtualCaptureDeviceBackend.h"

namespace {

struct Profile {
  std::string name;
  int width = 0;
  int height = 0;
  double fps = 0;
  int videoKbps = 0;
  int audioKbps = 0;
};

bool ParseProfile(const std::string& text, Profile* profile) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ':')) parts.push_back(part);
  if (parts.size() != 5) return false;
  profile->name = parts[0];
  if (std::sscanf(parts[1].c_str(), "%dx%d", &profile->width, &profile->height) != 2) return false;
  profile->fps = std::atof(parts[2].c_str());
  profile->videoKbps = std::atoi(parts[3].c_str());
  profile->audioKbps = std::atoi(parts[4].c_str());
  return profile->fps > 0 && profile->videoKbps > 0 && profile->audioKbps > 0;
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

// Opens, runs and waits for the job, showing its progress; the exit code.
int RunJob(aeEngineFactory& factory, const EncodeJobDescription& description) {
  EncodeJob job(factory, description);
  if (const Status opened = job.open(); !opened.ok()) {
    std::fprintf(stderr, "fwencode: %s\n", opened.message().c_str());
    return 1;
  }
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
    std::fprintf(stderr, "\nfwencode: %s\n", result.message().c_str());
    return 1;
  }
  std::fprintf(stderr, "\r100 %%\n");
  std::printf("%s written in %.2f s\n", description.output.c_str(), seconds);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: fwencode [--clip START END] [--tmp DIR] [--audio-only BVS] [--ogg] INPUT OUTPUT "
               "name:WxH:fps:video_kbps:audio_kbps...\n"
               "       fwencode --capture VIDEO_INDEX AUDIO_INDEX SECONDS [--test-devices] [--tmp DIR] OUTPUT "
               "name:WxH:fps:video_kbps:audio_kbps...\n");
  return 2;
}

struct CaptureRequest {
  int video = -1;
  int audio = -1;
  double seconds = 0;
  bool testDevices = false;
};

// A capture job: the devices at the given positions for the given time, into
// every profile, built as a file job is but with a capture source.
int EncodeFromCaptureDevices(const CaptureRequest& request, const std::vector<std::string>& args,
                             const std::string& tmp) {
  if (args.size() < 2 || request.video < 0 || request.audio < 0 || !(request.seconds > 0)) return Usage();
  const std::string outputPath = args[0];
  std::vector<Profile> profiles(args.size() - 1);
  for (std::size_t i = 1; i < args.size(); ++i)
    if (!ParseProfile(args[i], &profiles[i - 1])) return Usage();
  if (request.testDevices) {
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
      std::fprintf(stderr, "fwencode: no video capture device at %d or no audio capture device at %d\n", request.video,
                   request.audio);
      return 1;
    }
  }
  EncodeJobDescription description;
  description.output = outputPath;
  description.temporaryDirectory = tmp;
  description.capture = EncodeJobDescription::Capture{request.video, request.audio, request.seconds};
  description.metadata = Metadata();
  for (const Profile& p : profiles) description.profiles.push_back(ProfileFor(p, ""));
  return RunJob(factory, description);
}

}  // namespace

int main(int argc, char** argv) {
  double clipStart = 0, clipEnd = 0;
  std::string tmp = "/tmp", blackVideo;
  bool plainOgg = false;
  std::vector<std::string> positional;
  CaptureRequest capture;
  bool capturing = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--capture" && i + 3 < argc) {
      capturing = true;
      capture.video = std::atoi(argv[++i]);
      capture.audio = std::atoi(argv[++i]);
      capture.seconds = std::atof(argv[++i]);
    } else if (arg == "--test-devices") {
      capture.testDevices = true;
    } else if (arg == "--clip" && i + 2 < argc) {
      clipStart = std::atof(argv[++i]);
      clipEnd = std::atof(argv[++i]);
    } else if (arg == "--tmp" && i + 1 < argc) {
      tmp = argv[++i];
    } else if (arg == "--audio-only" && i + 1 < argc) {
      blackVideo = argv[++i];
    } else if (arg == "--ogg") {
      plainOgg = true;
    } else {
      positional.push_back(arg);
    }
  }
  if (capturing) return EncodeFromCaptureDevices(capture, positional, tmp);
  if (positional.size() < 3) return Usage();
  // Files an earlier killed run left in the temporary folder; a running copy's stay.
  TemporaryFiles::cleanCrashLeftovers(tmp);
  const std::string input = positional[0], outputPath = positional[1];
  std::vector<Profile> profiles(positional.size() - 2);
  for (std::size_t i = 2; i < positional.size(); ++i)
    if (!ParseProfile(positional[i], &profiles[i - 2])) return Usage();

  aeEngineFactory factory;
  {
    std::unique_ptr<MediaFileInfo> probe = factory.createMediaFileInfo(input);
    if (!probe->isValid() || !probe->isRenderable() || !probe->hasAudio()) {
      std::fprintf(stderr, "fwencode: \"%s\" is not a media file with sound that can be encoded\n", input.c_str());
      return 1;
    }
  }

  EncodeJobDescription description;
  description.input = input;
  description.output = outputPath;
  description.temporaryDirectory = tmp;
  description.clipStart = clipStart;
  description.clipEnd = clipEnd;
  description.blackVideoFile = blackVideo;
  description.plainOgg = plainOgg;
  description.metadata = Metadata();
  for (const Profile& p : profiles) description.profiles.push_back(ProfileFor(p, blackVideo));
  return RunJob(factory, description);
}
