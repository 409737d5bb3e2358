/*
 * Exposes a profile's seek index as a content of its own, referring back to its AV content by the
 * id given to bindIndex. Until bound, it waits for nothing, has no data and fails to copy.
 */
#include "engine/container/SeekIndexContent.h"

#include <string>

#include "engine/ogg/aeAVSeekIndex.h"

void SeekIndexContent::bindIndex(aeAVSeekIndex* index, int referencedId) {
  m_index = index;
  m_referencedId = referencedId;
}

bool SeekIndexContent::waitClosedFor(std::int64_t milliseconds) {
  return m_index == nullptr || m_index->waitClosedFor(milliseconds);
}

void SeekIndexContent::fillMetadata() {
  add("content-id", std::to_string(id()));
  add("content-type", "norvale-av-seek-index");
  // Ties this index to its AV content by that content's id.
  add("content-ref-id", std::to_string(m_referencedId));
  add("content-name", "Seek Index");
}

std::int64_t SeekIndexContent::dataSize() const { return m_index ? m_index->serializedSize() : 0; }

Status SeekIndexContent::copyData(IOutputStream& out) {
  if (m_index == nullptr) return Status::Error("A seek index content has no index");
  return m_index->write(out, 0);
}
