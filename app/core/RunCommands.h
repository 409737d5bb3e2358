#pragma once

// The main window's commands that a run takes away, and when each of them is enabled.
// An encoding holds every one of them, from the window's busy state to its idle state. A
// batch holds, from its start to its end, its pauses and per-file check included, those
// that would close the window or start another encoding: the "File" menu with Exit, the
// update check (whose Yes closes the window) and the "Encode" menu's single encoding.
// Outside a run the "Encode Batch" menu is enabled for the "Batch" page and the "Encode"
// menu for the "Video" page. One rule decides every command, so the busy and idle states
// and the batch's hold are the same list, read for different moments. Stateless; any
// thread.
class RunCommands {
 public:
  enum Command : int {
    kFileMenu,
    kEncodeBatchMenu,
    kEncodeMenu,
    kEncodeItem,
    kExitItem,
    kUpdateItem,
    kTempDirItem,
    kSecretPhraseItem,
    kOpenTool,
    kSaveTool,
    kSecretPhraseTool,
    kEncodeTool,
    kUpdateTool,
    kCommandCount,
  };
  struct Moment {
    bool encoding = false;
    bool batchRunning = false;
    bool batchPageShown = false;
  };

  static bool isEnabled(Command command, const Moment& now);
  // The commands a running batch holds.
  static bool isHeldByBatch(Command command);
};
