#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh directory below the system's temporary directory, removed with
// everything in it when the object goes.
class TestTempDir {
 public:
  TestTempDir();
  ~TestTempDir();
  TestTempDir(const TestTempDir&) = delete;
  TestTempDir& operator=(const TestTempDir&) = delete;

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string m_path;
};

// Names of the entries in the directory `path`, sorted.
std::vector<std::string> DirectoryEntries(const std::string& path);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The same, with the bytes held in a string.
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

// Whether anything opened one existing file while it was watched (inotify): a test can so
// show that a file was never read at all, not only that what it holds did not show.
class FileOpenWatch {
 public:
  explicit FileOpenWatch(const std::string& path);
  ~FileOpenWatch();
  FileOpenWatch(const FileOpenWatch&) = delete;
  FileOpenWatch& operator=(const FileOpenWatch&) = delete;

  // True when the file was opened since the watch began, or since the last call.
  bool opened();

 private:
  int m_fd = -1;
};
