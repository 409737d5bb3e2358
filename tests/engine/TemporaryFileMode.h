#pragma once

#include <string>

#include "engine/streams/TemporaryFiles.h"

// Puts the engine's files-being-written in one form for the life of the object:
// unnamed where the file system allows it, or named and locked as on a file
// system without unnamed files. Records names in `journal` (none when empty).
// Tests run on one thread; the setting is the process's.
class TemporaryFileMode {
 public:
  TemporaryFileMode(bool unnamed, const std::string& journal) {
    TemporaryFiles::setUnnamedFilesAllowed(unnamed);
    TemporaryFiles::setJournalPath(journal);
  }
  ~TemporaryFileMode() {
    TemporaryFiles::setUnnamedFilesAllowed(true);
    TemporaryFiles::setJournalPath("");
  }
  TemporaryFileMode(const TemporaryFileMode&) = delete;
  TemporaryFileMode& operator=(const TemporaryFileMode&) = delete;
};
