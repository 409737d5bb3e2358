/*
 * Stores the per-job video settings in atomics so the renderer's streaming thread can read values
 * set on another thread, and pushes the stream format to every consumer. broadcastFormat does not
 * read the stored crops or rate: it forwards exactly the arguments it is given.
 */
#include "engine/samples/VideoSampleDistributor.h"

VideoSampleDistributor::VideoSampleDistributor(aeEngineContext* context) : SampleDistributor(context) {}

VideoSampleDistributor::~VideoSampleDistributor() = default;

// Each accessor is one atomic load or store, and the six settings are separate atomics, so a
// reader may see some already updated and others not.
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

void VideoSampleDistributor::broadcastFormat(int32_t width, int32_t height, double frameRate, int32_t cropTop,
                                             int32_t cropBottom, int32_t cropLeft, int32_t cropRight) {
  // Every consumer in the base's list at call time receives the same values.
  for (VideoSampleConsumer* consumer : consumers())
    consumer->setInputFormat(width, height, frameRate, cropTop, cropBottom, cropLeft, cropRight);
}
