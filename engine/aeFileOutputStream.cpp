/*
 * Writes a stream to a POSIX file, either a named file created or truncated on opening, or a
 * uniquely named temporary file in a given folder. Every failure goes through fail(), so any later
 * write returns the first error it stored. writeFromFile copies in the kernel when it can and
 * falls back to the base class otherwise; padTo appends zero blocks. close reports the stored
 * status, and removeFile closes and unlinks the file.
 */
#include "engine/aeFileOutputStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr std::int64_t kPadBlock = 1024;
constexpr std::int64_t kMinimumPadding = 524288;

}  // namespace

aeFileOutputStream::aeFileOutputStream(std::string path) : m_path(std::move(path)) {
  m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // Failure does not throw; the error is stored and later writes return it.
  if (m_fd < 0) (void)ioError("create", errno);
}

aeFileOutputStream::aeFileOutputStream(const std::string& prefix, bool temporary) {
  // When not temporary, the descriptor stays -1 and the path empty, so writes fail as "closed" and
  // removeFile unlinks nothing.
  if (!temporary) return;
  std::string pattern = prefix;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "fwtmp-XXXXXX";
  // mkostemp replaces the X characters in place, so m_path holds the real name.
  m_fd = mkostemp(pattern.data(), O_CLOEXEC);
  m_path = pattern;
  if (m_fd < 0) (void)ioError("create a temporary file in", errno);
}

aeFileOutputStream::~aeFileOutputStream() {
  if (m_fd >= 0) ::close(m_fd);
}

Status aeFileOutputStream::ioError(const char* what, int error) {
  return fail(Status::Error(std::string("Unable to ") + what + " \"" + m_path + "\": " + std::strerror(error)));
}

Status aeFileOutputStream::writeAll(const void* data, std::size_t length) {
  Status current = status();
  if (!current.ok()) return current;
  if (m_fd < 0) return fail(Status::Error("Unable to write \"" + m_path + "\": the file is closed"));
  const char* bytes = static_cast<const char*>(data);
  // write may accept fewer bytes than asked, so the loop resumes after the accepted part; EINTR is
  // retried.
  while (length > 0) {
    ssize_t written = ::write(m_fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return ioError("write", errno);
    }
    addBytes(written);
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return Status::Ok();
}

Status aeFileOutputStream::write(const void* data, std::size_t length) { return writeAll(data, length); }

Status aeFileOutputStream::writeFromFile(int fd, std::int64_t length) {
  Status current = status();
  if (!current.ok()) return current;
  while (length > 0 && m_fd >= 0) {
    // Null offsets make the copy use and advance both descriptors' own file positions.
    ssize_t copied = ::copy_file_range(fd, nullptr, m_fd, nullptr, static_cast<std::size_t>(length), 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0) {
      // Not supported between these files: copy through memory instead.
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) break;
      return ioError("write", errno);
    }
    // A zero return means the source ran out before the requested length.
    if (copied == 0) return fail(Status::Error("A temporary file is shorter than the data written to it"));
    addBytes(copied);
    length -= copied;
  }
  // After a break, the base class copies whatever length is left.
  return length > 0 ? IOutputStream::writeFromFile(fd, length) : Status::Ok();
}

Status aeFileOutputStream::padTo(std::int64_t size) {
  // The result always reaches the target plus kMinimumPadding, in whole blocks: target 1000 with
  // 400 written gives 524888, then 513 blocks, so 525312 bytes.
  std::int64_t remaining = size - bytesWritten() + kMinimumPadding;
  if (remaining <= 0) return Status::Ok();
  std::int64_t blocks = (remaining + kPadBlock - 1) / kPadBlock;
  static const char kZeros[64 * 1024] = {};
  std::int64_t bytes = blocks * kPadBlock;
  while (bytes > 0) {
    std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(bytes, sizeof kZeros));
    FW_RETURN_IF_ERROR(writeAll(kZeros, chunk));
    bytes -= static_cast<std::int64_t>(chunk);
  }
  return Status::Ok();
}

Status aeFileOutputStream::close() {
  if (m_fd >= 0) {
    int fd = std::exchange(m_fd, -1);
    // The descriptor counts as closed even when close fails; an EINTR failure is not reported.
    if (::close(fd) != 0 && errno != EINTR) (void)ioError("close", errno);
  }
  // A waiter on the close may destroy this stream as soon as it is signalled:
  // nothing touches the object after setClosed().
  Status result = status();
  if (!isClosed()) setClosed();
  return result;
}

void aeFileOutputStream::removeFile() {
  if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
  if (!m_path.empty()) ::unlink(m_path.c_str());
}
