#include "engine/container/aeSimpleOggOutput.h"

#include <exception>
#include <utility>

#include "engine/encoders/AVContentEncoder.h"
#include "engine/streams/IOutputStream.h"
#include "engine/streams/aeFileOutputStream.h"

aeSimpleOggOutput::aeSimpleOggOutput(aeEngineContext* /*context*/, std::unique_ptr<IOutputStream> stream,
                                     std::unique_ptr<AVContentEncoder> encoder)
    : AbstractOutput(Status::Error("The Ogg output has not run.")),
      m_stream(std::move(stream)),
      m_encoder(std::move(encoder)) {
  m_encoder->addOutputStream(m_stream.get());
}

aeSimpleOggOutput::aeSimpleOggOutput(aeEngineContext* context, const std::string& fileName,
                                     std::unique_ptr<AVContentEncoder> encoder)
    : aeSimpleOggOutput(context, std::make_unique<aeFileOutputStream>(fileName, aeFileOutputStream::Publish::kOnCommit),
                        std::move(encoder)) {}

aeSimpleOggOutput::~aeSimpleOggOutput() {
  cancelAndJoin();
  // The encoder's stream manager writes into the stream, so it ends first.
  // A file stream that was never committed leaves no file behind.
  m_encoder.reset();
  m_stream.reset();
}

bool aeSimpleOggOutput::isOpen() const { return m_stream->status().ok(); }

void aeSimpleOggOutput::start() {
  // Nothing was started before the thread: no thread leaves nothing to let go of.
  startOwnThread("Ogg Output", [] {});
}

Status aeSimpleOggOutput::waitForStream() {
  while (!m_stream->waitUntilClosedFor(kWaitSliceMs))
    if (m_cancelled.load()) return Status::Cancelled();
  return Status::Ok();
}

void aeSimpleOggOutput::run() {
  Status status;
  try {
    status = m_stream->status();
    if (status.ok() && m_cancelled.load()) status = Status::Cancelled();
    if (status.ok()) {
      m_encoder->startStreams();
      status = waitForStream();
      // The manager closes the stream after the last page, whether the streams
      // ended or were cut short: the encoders say which.
      if (status.ok()) status = m_encoder->encoderStatus();
      if (status.ok()) status = m_stream->status();
      if (status.ok() && m_cancelled.load()) status = Status::Cancelled();
    }
  } catch (const std::exception& e) {
    status = Status::Error(std::string("Writing the Ogg file failed: ") + e.what());
  }
  commitRun(status, *m_stream, [this] { m_encoder->stopStreams(); });
}

Status aeSimpleOggOutput::result() const {
  // Before the end, a file that did not open is already the reason the job
  // cannot run.
  if (!m_finished.isSet() && !m_stream->status().ok()) return m_stream->status();
  return keptResult();
}
