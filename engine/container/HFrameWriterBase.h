#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/container/HFrameContent.h"
#include "engine/container/aeMetadata.h"

// The file metadata (the aeMetadata base) and the ordered contents of one
// HFrame file. Owns the contents.
class HFrameWriterBase : public aeMetadata {
 public:
  // Appends a content; returns the new count.
  int addContent(std::unique_ptr<HFrameContent> content);
  // Takes the content out of the list and hands it back; nullptr when it is
  // not in the list.
  std::unique_ptr<HFrameContent> removeContent(const HFrameContent* content);
  int contentCount() const { return static_cast<int>(m_contents.size()); }
  // The header size H: the file metadata, the 64-byte prefix, the count, every
  // table entry with its metadata, and "eoh".
  std::int64_t headerSize() const;

 protected:
  std::vector<std::unique_ptr<HFrameContent>> m_contents;
};
