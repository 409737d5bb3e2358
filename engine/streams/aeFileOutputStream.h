#pragma once

#include <string>

#include "engine/streams/AbstractOutputStream.h"

// A file written through unbuffered system calls, so every write has reached
// the system when it returns. A file that cannot be created leaves the stream
// failed, which status() reports, and every write then fails without touching
// anything.
//
// Three forms:
// - In place (the default): the file is created at construction, an existing
//   one truncated; readers see every write at once.
// - On commit: the bytes go to a file beside the final one, unnamed where the
//   file system allows it (O_TMPFILE), otherwise named as TemporaryFiles says
//   and locked. commit() syncs it and puts it in place of any file of the final
//   name in one step. Until then the previous file stays exactly as it was; a
//   stream destroyed without a commit, a failed one, or a killed process leaves
//   no partial file (a killed one at most a locked-then-released temporary name,
//   removed at the next start). A final path that is a symbolic link is
//   followed; one that names anything but a regular file (a pipe, a device, a
//   folder) is refused (checkTarget), since it could never hold the file.
// - Temporary (the content form): a new file inside the directory `prefix`,
//   unnamed, or removed from the directory right after creation, or where
//   neither works named and locked; two jobs or two running copies of the
//   program never share one. Its bytes are read back through
//   rewoundDescriptor(); removeFile() lets it go.
//
// close() ends the writing: the in-place form closes its file, the other forms
// keep it until commit() or removeFile(), since an unnamed file lives only as
// long as its descriptor. The destructor discards whatever was not committed.
class aeFileOutputStream : public AbstractOutputStream {
 public:
  enum class Publish { kInPlace, kOnCommit };
  // Where the bytes live while they are written.
  enum class Storage { kNone, kInPlace, kUnnamed, kUnlinked, kNamed };

  explicit aeFileOutputStream(std::string path, Publish publish = Publish::kInPlace);
  aeFileOutputStream(const std::string& prefix, bool temporary);
  ~aeFileOutputStream() override;

  // Whether a finished file may take the name `path` (links followed): Ok when
  // nothing or a regular file stands there; otherwise the error that names it.
  // A pipe without a reader would block the open for ever.
  static Status checkTarget(const std::string& path);

  // The final path; for the temporary form the file's name, empty while it has none.
  const std::string& path() const { return m_path; }
  bool isOpen() const { return m_fd >= 0; }
  Storage storage() const { return m_storage; }

  Status write(const void* data, std::size_t length) override;
  // Copies inside the system where it can, so the bytes never pass through
  // this process.
  Status writeFromFile(int fd, std::int64_t length) override;
  // Appends zero blocks of 1024 bytes so the file holds at least `size` bytes
  // plus 512 KiB: ceil((size - written + 524288) / 1024) blocks, when positive.
  Status padTo(std::int64_t size) override;
  Status close() override;
  // The on-commit form: once every byte is written, gives the file its final
  // name. A failed stream is never published. The other forms only close.
  Status commit() override;

  // The temporary form: the descriptor of its file, positioned on the first
  // byte, for reading what was written; -1 when there is no file. The stream
  // keeps it.
  int rewoundDescriptor();
  // Closes the file and removes every trace of an uncommitted one. A file
  // written in place stays.
  void removeFile();

 private:
  void openInPlace();
  void openBeside();
  Status publish();
  Status writeAll(const void* data, std::size_t length);
  Status ioError(const char* what, int error);

  std::string m_path;
  std::string m_target;    // the on-commit form: the file to replace, symbolic links followed
  std::string m_tempName;  // the name of an unfinished file, when it has one
  std::string m_shown;     // how messages name the file
  int m_fd = -1;
  Storage m_storage = Storage::kNone;
  bool m_committed = false;
};
