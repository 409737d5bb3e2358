#pragma once

#include <string>

#include "engine/runtime/aeMutex.h"

// The engine's per-object logger. It writes nothing: engine objects keep one so
// that their log calls stay in place, and every call takes the process-wide
// "aeLogMutex" just long enough to be a serialisation point, as logging was.
//
// The line operations build one line of at most kLineSize - 1 characters
// ("LOG - ", then a line feed) and print it to standard output; they are there
// for a developer who wants to see a line, and nothing in the engine calls them.
// Every operation takes the shared lock, so any thread may call any of them.
class aeLogger {
 public:
  static constexpr std::size_t kLineSize = 100;

  explicit aeLogger(std::string name);
  aeLogger(const aeLogger&) = delete;
  aeLogger& operator=(const aeLogger&) = delete;

  void log(const char* text);
  const std::string& name() const { return m_name; }

  // Clears the line, opens it and starts it with "LOG - ".
  void startLine();
  // Ends the line with a line feed and closes it.
  void endLine();
  void clearLineOpen();
  bool isLineOpen() const;
  std::string line() const;
  // Writes the line as it stands to standard output (both do the same).
  void printLine() const;
  void print() const { printLine(); }
  // True only when `text` is not null and equals the logger's name.
  bool hasName(const char* text) const;

 private:
  void append(const char* text);

  bool m_lineOpen = false;
  std::string m_name;
  std::string m_line;
  mutable aeMutex m_lock;
};
