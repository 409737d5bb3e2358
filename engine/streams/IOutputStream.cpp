/*
 * Gives streams a default file copy that reads in blocks of at most 1 MiB and passes each through
 * write, plus a commit that only reports the status.
 */
#include "engine/streams/IOutputStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "frameWellCommon/SystemErrorText.h"

Status IOutputStream::writeFromFile(int fd, std::int64_t length) {
  constexpr std::size_t kBlock = 1 << 20;
  // The buffer is sized once, to the smaller of length and 1 MiB, so 300,000 bytes use one
  // 300,000-byte buffer.
  std::vector<char> block(static_cast<std::size_t>(std::min<std::int64_t>(length, kBlock)));
  while (length > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(length, kBlock));
    ssize_t got = ::read(fd, block.data(), want);
    // A read interrupted by a signal is simply retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Status::Error(std::string("Unable to read a temporary file: ") + SystemErrorText(errno));
    // End of file before length bytes were copied: the bytes already written stay written.
    if (got == 0) return Status::Error("A temporary file is shorter than the data written to it");
    FW_RETURN_IF_ERROR(write(block.data(), static_cast<std::size_t>(got)));
    length -= got;
  }
  return Status::Ok();
}

Status IOutputStream::commit() { return status(); }
