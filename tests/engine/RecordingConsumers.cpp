/*
 * Consumers that record what they are handed. push queues a sample under m_lock, and the thread
 * made by startThread takes the samples in order. For each one it waits m_work, adds it to the
 * shared ConsumerRecord, lets the subclass's note add its own figures, then releases it. finish
 * marks the end and joins that thread, which first drains whatever is queued. The audio and video
 * variants also record their input format.
 */
#include "tests/engine/RecordingConsumers.h"

RecordingConsumerCore::~RecordingConsumerCore() {
  // A std::thread that is still joinable when destroyed ends the process, so it is joined here as
  // well.
  if (m_thread.joinable()) m_thread.join();
}

void RecordingConsumerCore::startThread() {
  std::lock_guard<std::mutex> guard(m_lock);
  // Every begin is counted, even a repeated one that starts no second thread.
  ++m_record.begins;
  if (m_begun) return;
  m_begun = true;
  // Cleared so that a consumer begun again after a finish waits for new samples instead of ending
  // at once.
  m_ending = false;
  m_thread = std::thread([this] { body(); });
}

void RecordingConsumerCore::push(RefCountedSample* sample) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_queue.push_back(sample);
  m_changed.notify_all();
}

void RecordingConsumerCore::finish() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_begun) {
      // Nothing to wait for; a sample that came anyway is let go here.
      for (RefCountedSample* sample : m_queue) sample->release();
      m_queue.clear();
      return;
    }
    // The thread leaves only once m_ending is set and the queue is empty, so every sample pushed
    // before finish is still noted and released.
    m_ending = true;
    m_changed.notify_all();
  }
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> guard(m_lock);
  // Reset only after the join, so the next startThread makes a fresh thread.
  m_begun = false;
}

ConsumerRecord RecordingConsumerCore::record() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_record;
}

void RecordingConsumerCore::body() {
  for (;;) {
    RefCountedSample* sample = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_changed.wait(lock, [&] { return m_ending || !m_queue.empty(); });
      // An empty queue here can only mean m_ending was set, so `ends` goes up once per thread.
      if (m_queue.empty()) {
        ++m_record.ends;
        return;
      }
      sample = m_queue.front();
      m_queue.pop_front();
    }
    // Slept outside the lock, so push and record are not held up by the work.
    if (m_work.count() > 0) std::this_thread::sleep_for(m_work);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (sample->isLast()) {
        ++m_record.flagged;
      } else {
        if (m_record.samples == 0) m_record.firstStart = sample->startTime();
        // lastStart begins at -1, so the first sample is never counted as out of order.
        if (sample->startTime() < m_record.lastStart) ++m_record.outOfOrder;
        m_record.lastStart = sample->startTime();
        m_record.lastStop = sample->stopTime();
        ++m_record.samples;
      }
      // note runs after `samples` has been counted, so a video note that sees samples == 1 is
      // looking at the first ordinary sample.
      note(sample, m_record);
    }
    sample->release();
  }
}

void RecordingAudioConsumer::setInputFormat(int32_t channels, int32_t sampleRate) {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_record.formats;
  m_record.channels = channels;
  m_record.sampleRate = sampleRate;
}

void RecordingAudioConsumer::note(RefCountedSample* sample, ConsumerRecord& record) {
  auto* audio = static_cast<AudioSample*>(sample);
  if (audio->isLast())
    record.flaggedLength = audio->length();
  else
    record.bytes += audio->length();
}

void RecordingVideoConsumer::setInputFormat(int32_t width, int32_t height, double frameRate, int32_t, int32_t, int32_t,
                                            int32_t) {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_record.formats;
  m_record.width = width;
  m_record.height = height;
  m_record.frameRate = frameRate;
}

void RecordingVideoConsumer::note(RefCountedSample* sample, ConsumerRecord& record) {
  auto* video = static_cast<VideoSample*>(sample);
  // Only that first ordinary sample's first luma byte is kept, and only when its first plane is
  // present.
  if (!video->isLast() && record.samples == 1 && video->planes()[0]) record.firstLuma = video->planes()[0][0];
  if (!video->isLast()) record.bytes += video->planeSizes()[0] + video->planeSizes()[1] + video->planeSizes()[2];
}
