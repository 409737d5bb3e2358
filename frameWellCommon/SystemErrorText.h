#pragma once

#include <string>

// The system's words for an errno value ("No space left on device"), for the
// messages that name why a file could not be used. Safe on any thread: stages
// report their errors from their own threads, where strerror's shared buffer
// could be overwritten by another's.
std::string SystemErrorText(int error);

// The words for a file named `named` (e.g. "The source file \"a.avi\"") that is not
// a regular file, the same wherever one is refused: "NAMED is not a regular file (a
// pipe, a device or a folder)".
std::string NotRegularFileText(const std::string& named);
