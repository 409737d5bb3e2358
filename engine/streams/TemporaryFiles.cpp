/*
 * Creates temporary files whose names end in a marker and random letters, takes an flock on each,
 * and can append each path to a journal file. After a crash, cleanCrashLeftovers scans a folder
 * and the journal, and removes only regular files carrying such names that no process still locks.
 * The journal path sits behind a mutex and the unnamed-files flag is atomic, so any thread may set
 * or read them.
 */
#include "engine/streams/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/runtime/aeRandom.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCreateAttempts = 100;
// 62 characters; sizeof minus one leaves out the terminating null.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::mutex g_journalLock;
std::string g_journalPath;
std::atomic<bool> g_unnamedAllowed{true};

// ASCII ranges only, the same set as kAlphabet.
bool IsAlphanumeric(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Keeps the descriptor closed on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// kGone means the name no longer leads to a file, or is not ours, and the journal drops it; kHeld
// and kKept keep the journal line.
enum class Leftover { kRemoved, kHeld, kGone, kKept };

// Removes `name` below `dirfd` when it is a regular file that no process holds.
// The lock is tested on the file itself and the name is removed only while it
// still leads to that file.
Leftover RemoveUnlessHeld(int dirfd, const std::string& name) {
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK stops a FIFO's open from blocking.
  Descriptor file(::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return errno == ENOENT ? Leftover::kGone : Leftover::kKept;
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return Leftover::kKept;
  // EWOULDBLOCK means another process holds the lock that createNamed takes on each file it makes.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    // A file whose lock cannot be tested may be in use: leave it.
    return errno == EWOULDBLOCK ? Leftover::kHeld : Leftover::kKept;
  }
  struct stat named {};
  if (::fstatat(dirfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return Leftover::kGone;
  // The name was swapped for another file after the open, so that file is left alone.
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return Leftover::kKept;
  if (::unlinkat(dirfd, name.c_str(), 0) != 0) return errno == ENOENT ? Leftover::kGone : Leftover::kKept;
  return Leftover::kRemoved;
}

Leftover RemovePathUnlessHeld(const std::string& path) {
  const fs::path p(path);
  if (!TemporaryFiles::isTemporaryName(p.filename().string())) return Leftover::kGone;  // not ours: forget it
  // A bare file name is resolved against the current directory.
  const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return errno == ENOENT ? Leftover::kGone : Leftover::kKept;
  return RemoveUnlessHeld(dir.get(), p.filename().string());
}

// Names are gathered first and removed after the scan, so unlinking does not disturb readdir. A
// folder that cannot be opened counts as 0 removed.
int CleanFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> ours;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): readdir is safe on a directory stream no other thread reads
  while (const dirent* entry = ::readdir(dir)) {
    if (TemporaryFiles::isTemporaryName(entry->d_name)) ours.emplace_back(entry->d_name);
  }
  int removed = 0;
  for (const std::string& name : ours) {
    if (RemoveUnlessHeld(::dirfd(dir), name) == Leftover::kRemoved) ++removed;
  }
  ::closedir(dir);
  return removed;
}

// On a read error, false is returned and text keeps whatever was read so far.
bool ReadAll(int fd, std::string* text) {
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text->append(buffer, static_cast<std::size_t>(got));
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// The journal holds one absolute path per line. For example, lines that come out removed, gone and
// held leave only the held path in the journal, and the call returns 1.
int CleanJournal(const std::string& journal) {
  if (journal.empty()) return 0;
  Descriptor file(::open(journal.c_str(), O_RDWR | O_CLOEXEC));
  if (file.get() < 0) return 0;
  // Writers append under the same lock, so no entry is lost to the rewrite.
  while (::flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return 0;
  }
  std::string text;
  if (!ReadAll(file.get(), &text)) return 0;
  int removed = 0;
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string path = text.substr(start, end - start);
    start = end + 1;
    if (path.empty()) continue;
    switch (RemovePathUnlessHeld(path)) {
      case Leftover::kRemoved: ++removed; break;
      case Leftover::kGone: break;
      case Leftover::kHeld:
      case Leftover::kKept: kept += path + '\n'; break;
    }
  }
  // If the truncate or the seek fails, the journal keeps its old lines; a failed write is ignored.
  if (::ftruncate(file.get(), 0) == 0 && ::lseek(file.get(), 0, SEEK_SET) == 0) (void)WriteAll(file.get(), kept);
  return removed;
}

}  // namespace

// An empty path turns the journal off, so record and CleanJournal then do nothing. Errors while
// creating the folders are ignored.
void TemporaryFiles::setJournalPath(const std::string& path) {
  if (!path.empty()) {
    std::error_code ignored;
    fs::create_directories(fs::path(path).parent_path(), ignored);
  }
  std::lock_guard<std::mutex> lock(g_journalLock);
  g_journalPath = path;
}

std::string TemporaryFiles::journalPath() {
  std::lock_guard<std::mutex> lock(g_journalLock);
  return g_journalPath;
}

void TemporaryFiles::setUnnamedFilesAllowed(bool allowed) { g_unnamedAllowed.store(allowed); }

bool TemporaryFiles::unnamedFilesAllowed() { return g_unnamedAllowed.load(); }

bool TemporaryFiles::unnamedRefused(int error) {
  // A kernel without O_TMPFILE sees only O_DIRECTORY and a write mode: EISDIR.
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// With folder "" the name starts "./"; otherwise it is folder, "/" when missing, prefix, kMarker,
// then kRandomLength letters or digits.
std::string TemporaryFiles::freshName(const std::string& folder, const std::string& prefix) {
  std::string name = folder;
  if (name.empty()) name = ".";
  if (name.back() != '/') name += '/';
  name += prefix;
  name += kMarker;
  for (std::uint8_t byte : randomBytes(kRandomLength)) name += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return name;
}

int TemporaryFiles::createNamed(const std::string& folder, const std::string& prefix, mode_t mode, std::string* path) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string name = freshName(folder, prefix);
    // O_EXCL never reuses an existing file; EEXIST tries a fresh name, and any other error returns
    // -1 with open's errno.
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // A file system without flock leaves the file unlocked; the clean-up then
    // cannot test it either and leaves it alone.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    *path = std::move(name);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// A path containing a newline would break the journal's one-per-line format, so it is skipped. The
// path is stored absolute so the clean-up finds it from any directory.
void TemporaryFiles::record(const std::string& path) {
  const std::string journal = journalPath();
  if (journal.empty() || path.find('\n') != std::string::npos) return;
  std::error_code error;
  const std::string line = fs::absolute(path, error).lexically_normal().string() + '\n';
  if (error) return;
  Descriptor file(::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (file.get() < 0) return;
  while (::flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return;
  }
  (void)WriteAll(file.get(), line);
}

bool TemporaryFiles::isTemporaryName(const std::string& name) {
  const std::string marker = kMarker;
  const std::size_t suffix = marker.size() + kRandomLength;
  if (name.size() < suffix) return false;
  const std::size_t at = name.size() - suffix;
  if (name.compare(at, marker.size(), marker) != 0) return false;
  for (std::size_t i = at + marker.size(); i < name.size(); ++i) {
    if (!IsAlphanumeric(name[i])) return false;
  }
  // A name starting with the marker at position 0.
  if (at == 0) return true;  // a content file
  // Beside a media file: "." + its name + "." in front of the marker.
  return at >= 3 && name.front() == '.' && name[at - 1] == '.';
}

// An empty folder skips the scan, but the journal is still cleaned.
int TemporaryFiles::cleanCrashLeftovers(const std::string& folder) {
  int removed = folder.empty() ? 0 : CleanFolder(folder);
  return removed + CleanJournal(journalPath());
}
