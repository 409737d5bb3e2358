/*
 * Runs the given body once on a joinable wxThread, then exits with a null code.
 */
#include "app/core/MyWorkerThread.h"

#include <utility>

MyWorkerThread::MyWorkerThread(std::function<void()> body) : wxThread(wxTHREAD_JOINABLE), m_body(std::move(body)) {}

wxThread::ExitCode MyWorkerThread::Entry() {
  m_body();
  return nullptr;
}
