#pragma once

#include <wx/stream.h>

#include <string>

// An output stream that accepts `capacity` bytes, then fails the way a full disk
// does: the write that crosses the limit is short and the stream is in error.
class FailingOutputStream : public wxOutputStream {
 public:
  explicit FailingOutputStream(size_t capacity) : m_capacity(capacity) {}
  const std::string& Bytes() const { return m_bytes; }

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    const size_t room = m_capacity - m_bytes.size();
    const size_t taken = size < room ? size : room;
    m_bytes.append(static_cast<const char*>(buffer), taken);
    if (taken < size) m_lasterror = wxSTREAM_WRITE_ERROR;
    return taken;
  }

 private:
  size_t m_capacity;
  std::string m_bytes;
};
