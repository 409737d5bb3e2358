#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frameWellCommon/StageThread.h"
#include "frameWellCommon/Status.h"

class HFrameOutput;
class NorvaleAvEncoder;
class aeAVSource;
class aeSimpleOggOutput;
class aeAVFileSource;
class aeEngineFactory;

// One stream profile of a job, as plain values. A size of 0 is not set: the
// encoder then takes the input's.
struct EncodeJobProfile {
  std::string name;
  int width = 0;
  int height = 0;
  double frameRate = 0;
  std::int32_t videoBitrate = 0;  // bits per second
  std::string videoDescription;   // "black" for audio only; empty: not set
  std::optional<float> gain;
  std::int32_t audioBitrate = 0;  // bits per second: maximum, nominal and minimum
  int sampleRate = 0;
  int channels = 0;
};

// What one encoding job does, as plain values: no engine object exists yet.
struct EncodeJobDescription {
  std::string input;
  std::string output;
  std::string temporaryDirectory;
  double clipStart = 0;  // seconds
  double clipEnd = 0;    // seconds; 0: the end of the source
  // Audio only: the picture of every profile comes from this file.
  std::string blackVideoFile;
  // Pixels, applied when not 0 (never to an audio-only job's black picture).
  int cropTop = 0;
  int cropRight = 0;
  int cropBottom = 0;
  int cropLeft = 0;
  bool deinterlace = false;
  std::vector<std::pair<std::string, std::string>> metadata;
  std::optional<std::string> securityKey;
  std::optional<std::string> expireDate;
  std::vector<EncodeJobProfile> profiles;
  // Capture instead of a file (then `input`, the clip window and the black
  // video are not used): the devices at these positions of the device list (0
  // being the first of each kind, -1 none) for `seconds`.
  struct Capture {
    int videoDevice = -1;
    int audioDevice = -1;
    double seconds = 0;
  };
  std::optional<Capture> capture;
  // Plain Ogg instead of one HFrame file: `output` is then a folder, and every
  // profile is written unencrypted to "<profile name>.ogg" in it. A developer's
  // mode: the program itself always writes HFrame files.
  bool plainOgg = false;
};

// The one owner of an encoding job's lifecycle. It arranges the engine's
// parts, which keep their own duties: the file source, one NorvaleAvEncoder
// per profile connected to the source's distributors, and the HFrameOutput
// with one content per encoder.
//
// open() builds and checks everything before any thread starts: the clip
// window, that the output is not the input and can be a regular file (and, for
// plain Ogg, that every profile names a file of its own in the folder), the
// source, every encoder, the output file and every temporary file. start() then starts the stages: the
// source's graph, the output's thread and a watch over the source. wait()
// blocks on one condition, "every stage ended or the first error"; on the
// first error (a stage that ended badly, an encoder or a temporary file that
// failed as it happened) or a cancel it stops every other stage, joins every
// thread, lets the output remove what must go, and returns one Status with
// the first cause. The media file exists under its name only when wait()
// returned Ok.
//
// Threads: open, start and wait on the owner's thread (wait may also be
// called from another thread than start, once start returned); cancel and
// progressPercent from any thread. The factory must outlive the job. The
// destructor cancels a job still running and joins it.
class EncodeJob {
 public:
  EncodeJob(aeEngineFactory& factory, EncodeJobDescription description);
  EncodeJob(const EncodeJob&) = delete;
  EncodeJob& operator=(const EncodeJob&) = delete;
  ~EncodeJob();

  // The first problem that keeps the job from running; nothing is left on
  // disk then. Called once.
  Status open();
  // Starts every stage of an opened job. A job cancelled before it started
  // starts nothing; its wait() returns Cancelled.
  void start();
  // Blocks until the job has ended, and returns how: Ok (the media file is
  // complete), Cancelled, or the first error. Every thread is joined when it
  // returns. Later calls return the same.
  Status wait();
  // The same with a limit: false while the job still runs.
  bool waitFor(std::int64_t milliseconds);
  // Ends the job as soon as possible; false when it had already ended.
  bool cancel();
  bool hasEnded() const;

  // The first profile's progress, 0..100.
  std::int32_t progressPercent() const;

  // The parts, for the progress display and for tests; null before open().
  // In plain Ogg mode the Ogg outputs own the encoders, and there is no
  // HFrame output.
  // The file source; null for a capture job.
  aeAVFileSource* source() const { return m_fileSource; }
  aeAVSource* anySource() const { return m_source.get(); }
  HFrameOutput* output() const { return m_output.get(); }
  const std::vector<std::unique_ptr<NorvaleAvEncoder>>& encoders() const { return m_encoders; }
  // The file a plain Ogg job writes for profile `index`.
  std::string oggOutputPath(std::size_t index) const;
  const EncodeJobDescription& description() const { return m_description; }

  // The rule the engine holds every clip window to: finite, not negative, and
  // a start before the end, unless the end is 0 (the end of the source).
  static Status checkClipWindow(double start, double end);

  // The niceness of the encoders of a profile that encodes `load` pixels a
  // second, in a job whose largest profile encodes `largestLoad`: 0 for the
  // largest, and about one level more for every 1.25 times less work, up to
  // kMaxProfileNiceness. A load that is not positive gets the most.
  static int profileNiceness(double load, double largestLoad);
  static constexpr int kMaxProfileNiceness = 10;

 private:
  Status build();
  Status buildSource();
  // A plain Ogg job: every profile's name is a file name of its own in the folder.
  Status checkOggNames() const;
  // The source watch's wait: a capture runs its time (or until the job ends
  // otherwise), then stops; every source is then waited for.
  Status watchSource();
  // One profile's encoder, made and set up; the source's settings with it.
  std::unique_ptr<NorvaleAvEncoder> makeEncoder(const EncodeJobProfile& profile);
  void releaseParts();
  void startStage(StageThread& stage, const char* name, StageThread::Body body);
  void prioritiseLargestProfile();
  void stageEnded(const Status& status);
  void failed(const Status& status);
  // Under m_lock: the job has nothing left to wait for (never started, every
  // stage ended, an error, or a cancel).
  bool shouldFinish() const;
  // Stops every stage and joins every thread; then the outcome is final.
  void finish();

  aeEngineFactory& m_factory;
  EncodeJobDescription m_description;
  std::unique_ptr<aeAVSource> m_source;
  aeAVFileSource* m_fileSource = nullptr;  // m_source, when it reads a file
  std::vector<std::unique_ptr<NorvaleAvEncoder>> m_encoders;
  std::unique_ptr<HFrameOutput> m_output;
  std::vector<std::unique_ptr<aeSimpleOggOutput>> m_oggOutputs;
  // Every profile's encoder, owned here or by its Ogg output; first first.
  std::vector<NorvaleAvEncoder*> m_profiles;
  bool m_opened = false;

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  int m_stagesRunning = 0;
  bool m_started = false;
  bool m_cancelled = false;
  bool m_ended = false;
  Status m_firstError;

  // Serialises finish(): the outcome is final once it returns.
  std::mutex m_finishLock;
  Status m_result;

  // Declared last: joined (by the destructor's finish) before the parts go.
  StageThread m_outputStage;
  std::vector<std::unique_ptr<StageThread>> m_oggStages;
  StageThread m_sourceStage;
};
