#include "engine/SameFile.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

namespace {

struct FreeDeleter {
  void operator()(char* p) const { ::free(p); }
};

// The canonical spelling of a path whose last part may not exist yet: its
// folder resolved, its own name kept. "" when the folder does not resolve.
std::string CanonicalName(const std::string& path) {
  if (path.empty()) return "";
  std::unique_ptr<char, FreeDeleter> whole(::realpath(path.c_str(), nullptr));
  if (whole) return whole.get();
  const std::string::size_type slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return "";
  std::unique_ptr<char, FreeDeleter> resolved(::realpath(folder.c_str(), nullptr));
  if (!resolved) return "";
  std::string canonical = resolved.get();
  if (canonical.empty() || canonical.back() != '/') canonical += '/';
  return canonical + name;
}

}  // namespace

bool namesSameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat first {};
  struct stat second {};
  const bool firstExists = ::stat(a.c_str(), &first) == 0;
  const bool secondExists = ::stat(b.c_str(), &second) == 0;
  if (firstExists && secondExists) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  // Only the output may not exist yet; two names of one file to be made are
  // one file all the same. An existing file is never a name that does not
  // resolve to anything.
  if (firstExists || secondExists) return false;
  const std::string canonical = CanonicalName(a);
  return !canonical.empty() && canonical == CanonicalName(b);
}
