#pragma once

// The media-source modules the engine registers with the platform at start-up and
// unregisters at shutdown. The Linux engine decodes through its own libraries and has no
// such modules, so both calls do nothing here; they stay where start-up and shutdown make
// them, and tests override them to see that they happen in the right places.
// GUI thread only.
class SourceFilterModules {
 public:
  virtual ~SourceFilterModules() = default;
  // Start-up, before any window exists.
  virtual void RegisterModules() {}
  // The close handler and "Exit", just before the main window is destroyed.
  virtual void UnregisterModule() {}
};
