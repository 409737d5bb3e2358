/*
 * Each log call only takes and releases the logger's lock; the text is dropped.
 */
#include "engine/aeLogger.h"

#include <mutex>
#include <utility>

aeLogger::aeLogger(std::string name) : m_name(std::move(name)), m_lock(false, "aeLogMutex") {}

void aeLogger::log(const char* /*text*/) { std::lock_guard<aeMutex> guard(m_lock); }
