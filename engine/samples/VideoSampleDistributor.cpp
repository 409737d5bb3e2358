#include "engine/samples/VideoSampleDistributor.h"

#include <algorithm>

#include "engine/samples/VideoSample.h"
#include "engine/samples/VideoSampleConsumer.h"

VideoSampleDistributor::VideoSampleDistributor(aeEngineContext* context) : m_context(context) {}

VideoSampleDistributor::~VideoSampleDistributor() = default;

void VideoSampleDistributor::addConsumer(VideoSampleConsumer* consumer) {
  if (consumer) m_consumers.push_back(consumer);
}

void VideoSampleDistributor::removeConsumer(VideoSampleConsumer* consumer) {
  if (!consumer) return;
  m_consumers.erase(std::remove(m_consumers.begin(), m_consumers.end(), consumer), m_consumers.end());
}

void VideoSampleDistributor::setDeinterlace(bool deinterlace) { m_deinterlace.store(deinterlace); }
bool VideoSampleDistributor::deinterlace() const { return m_deinterlace.load(); }
void VideoSampleDistributor::setCropLeft(int32_t pixels) { m_cropLeft.store(pixels); }
int32_t VideoSampleDistributor::cropLeft() const { return m_cropLeft.load(); }
void VideoSampleDistributor::setCropRight(int32_t pixels) { m_cropRight.store(pixels); }
int32_t VideoSampleDistributor::cropRight() const { return m_cropRight.load(); }
void VideoSampleDistributor::setCropTop(int32_t pixels) { m_cropTop.store(pixels); }
int32_t VideoSampleDistributor::cropTop() const { return m_cropTop.load(); }
void VideoSampleDistributor::setCropBottom(int32_t pixels) { m_cropBottom.store(pixels); }
int32_t VideoSampleDistributor::cropBottom() const { return m_cropBottom.load(); }
void VideoSampleDistributor::setFrameRate(double framesPerSecond) { m_frameRate.store(framesPerSecond); }
double VideoSampleDistributor::frameRate() const { return m_frameRate.load(); }
void VideoSampleDistributor::setClipStart(double seconds) { m_clipStart.store(seconds); }
void VideoSampleDistributor::setClipEnd(double seconds) { m_clipEnd.store(seconds); }
double VideoSampleDistributor::clipStart() const { return m_clipStart.load(); }
double VideoSampleDistributor::clipEnd() const { return m_clipEnd.load(); }
int64_t VideoSampleDistributor::lastSampleTime() const { return m_lastSampleTime.load(); }

void VideoSampleDistributor::broadcastFormat(int32_t width, int32_t height, double frameRate, int32_t cropTop,
                                             int32_t cropBottom, int32_t cropLeft, int32_t cropRight) {
  for (VideoSampleConsumer* consumer : m_consumers)
    consumer->setInputFormat(width, height, frameRate, cropTop, cropBottom, cropLeft, cropRight);
}

void VideoSampleDistributor::broadcastStart() {
  for (VideoSampleConsumer* consumer : m_consumers) consumer->begin();
}

void VideoSampleDistributor::deliver(VideoSample* sample) {
  if (!sample) return;
  for (size_t i = 0; i < m_consumers.size(); ++i) sample->addRef();
  for (VideoSampleConsumer* consumer : m_consumers) consumer->consume(sample);
}

void VideoSampleDistributor::broadcastEnd() {
  for (VideoSampleConsumer* consumer : m_consumers) consumer->end();
}
