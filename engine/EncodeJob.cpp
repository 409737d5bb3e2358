#include "engine/EncodeJob.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/SameFile.h"
#include "engine/aeEngineFactory.h"
#include "engine/container/HFrameOutput.h"
#include "engine/container/aeSimpleOggOutput.h"
#include "engine/encoders/AudioEncoderSettings.h"
#include "engine/encoders/NorvaleAvEncoder.h"
#include "engine/encoders/VideoEncoderSettings.h"
#include "engine/samples/VideoSampleDistributor.h"
#include "engine/sources/DirectShowFileSource.h"
#include "engine/sources/aeAVCaptureSource.h"
#include "engine/sources/aeAVFileSource.h"
#include "engine/streams/aeFileOutputStream.h"
#include "platform/decoding/SourceClock.h"

namespace {

double pixelsPerSecond(const EncodeJobProfile& p) { return static_cast<double>(p.width) * p.height * p.frameRate; }

}  // namespace

EncodeJob::EncodeJob(aeEngineFactory& factory, EncodeJobDescription description)
    : m_factory(factory), m_description(std::move(description)) {}

EncodeJob::~EncodeJob() {
  cancel();
  finish();
  releaseParts();
}

void EncodeJob::releaseParts() {
  // The outputs read the encoders, and the encoders the source.
  m_output.reset();
  while (!m_oggOutputs.empty()) m_oggOutputs.pop_back();
  while (!m_encoders.empty()) m_encoders.pop_back();
  m_profiles.clear();
  m_fileSource = nullptr;
  m_source.reset();
}

std::string EncodeJob::oggOutputPath(std::size_t index) const {
  return m_description.output + "/" + m_description.profiles.at(index).name + ".ogg";
}

Status EncodeJob::checkClipWindow(double start, double end) {
  if (DirectShowFileSource::validClipWindow(start, end)) return Status::Ok();
  if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || end < 0)
    return Status::Error("The clip window must be made of finite times that are not negative.");
  return Status::Error("The clip window must start before it ends.");
}

Status EncodeJob::open() {
  Status status = build();
  if (status.ok()) {
    std::lock_guard<std::mutex> guard(m_lock);
    // An encoder or a temporary file that already failed while it was made.
    status = m_firstError;
  }
  if (!status.ok()) {
    // Nothing of a job that cannot run stays behind: the output never
    // becomes a file, and the temporary files go with their contents.
    releaseParts();
    std::lock_guard<std::mutex> guard(m_lock);
    m_firstError = status;
    return status;
  }
  m_opened = true;
  return status;
}

Status EncodeJob::buildSource() {
  const EncodeJobDescription& d = m_description;
  if (d.capture) {
    if (!(d.capture->seconds > 0)) return Status::Error("A capture must last some time.");
    std::unique_ptr<aeAVCaptureSource> capture = m_factory.createCaptureSource();
    capture->setVideoDeviceIndex(d.capture->videoDevice);
    capture->setAudioDeviceIndex(d.capture->audioDevice);
    capture->build();
    m_source = std::move(capture);
    FW_RETURN_IF_ERROR(m_source->status());
    if (!m_source->hasVideo() && !m_source->hasAudio())
      return Status::Error("The capture devices could not be opened.");
    return Status::Ok();
  }
  auto file = m_factory.createFileSource(d.input);
  m_fileSource = file.get();
  m_source = std::move(file);
  // A file that cannot be opened is refused with the rest (status, below).
  (void)m_fileSource->open();
  // An audio-only job's picture comes from elsewhere, whatever the file's own.
  if (!d.blackVideoFile.empty()) m_fileSource->setBlackVideoFile(d.blackVideoFile);
  // The job's window, made once from what the user typed (checked in build),
  // so that a window that holds nothing of the file is refused before
  // anything is made.
  m_fileSource->setWindow(dsl::SourceClock::Window(d.clipStart, d.clipEnd));
  // A source that refused the file says which stream and why.
  FW_RETURN_IF_ERROR(m_source->status());
  if (!m_fileSource->hasVideoStream() && !m_fileSource->hasAudioStream())
    return Status::Error("The source file \"" + d.input + "\" cannot be read as media.");
  return Status::Ok();
}

Status EncodeJob::build() {
  const EncodeJobDescription& d = m_description;
  if (!d.capture) FW_RETURN_IF_ERROR(checkClipWindow(d.clipStart, d.clipEnd));
  if (d.profiles.empty()) return Status::Error("The job has no stream profile to encode.");
  if (namesSameFile(d.input, d.output))
    return Status::Error("The output file \"" + d.output + "\" is the input file: choose another output file.");

  // Outputs that could never be written are refused before the source is even
  // opened; the streams themselves refuse them again when they open.
  if (d.plainOgg) {
    FW_RETURN_IF_ERROR(checkOggNames());
    for (std::size_t i = 0; i < d.profiles.size(); ++i) {
      if (namesSameFile(d.input, oggOutputPath(i)))
        return Status::Error("The output file \"" + oggOutputPath(i) + "\" is the input file: choose another folder.");
      FW_RETURN_IF_ERROR(aeFileOutputStream::checkTarget(oggOutputPath(i)));
    }
  } else {
    FW_RETURN_IF_ERROR(aeFileOutputStream::checkTarget(d.output));
  }

  FW_RETURN_IF_ERROR(buildSource());

  if (d.plainOgg) {
    for (std::size_t i = 0; i < d.profiles.size(); ++i) {
      std::unique_ptr<NorvaleAvEncoder> encoder = makeEncoder(d.profiles[i]);
      m_profiles.push_back(encoder.get());
      m_oggOutputs.push_back(m_factory.createOggOutput(oggOutputPath(i), std::move(encoder)));
      if (!m_oggOutputs.back()->isOpen()) return m_oggOutputs.back()->result();
    }
    return Status::Ok();
  }

  m_output = m_factory.createHFrameFileOutput(d.output);
  FW_RETURN_IF_ERROR(m_output->openStatus());
  m_output->setContentFailureListener([this](const Status& status) { failed(status); });
  for (const auto& [key, value] : d.metadata) m_output->addMetadata(key, value);
  if (d.securityKey) m_output->setSecurityKey(d.securityKey->c_str());
  if (d.expireDate) m_output->setExpireDate(d.expireDate->c_str());

  for (const EncodeJobProfile& p : d.profiles) {
    std::unique_ptr<NorvaleAvEncoder> encoder = makeEncoder(p);
    m_profiles.push_back(encoder.get());
    m_output->addContent(encoder.get(), d.temporaryDirectory);
    m_encoders.push_back(std::move(encoder));
  }
  return m_output->openStatus();
}

Status EncodeJob::checkOggNames() const {
  const std::vector<EncodeJobProfile>& profiles = m_description.profiles;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const std::string& name = profiles[i].name;
    // The name becomes a file of the folder: nothing that leaves it or names it.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      return Status::Error("The stream profile name \"" + name +
                           "\" cannot name a plain Ogg file: it must not be empty, \".\" or \"..\", nor hold a \"/\".");
    for (std::size_t j = 0; j < i; ++j) {
      if (profiles[j].name == name)
        return Status::Error("Two stream profiles are named \"" + name +
                             "\": each would write the same plain Ogg file. Give every profile its own name.");
    }
  }
  return Status::Ok();
}

std::unique_ptr<NorvaleAvEncoder> EncodeJob::makeEncoder(const EncodeJobProfile& p) {
  const EncodeJobDescription& d = m_description;
  const bool audioOnly = !d.capture && !d.blackVideoFile.empty();
  std::unique_ptr<NorvaleAvEncoder> encoder = m_factory.createAvEncoder();
  encoder->createAudioEncoder(p.name);
  if (audioOnly && m_fileSource) m_fileSource->setBlackVideoFile(d.blackVideoFile);
  encoder->createVideoEncoder(p.name);
  encoder->setFailureListener([this](const Status& status) { failed(status); });

  VideoEncoderSettings& video = encoder->videoSettings();
  if (!audioOnly && m_source->hasVideo()) {
    VideoSampleDistributor* distributor = m_source->videoDistributor();
    if (d.cropTop != 0) distributor->setCropTop(d.cropTop);
    if (d.cropRight != 0) distributor->setCropRight(d.cropRight);
    if (d.cropBottom != 0) distributor->setCropBottom(d.cropBottom);
    if (d.cropLeft != 0) distributor->setCropLeft(d.cropLeft);
    distributor->setDeinterlace(d.deinterlace);
  }
  if (p.width != 0) video.setWidth(p.width);
  if (p.height != 0) video.setHeight(p.height);
  video.setBitrate(p.videoBitrate);
  video.setFrameRate(p.frameRate);
  if (!p.videoDescription.empty()) video.setDescription(p.videoDescription);

  AudioEncoderSettings& audio = encoder->audioSettings();
  if (p.gain) audio.setGain(*p.gain);
  audio.setMaxBitrate(p.audioBitrate);
  audio.setNominalBitrate(p.audioBitrate);
  audio.setMinBitrate(p.audioBitrate);
  audio.setSampleRate(p.sampleRate);
  audio.setChannels(p.channels);

  encoder->setName(p.name);
  encoder->setSource(m_source.get());
  encoder->applySourceDefaults();
  return encoder;
}

int EncodeJob::profileNiceness(double load, double largestLoad) {
  if (!(load > 0) || !(largestLoad > 0)) return kMaxProfileNiceness;
  if (load >= largestLoad) return 0;
  // Each nice level weighs about 1.25 times less with the kernel's scheduler.
  const double levels = std::log(largestLoad / load) / std::log(1.25);
  return static_cast<int>(std::min<long>(kMaxProfileNiceness, std::lround(levels)));
}

void EncodeJob::prioritiseLargestProfile() {
  // Every profile's encoders are fed the same frames and may run only a queue's
  // length ahead of one another, so the job goes at the pace of whichever falls
  // behind. When the processors are all busy, each profile's encoders get a
  // share in proportion to the pixels a second they encode: the largest keeps
  // its own pace, and one nearly as large is not pushed behind it.
  if (m_profiles.size() < 2) return;
  double most = 0;
  for (const EncodeJobProfile& p : m_description.profiles) most = std::max(most, pixelsPerSecond(p));
  for (std::size_t i = 0; i < m_profiles.size(); ++i)
    m_profiles[i]->setNiceness(profileNiceness(pixelsPerSecond(m_description.profiles[i]), most));
}

void EncodeJob::start() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_opened || m_started || m_cancelled || !m_firstError.ok()) return;
    m_started = true;
    m_stagesRunning = 1 + (m_output ? 1 : 0) + static_cast<int>(m_oggOutputs.size());
  }
  prioritiseLargestProfile();
  m_source->run();
  startStage(m_sourceStage, "Source Watch", [this] { return watchSource(); });
  if (m_output) {
    startStage(m_outputStage, "HFrame Output", [this] {
      m_output->run();
      return m_output->result();
    });
  }
  for (auto& output : m_oggOutputs) {
    aeSimpleOggOutput* ogg = output.get();
    m_oggStages.push_back(std::make_unique<StageThread>());
    startStage(*m_oggStages.back(), "Ogg Output", [ogg] {
      ogg->run();
      return ogg->result();
    });
  }
}

Status EncodeJob::watchSource() {
  if (m_description.capture) {
    const auto length = std::chrono::duration<double>(m_description.capture->seconds);
    {
      // Every other stage ended: the devices stopped delivering before the time.
      std::unique_lock<std::mutex> lock(m_lock);
      m_changed.wait_for(lock, length, [&] { return m_cancelled || !m_firstError.ok() || m_stagesRunning <= 1; });
    }
    m_source->stop();
  }
  m_source->waitForCompletion();
  return m_source->status();
}

void EncodeJob::startStage(StageThread& stage, const char* name, StageThread::Body body) {
  const Status started = stage.start(name, std::move(body), [this](const Status& status) { stageEnded(status); });
  // A stage without a thread has ended before it began.
  if (!started.ok()) stageEnded(started);
}

void EncodeJob::stageEnded(const Status& status) {
  std::lock_guard<std::mutex> guard(m_lock);
  --m_stagesRunning;
  // A stage stopped by the job reports Cancelled: the cause is elsewhere.
  if (status.failed()) m_firstError.KeepFirst(status);
  m_changed.notify_all();
}

void EncodeJob::failed(const Status& status) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (status.failed()) m_firstError.KeepFirst(status);
  m_changed.notify_all();
}

bool EncodeJob::shouldFinish() const { return !m_started || m_stagesRunning == 0 || !m_firstError.ok() || m_cancelled; }

Status EncodeJob::wait() {
  {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] { return shouldFinish(); });
  }
  finish();
  std::lock_guard<std::mutex> guard(m_lock);
  return m_result;
}

bool EncodeJob::waitFor(std::int64_t milliseconds) {
  {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return shouldFinish(); }))
      return false;
  }
  finish();
  return true;
}

bool EncodeJob::cancel() {
  std::lock_guard<std::mutex> guard(m_lock);
  // A job whose stages all ended by themselves has its outcome already: a
  // finished file is not reported as cancelled.
  if (m_ended || (m_started && m_stagesRunning == 0)) return false;
  m_cancelled = true;
  m_changed.notify_all();
  return true;
}

bool EncodeJob::hasEnded() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_ended;
}

void EncodeJob::finish() {
  std::lock_guard<std::mutex> finishing(m_finishLock);
  bool stopEarly;
  bool started;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_ended) return;
    started = m_started;
    stopEarly = m_cancelled || !m_firstError.ok();
  }
  if (started && stopEarly) {
    // The output first, so that it writes nothing more; the source's stop
    // ends every encoder's input; aborting the stream managers wakes the
    // output's wait for its contents.
    if (m_output) m_output->setCancelled(true);
    for (auto& ogg : m_oggOutputs) ogg->setCancelled(true);
    m_source->stop();
    for (NorvaleAvEncoder* encoder : m_profiles) encoder->stopStreams();
  }
  m_outputStage.join();
  for (auto& stage : m_oggStages) stage->join();
  m_sourceStage.join();

  std::lock_guard<std::mutex> guard(m_lock);
  m_ended = true;
  if (!m_firstError.ok()) {
    m_result = m_firstError;
  } else if (started && m_output && m_outputStage.started()) {
    m_result = m_output->result();
  } else if (started && !m_oggOutputs.empty()) {
    m_result = Status::Ok();
    for (auto& ogg : m_oggOutputs) m_result.KeepFirst(ogg->result());
  } else {
    m_result = Status::Cancelled();
  }
  m_changed.notify_all();
}

std::int32_t EncodeJob::progressPercent() const {
  return m_profiles.empty() ? 0 : m_profiles.front()->progressPercent();
}
