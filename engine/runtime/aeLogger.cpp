/*
 * Every public method holds the shared "aeLogMutex" lock for its whole body; append takes none and
 * is only reached from startLine and endLine, which already hold it.
 */
#include "engine/runtime/aeLogger.h"

#include <cstdio>
#include <mutex>
#include <utility>

aeLogger::aeLogger(std::string name) : m_name(std::move(name)), m_lock(false, "aeLogMutex") {
  // Reserving the full size means append never reallocates the line.
  m_line.reserve(kLineSize);
}

void aeLogger::log(const char* /*text*/) { std::lock_guard<aeMutex> guard(m_lock); }

void aeLogger::append(const char* text) {
  // The line never grows past its fixed size; what does not fit is dropped.
  for (; *text && m_line.size() + 1 < kLineSize; ++text) m_line.push_back(*text);
}

void aeLogger::startLine() {
  std::lock_guard<aeMutex> guard(m_lock);
  m_line.clear();
  m_lineOpen = true;
  append("LOG - ");
}

void aeLogger::endLine() {
  std::lock_guard<aeMutex> guard(m_lock);
  // When the text already fills 99 characters, the line feed is dropped like any other overflow.
  append("\n");
  m_lineOpen = false;
}

void aeLogger::clearLineOpen() {
  std::lock_guard<aeMutex> guard(m_lock);
  m_lineOpen = false;
}

bool aeLogger::isLineOpen() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return m_lineOpen;
}

std::string aeLogger::line() const {
  std::lock_guard<aeMutex> guard(m_lock);
  return m_line;
}

void aeLogger::printLine() const {
  std::lock_guard<aeMutex> guard(m_lock);
  std::printf("%s", m_line.c_str());
  std::fflush(stdout);
}

bool aeLogger::hasName(const char* text) const { return text != nullptr && m_name == text; }
