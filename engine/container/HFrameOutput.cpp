/*
 * Ties one output stream to an aeHFrameWriter and runs the write as one job. The stream is created
 * first and handed to the writer, which owns the contents. run() writes the header, then the
 * contents, checks for a cancel between steps, and ends in commitRun. Until the run ends, result()
 * follows the stream's status live.
 */
#include "engine/container/HFrameOutput.h"

#include <exception>

#include "engine/container/HFrameAVContent.h"
#include "engine/container/aeHFrameWriter.h"
#include "engine/streams/aeFileOutputStream.h"

HFrameOutput::HFrameOutput(aeEngineContext* context, const std::string& path)
    : HFrameOutput(context, std::make_unique<aeFileOutputStream>(path, aeFileOutputStream::Publish::kOnCommit)) {}

// m_stream is declared before m_writer, so the stream exists when the writer receives its pointer.
HFrameOutput::HFrameOutput(aeEngineContext* /*context*/, std::unique_ptr<IOutputStream> stream)
    : AbstractOutput(Status::Ok()),
      m_stream(std::move(stream)),
      m_writer(std::make_unique<aeHFrameWriter>(m_stream.get())) {}

HFrameOutput::~HFrameOutput() {
  cancelAndJoin();
  // The writer's contents remove their temporary files; the stream goes last
  // because the writer refers to it.
  m_writer.reset();
  m_stream.reset();
}

bool HFrameOutput::isOpen() const { return m_stream->status().ok(); }

int HFrameOutput::addMetadata(const std::string& key, const std::string& value) { return m_writer->add(key, value); }

void HFrameOutput::setSecurityKey(const char* key) { m_writer->setSecurityKey(key); }

void HFrameOutput::setExpireDate(const char* date) { m_writer->setExpireDate(date); }

int HFrameOutput::addContent(AVContentEncoder* encoder, const std::string& temporaryDirectory) {
  auto content = std::make_unique<HFrameAVContent>(encoder, temporaryDirectory);
  // A listener set later does not reach contents already added.
  if (m_contentFailureListener) content->setFailureListener(m_contentFailureListener);
  m_avContents.push_back(content.get());
  return m_writer->addContent(std::move(content));
}

void HFrameOutput::setContentFailureListener(std::function<void(const Status&)> listener) {
  m_contentFailureListener = std::move(listener);
}

Status HFrameOutput::openStatus() const {
  Status status = m_stream->status();
  // The stream's error wins; otherwise the first content whose temporary data failed, in adding
  // order.
  for (const HFrameAVContent* content : m_avContents) status.KeepFirst(content->dataStatus());
  return status;
}

void HFrameOutput::setCancelled(bool cancelled) { m_writer->setCancelled(cancelled); }

void HFrameOutput::start() {
  // Without a thread the contents are stopped and their files removed; the close result is dropped
  // because the start failure is the outcome kept.
  startOwnThread("HFrame Output", [this] {
    m_writer->abandonContents();
    (void)m_stream->close();
  });
}

void HFrameOutput::run() {
  Status status;
  // Any exception from the writer becomes an error status, so commitRun still runs and the event
  // is set.
  try {
    status = m_stream->status();
    if (status.ok()) status = m_writer->writeHeader();
    // A cancel that arrives after the header skips the copy: the file is
    // deleted anyway.
    if (status.ok() && m_writer->isCancelled()) status = Status::Cancelled();
    if (status.ok()) status = m_writer->writeContents();
    // A cancel during the copy turns even a finished write into Cancelled, so nothing is
    // committed.
    if (status.ok() && m_writer->isCancelled()) status = Status::Cancelled();
  } catch (const std::exception& e) {
    status = Status::Error(std::string("Writing the media file failed: ") + e.what());
  }
  commitRun(status, *m_stream, [this] { m_writer->abandonContents(); });
}

Status HFrameOutput::result() const {
  Status kept = keptResult();
  // While the run has not ended and nothing failed before it, the stream's live status is
  // reported, so an output file that never opened shows at once.
  if (kept.ok() && !m_finished.isSet()) return m_stream->status();
  return kept;
}
