/*
 * Holds one profile's encoded stream in an encrypted temporary file until the HFrame writer copies
 * it out. The writer polls waitClosedFor, reads dataStatus and dataSize, then calls either
 * copyData or stopStreams and discardData. copyData, discardData or at the latest the destructor
 * removes the file.
 */
#include "engine/container/HFrameAVContent.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>

#include "engine/container/HFrameWriterBase.h"
#include "engine/container/SeekIndexContent.h"
#include "engine/streams/CryptStreamFactory.h"
#include "engine/streams/aeFileOutputStream.h"
#include "frameWellCommon/SystemErrorText.h"

// m_temporaryFile is declared before m_cryptStream, so it exists when the crx stream receives its
// pointer, and it is destroyed after that stream.
HFrameAVContent::HFrameAVContent(AVContentEncoder* encoder, const std::string& temporaryDirectory)
    : HFrameAVContentBase(encoder),
      m_temporaryFile(std::make_unique<aeFileOutputStream>(temporaryDirectory, true)),
      m_cryptStream(
          CryptStreamFactory::createEncryptedStream(CryptStreamFactory::kCrx, contentKey(), m_temporaryFile.get())) {
  assert(m_cryptStream && "a 16-character key always makes a crx stream");
  encoder->addOutputStream(m_cryptStream.get());
}

HFrameAVContent::~HFrameAVContent() { m_temporaryFile->removeFile(); }

const std::string& HFrameAVContent::temporaryPath() const { return m_temporaryFile->path(); }

void HFrameAVContent::setFailureListener(std::function<void(const Status&)> listener) {
  m_temporaryFile->setFailureListener(std::move(listener));
}

void HFrameAVContent::startStreams() { encoder()->startStreams(); }

// Each wait may use the full `milliseconds`, so one call can last about twice that: 200 given can
// mean up to 400.
bool HFrameAVContent::waitClosedFor(std::int64_t milliseconds) {
  if (!m_temporaryFile->waitUntilClosedFor(milliseconds)) return false;
  return encoder()->waitForSourceCompletion(milliseconds);
}

void HFrameAVContent::addSeekIndex(HFrameWriterBase& writer) {
  auto seekIndex = std::make_unique<SeekIndexContent>();
  m_seekIndexContent = seekIndex.get();
  writer.addContent(std::move(seekIndex));
}

// Binds only when addSeekIndex ran first; the seek index content then refers to this content's id.
void HFrameAVContent::setId(int id) {
  HFrameContent::setId(id);
  if (m_seekIndexContent) m_seekIndexContent->bindIndex(&encoder()->seekIndex(), id);
}

std::int64_t HFrameAVContent::dataSize() const { return m_cryptStream->bytesWritten(); }

// KeepFirst keeps the encoder's error when there is one; the file's error shows only when the
// encoder is ok.
Status HFrameAVContent::dataStatus() const {
  Status status = encoder()->encoderStatus();
  status.KeepFirst(m_temporaryFile->status());
  return status;
}

Status HFrameAVContent::copyData(IOutputStream& out) {
  // The file may have no name: its bytes are read through the descriptor that wrote them.
  int fd = m_temporaryFile->rewoundDescriptor();
  if (fd < 0)
    return Status::Error("Unable to read the temporary file of \"" + encoder()->name() +
                         "\": " + SystemErrorText(errno));
  // Exactly the bytes the table announces: a file that holds more or fewer
  // would misplace every content behind this one.
  Status status = out.writeFromFile(fd, dataSize());
  // A byte still readable after exactly dataSize() bytes means the file holds more than the crx
  // stream counted.
  char extra;
  if (status.ok() && ::read(fd, &extra, 1) > 0)
    status = Status::Error("The temporary file of \"" + encoder()->name() + "\" is longer than the data written to it");
  // Removed whatever the outcome, so a failed copy leaves no temporary file either.
  m_temporaryFile->removeFile();
  return status;
}

void HFrameAVContent::stopStreams() { encoder()->stopStreams(); }

void HFrameAVContent::discardData() { m_temporaryFile->removeFile(); }
