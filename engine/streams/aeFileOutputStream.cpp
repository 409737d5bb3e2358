#include "engine/streams/aeFileOutputStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "engine/streams/TemporaryFiles.h"
#include "frameWellCommon/SystemErrorText.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kPadBlock = 1024;
constexpr std::int64_t kMinimumPadding = 524288;
// Room for "." + name + "." + marker + six characters within NAME_MAX.
constexpr std::size_t kLongestNamePart = 200;
constexpr int kLinkAttempts = 100;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// The prefix of the temporary names beside `target`.
std::string PrefixBeside(const std::string& target) {
  return "." + fs::path(target).filename().string().substr(0, kLongestNamePart) + ".";
}

// A symbolic link is replaced through: its target takes the new bytes.
std::string FollowLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string DescriptorLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Makes the new name itself durable, not only the bytes.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

aeFileOutputStream::aeFileOutputStream(std::string path, Publish publish)
    : m_path(std::move(path)), m_shown(Quoted(m_path)) {
  if (publish == Publish::kInPlace) {
    openInPlace();
    return;
  }
  m_target = FollowLink(m_path);
  if (const Status target = checkTarget(m_path); !target.ok()) {
    (void)fail(target);
    return;
  }
  openBeside();
}

Status aeFileOutputStream::checkTarget(const std::string& path) {
  struct stat st {};
  // Through every link, to what the finished file would replace.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return Status::Ok();
  return Status::Error("Unable to create " + Quoted(path) + ": " + NotRegularFileText("it"));
}

aeFileOutputStream::aeFileOutputStream(const std::string& prefix, bool temporary) {
  if (!temporary) return;
  const std::string folder = prefix.empty() ? "." : prefix;
  m_shown = "a temporary file in " + Quoted(folder);
  const bool unnamed = TemporaryFiles::unnamedFilesAllowed();
  if (unnamed) {
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
      m_storage = Storage::kUnnamed;
      return;
    }
    if (!TemporaryFiles::unnamedRefused(errno)) {
      (void)ioError("create", errno);
      return;
    }
  }
  m_fd = TemporaryFiles::createNamed(folder, "", 0600, &m_tempName);
  if (m_fd < 0) {
    (void)ioError("create", errno);
    return;
  }
  // The descriptor keeps the bytes; without a name nothing outlives the process.
  if (unnamed && ::unlink(m_tempName.c_str()) == 0) {
    m_tempName.clear();
    m_storage = Storage::kUnlinked;
    return;
  }
  m_storage = Storage::kNamed;
  m_path = m_tempName;
  m_shown = Quoted(m_path);
  TemporaryFiles::record(m_tempName);
}

aeFileOutputStream::~aeFileOutputStream() { removeFile(); }

void aeFileOutputStream::openInPlace() {
  m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (m_fd < 0) {
    (void)ioError("create", errno);
    return;
  }
  m_storage = Storage::kInPlace;
}

void aeFileOutputStream::openBeside() {
  const std::string folder = FolderOf(m_target);
  if (TemporaryFiles::unnamedFilesAllowed()) {
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
      // The name is given later through /proc; without /proc it never could be.
      if (::access(DescriptorLink(m_fd).c_str(), F_OK) == 0) {
        // Held for the moment between its temporary name and its final one.
        (void)::flock(m_fd, LOCK_EX | LOCK_NB);
        m_storage = Storage::kUnnamed;
        return;
      }
      ::close(std::exchange(m_fd, -1));
    } else if (!TemporaryFiles::unnamedRefused(errno)) {
      (void)ioError("create", errno);
      return;
    }
  }
  m_fd = TemporaryFiles::createNamed(folder, PrefixBeside(m_target), 0666, &m_tempName);
  if (m_fd < 0) {
    (void)ioError("create", errno);
    return;
  }
  m_storage = Storage::kNamed;
  TemporaryFiles::record(m_tempName);
}

Status aeFileOutputStream::ioError(const char* what, int error) {
  return fail(Status::Error(std::string("Unable to ") + what + " " + m_shown + ": " + SystemErrorText(error)));
}

Status aeFileOutputStream::writeAll(const void* data, std::size_t length) {
  Status current = status();
  if (!current.ok()) return current;
  if (m_fd < 0 || isClosed()) return fail(Status::Error("Unable to write " + m_shown + ": the file is closed"));
  const char* bytes = static_cast<const char*>(data);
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
  while (length > 0 && m_fd >= 0 && !isClosed()) {
    ssize_t copied = ::copy_file_range(fd, nullptr, m_fd, nullptr, static_cast<std::size_t>(length), 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0) {
      // Not supported between these files: copy through memory instead.
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) break;
      return ioError("write", errno);
    }
    if (copied == 0) return fail(Status::Error("A temporary file is shorter than the data written to it"));
    addBytes(copied);
    length -= copied;
  }
  return length > 0 ? IOutputStream::writeFromFile(fd, length) : Status::Ok();
}

Status aeFileOutputStream::padTo(std::int64_t size) {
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
  // Only a file written in place may let its descriptor go here: the others
  // live through it until they are committed or removed.
  if (m_storage == Storage::kInPlace && m_fd >= 0) {
    int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR) (void)ioError("close", errno);
  }
  // A waiter on the close may destroy this stream as soon as it is signalled:
  // nothing touches the object after setClosed().
  Status result = status();
  if (!isClosed()) setClosed();
  return result;
}

Status aeFileOutputStream::commit() {
  if (m_committed) return status();
  if (m_storage == Storage::kInPlace || m_storage == Storage::kNone || m_target.empty()) return close();
  Status result = status();
  if (result.ok()) result = publish();
  if (result.ok()) {
    m_committed = true;
    ::close(std::exchange(m_fd, -1));
  }
  if (!isClosed()) setClosed();
  return result;
}

Status aeFileOutputStream::publish() {
  const std::string folder = FolderOf(m_target);
  struct stat previous {};
  const bool replacing = ::stat(m_target.c_str(), &previous) == 0 && S_ISREG(previous.st_mode);
  // The new file takes the permissions of the one it replaces, as an overwrite in place would keep them.
  if (replacing) (void)::fchmod(m_fd, previous.st_mode & 07777);
  if (::fsync(m_fd) != 0) return ioError("write", errno);

  if (m_storage == Storage::kUnnamed) {
    const std::string link = DescriptorLink(m_fd);
    if (!replacing) {
      if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        SyncFolder(folder);
        return Status::Ok();
      }
      if (errno != EEXIST) return ioError("save", errno);
    }
    // A name cannot be given over an existing one: a temporary name first, then
    // a rename, which replaces in one step.
    for (int attempt = 0;; ++attempt) {
      std::string name = TemporaryFiles::freshName(folder, PrefixBeside(m_target));
      TemporaryFiles::record(name);
      if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        m_tempName = std::move(name);
        m_storage = Storage::kNamed;
        break;
      }
      if (errno != EEXIST || attempt + 1 == kLinkAttempts) return ioError("save", errno);
    }
  }
  if (::rename(m_tempName.c_str(), m_target.c_str()) != 0) return ioError("save", errno);
  m_tempName.clear();
  SyncFolder(folder);
  return Status::Ok();
}

int aeFileOutputStream::rewoundDescriptor() {
  if (m_fd < 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) return -1;
  return m_fd;
}

void aeFileOutputStream::removeFile() {
  // The name goes while the lock is still held, so no clean-up races for it.
  if (!m_tempName.empty()) ::unlink(std::exchange(m_tempName, {}).c_str());
  if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
}
