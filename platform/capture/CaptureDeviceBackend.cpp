/*
 * Keeps the process's current backend behind one lock. Current installs the system's backend on
 * first use. Install swaps in another backend and hands back the old one.
 */
#include "platform/capture/CaptureDeviceBackend.h"

#include <mutex>

namespace dsl {

namespace {

std::mutex& BackendLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<CaptureDeviceBackend>& Installed() {
  static std::shared_ptr<CaptureDeviceBackend> backend;
  return backend;
}

}  // namespace

std::shared_ptr<CaptureDeviceBackend> CaptureDeviceBackend::Current() {
  std::lock_guard<std::mutex> guard(BackendLock());
  // An empty slot, including one emptied by installing null, is filled with the system's backend,
  // so Current never returns null.
  if (!Installed()) Installed() = System();
  return Installed();
}

std::shared_ptr<CaptureDeviceBackend> CaptureDeviceBackend::Install(std::shared_ptr<CaptureDeviceBackend> backend) {
  std::lock_guard<std::mutex> guard(BackendLock());
  std::shared_ptr<CaptureDeviceBackend> old = std::move(Installed());
  Installed() = std::move(backend);
  return old;
}

}  // namespace dsl
