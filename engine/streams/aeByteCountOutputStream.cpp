/*
 * Adds each write's length to the count and keeps no bytes; padding adds nothing, and close only
 * marks the stream closed.
 */
#include "engine/streams/aeByteCountOutputStream.h"

Status aeByteCountOutputStream::write(const void* /*data*/, std::size_t length) {
  addBytes(static_cast<std::int64_t>(length));
  return Status::Ok();
}

Status aeByteCountOutputStream::padTo(std::int64_t /*size*/) { return Status::Ok(); }

Status aeByteCountOutputStream::close() {
  setClosed();
  return Status::Ok();
}
