#pragma once

// The engine's start-up and shutdown services the main window calls: registering the
// source-filter modules before any window exists, and unregistering the module when the
// window goes. The window reaches them only through this class, so tests can see that
// they happen, once each and in the right places. GUI thread only.
class EngineSupport {
 public:
  virtual ~EngineSupport() = default;
  virtual void RegisterFilterModules();
  virtual void UnregisterFilterModule();
};
