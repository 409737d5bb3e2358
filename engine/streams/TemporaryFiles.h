#pragma once

#include <sys/types.h>

#include <string>

// Names, locks and crash clean-up of the files the engine writes before they
// are complete: the media file before it takes its final name, and each
// profile's temporary content file.
//
// Where the file system allows it such files have no name at all (O_TMPFILE, or
// removed right after creation), so a killed process leaves nothing behind.
// Elsewhere they carry a name of our own, "fwtmp-" followed by six letters or
// digits (".<final name>.fwtmp-XXXXXX" beside a media file), and the writing
// process holds an exclusive flock on them while it runs. A named file that
// outlives its process is no longer locked: cleanCrashLeftovers removes it at
// the next start.
//
// Named files outside the temporary-files folder are found again through a
// journal: a text file with one absolute path a line, appended to under flock
// by every running copy and rewritten by the clean-up. Without a journal path
// (the default) nothing is recorded, and only the folder given to the clean-up
// is searched.
//
// Every operation is thread-safe.
class TemporaryFiles {
 public:
  static constexpr const char* kMarker = "fwtmp-";
  static constexpr std::size_t kRandomLength = 6;

  // Creates the journal's folder when missing. An empty path turns recording off.
  static void setJournalPath(const std::string& path);
  static std::string journalPath();

  // False makes every file take the named, locked form, as on a file system
  // that has no unnamed files; tests use it to reach that form. True by default.
  static void setUnnamedFilesAllowed(bool allowed);
  static bool unnamedFilesAllowed();
  // True when open() refused O_TMPFILE because the file system or kernel lacks
  // it (as opposed to a folder that is missing or not writable).
  static bool unnamedRefused(int error);

  // `folder` + "/" + `prefix` + kMarker + six random characters.
  static std::string freshName(const std::string& folder, const std::string& prefix);
  // Creates a new file under a fresh name, exclusively, open for reading and
  // writing, and locks it. Returns the descriptor and sets *path, or returns -1
  // with errno set.
  static int createNamed(const std::string& folder, const std::string& prefix, mode_t mode, std::string* path);
  // Appends the absolute form of `path` to the journal. A journal that cannot be
  // written only weakens the clean-up after a crash, so errors are ignored.
  static void record(const std::string& path);

  // True for the names this class makes, and for nothing else.
  static bool isTemporaryName(const std::string& name);
  // Removes every file of ours in `folder` (none when empty) and every file the
  // journal names, unless a running process holds it. Forgets journal entries
  // whose file is gone. Returns how many files it removed.
  static int cleanCrashLeftovers(const std::string& folder);
};
