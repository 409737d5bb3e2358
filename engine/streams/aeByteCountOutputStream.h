#pragma once

#include "engine/streams/AbstractOutputStream.h"

// Counts what is written and stores nothing. The stream manager's first output:
// its count is the position, in the profile's stream, of the next page.
class aeByteCountOutputStream : public AbstractOutputStream {
 public:
  Status write(const void* data, std::size_t length) override;
  Status padTo(std::int64_t size) override;
  Status close() override;
};
