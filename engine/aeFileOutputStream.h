#pragma once

#include <string>

#include "engine/AbstractOutputStream.h"

// A file written through unbuffered system calls, so every write has reached
// the system when it returns. Created (truncated) at construction; a file that
// cannot be created leaves the stream failed, which status() reports, and every
// write then fails without touching anything.
//
// The temporary form creates a new file with a unique name inside the directory
// `prefix`, exclusively, so two jobs or two running copies of the program never
// share one. The owner removes it (removeFile) once its bytes are copied.
class aeFileOutputStream : public AbstractOutputStream {
 public:
  explicit aeFileOutputStream(std::string path);
  aeFileOutputStream(const std::string& prefix, bool temporary);
  ~aeFileOutputStream() override;

  const std::string& path() const { return m_path; }
  bool isOpen() const { return m_fd >= 0; }

  Status write(const void* data, std::size_t length) override;
  // Copies inside the system where it can, so the bytes never pass through
  // this process.
  Status writeFromFile(int fd, std::int64_t length) override;
  // Appends zero blocks of 1024 bytes so the file holds at least `size` bytes
  // plus 512 KiB: ceil((size - written + 524288) / 1024) blocks, when positive.
  Status padTo(std::int64_t size) override;
  Status close() override;

  // Closes the file if still open, then removes it from the disk.
  void removeFile();

 private:
  Status writeAll(const void* data, std::size_t length);
  Status ioError(const char* what, int error);

  std::string m_path;
  int m_fd = -1;
};
