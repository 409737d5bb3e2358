#pragma once

class ConfigStore;
class EngineSupport;
class UserPrompts;

// What the main window is given rather than makes: the user-prompt seam, the
// configuration, the engine's start-up and shutdown services and whether the source
// preview may use a media back end. The program fills it once in its initialisation hook; tests fill
// it with scripted prompts, a configuration in a temporary folder and no media back end.
// The referenced objects must outlive the main window.
struct AppServices {
  UserPrompts& prompts;
  ConfigStore& config;
  EngineSupport& engine;
  bool mediaBackend = true;
};
