/*
 * Owns the ordered content list and sizes the header built from it.
 */
#include "engine/container/HFrameWriterBase.h"

int HFrameWriterBase::addContent(std::unique_ptr<HFrameContent> content) {
  m_contents.push_back(std::move(content));
  return contentCount();
}

std::unique_ptr<HFrameContent> HFrameWriterBase::removeContent(const HFrameContent* content) {
  for (auto it = m_contents.begin(); it != m_contents.end(); ++it) {
    if (it->get() != content) continue;
    std::unique_ptr<HFrameContent> removed = std::move(*it);
    m_contents.erase(it);
    return removed;
  }
  return nullptr;
}

// 68 covers the fixed fields and the 4-byte count, 16 each entry's two 64-bit offsets, 3 the
// "eoh": metadata 200 and contents of 100 and 50 give 200+68+116+66+3 = 453.
std::int64_t HFrameWriterBase::headerSize() const {
  std::int64_t size = serializedSize() + 68;
  for (const auto& content : m_contents) size += content->serializedSize() + 16;
  return size + 3;
}
