/*
 * Small file helpers for tests: a self-removing temporary directory, whole-file reads and writes
 * that report trouble as a non-fatal test failure rather than by return value, and an inotify
 * watch that tells whether a file was opened.
 */
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

TestTempDir::TestTempDir() {
  std::string pattern = (fs::temp_directory_path() / "fwtest-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string's own buffer, so the pattern becomes the created
  // path.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  m_path = pattern;
}

TestTempDir::~TestTempDir() {
  std::error_code ignored;
  fs::remove_all(m_path, ignored);
}

std::vector<std::string> TestTempDir::entries() const { return DirectoryEntries(m_path); }

std::vector<std::string> DirectoryEntries(const std::string& path) {
  std::vector<std::string> names;
  // Sorting makes the listing independent of the filesystem's order; this iterator overload throws
  // when the directory cannot be opened.
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector besides the test failure.
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFileText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteFileText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool FileExists(const std::string& path) { return fs::exists(path); }

FileOpenWatch::FileOpenWatch(const std::string& path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  // The descriptor is non-blocking so opened() can drain the queue without waiting.
  if (m_fd < 0 || inotify_add_watch(m_fd, path.c_str(), IN_OPEN) < 0) ADD_FAILURE() << "cannot watch " << path;
}

FileOpenWatch::~FileOpenWatch() {
  if (m_fd >= 0) close(m_fd);
}

bool FileOpenWatch::opened() {
  // The kernel queues the event before open() returns, so nothing is missed here.
  alignas(inotify_event) char buffer[4096];
  bool seen = false;
  // Reads until read returns -1 on the empty queue, so each call consumes every pending event and
  // the next reports only later opens.
  for (ssize_t got = read(m_fd, buffer, sizeof buffer); got > 0; got = read(m_fd, buffer, sizeof buffer)) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_OPEN) != 0) seen = true;
      // Events vary in size: a fixed header followed by len bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return seen;
}
