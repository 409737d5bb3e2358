#pragma once

class AppPaths;
class ConfigStore;
class EngineSupport;
class UserPrompts;
class WebBrowser;

// What the main window is given rather than makes: the user-prompt seam, the
// configuration, the engine's start-up and shutdown services, the folders of the
// program's files, the browser and whether the source preview may use a media back
// end. The program fills it once in its initialisation hook; tests fill it with
// scripted prompts, a configuration and program folders in temporary folders, a
// browser that only records and no media back end.
// The referenced objects must outlive the main window.
struct AppServices {
  UserPrompts& prompts;
  ConfigStore& config;
  EngineSupport& engine;
  const AppPaths& paths;
  WebBrowser& browser;
  bool mediaBackend = true;
};
