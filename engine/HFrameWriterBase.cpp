/*
 * Collects owned contents and computes the header's byte size from its own and each content's
 * serialized size plus fixed overheads.
 */
#include "engine/HFrameWriterBase.h"

int HFrameWriterBase::addContent(std::unique_ptr<HFrameContent> content) {
  m_contents.push_back(std::move(content));
  return contentCount();
}

std::int64_t HFrameWriterBase::headerSize() const {
  std::int64_t size = serializedSize() + 68;
  for (const auto& content : m_contents) size += content->serializedSize() + 16;
  return size + 3;
}
