/*
 * Checks how the program's folders are worked out on Linux. The program folder comes from the
 * running executable, and the user data folder comes from XDG_DATA_HOME or else the home folder.
 * Folders given directly lose their trailing separators, and a program folder that is missing or
 * is a plain file is not writable. The single-instance lock file goes to the runtime folder or
 * else the home folder. Each test sets its environment through ScopedEnv and temporary folders, so
 * the results do not depend on the machine's own settings.
 */
#include "app/core/AppPaths.h"

#include "app/core/AppIdentity.h"

#include "tests/app/PrintWxString.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/snglinst.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Reads the kernel's link to the running executable and returns everything before the last slash,
// or an empty string if the link cannot be read. One byte of the buffer is kept back, and the
// string is built from the returned length because readlink adds no terminator.
std::string RealExecutableDir() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/'));
}

}  // namespace

TEST(AppPathsTest, ThisProgramsFolderIsTheRealExecutablesFolderWhichHoldsItsDataInABuildTree) {
  const AppPaths paths = AppPaths::ForThisProgram("Brightmoor Works", "Framewell Professional3");
  // The expected folder comes from /proc/self/exe, so it does not depend on how the test binary
  // was launched.
  EXPECT_EQ(paths.programDir(), wxString::FromUTF8(RealExecutableDir()));
  EXPECT_TRUE(wxIsAbsolutePath(paths.programDir()));
  // The tests run from the build tree: nothing is installed below a prefix for them.
  EXPECT_EQ(paths.sharedDataDir(), paths.programDir());
  EXPECT_TRUE(paths.isProgramDirWritable());
}

TEST(AppPathsTest, UserDataFolderFollowsXdgDataHomeAndIgnoresARelativeOne) {
  TestTempDir home;
  const ScopedEnv homeEnv("HOME", home.path().c_str());
  {
    const ScopedEnv xdg("XDG_DATA_HOME", "/srv/data/");
    EXPECT_EQ(AppPaths::UserDataDirFor("Vendor", "App"), "/srv/data/Vendor/App");
  }
  // A relative value, an empty value and an unset variable (nullptr to ScopedEnv) must all fall
  // back to HOME/.local/share.
  for (const char* ignored : {"relative/data", "", static_cast<const char*>(nullptr)}) {
    const ScopedEnv xdg("XDG_DATA_HOME", ignored);
    EXPECT_EQ(AppPaths::UserDataDirFor("Vendor", "App"), wxString::FromUTF8(home.path()) + "/.local/share/Vendor/App")
        << (ignored ? ignored : "(unset)");
  }
}

TEST(AppPathsTest, FoldersLoseTrailingSeparatorsAndAMissingProgramFolderIsNotWritable) {
  TestTempDir dir;
  // A single trailing slash and a doubled one must both be stripped; the user folder need not
  // exist for this.
  const AppPaths present(dir.path() + "/", dir.path() + "//", "/home/u/.local/share/V/A/");
  EXPECT_EQ(present.programDir(), wxString::FromUTF8(dir.path()));
  EXPECT_EQ(present.sharedDataDir(), wxString::FromUTF8(dir.path()));
  EXPECT_EQ(present.userDataDir(), "/home/u/.local/share/V/A");
  EXPECT_TRUE(present.isProgramDirWritable());

  EXPECT_FALSE(AppPaths(dir.path() + "/missing", dir.path(), dir.path()).isProgramDirWritable());
  WriteFileBytes(dir.file("plain"), {'x'});
  // A path naming a regular file is not a writable folder either.
  EXPECT_FALSE(AppPaths(dir.file("plain"), dir.path(), dir.path()).isProgramDirWritable());
}

// The lock file of the single-instance checker, made by the checker itself in the folder
// the program gives it: the session's runtime folder when there is a usable one, else the
// home folder; and gone again with the checker.
TEST(AppPathsTest, InstanceLockGoesToTheRuntimeFolderElseTheHomeFolder) {
  TestTempDir home;
  TestTempDir runtime;
  WriteFileText(runtime.file("plain"), "not a folder");
  const ScopedEnv homeEnv("HOME", home.path().c_str());
  struct Case {
    const char* label;
    std::string xdgRuntimeDir;  // "-" for unset
    const TestTempDir* lockedIn;
  };
  const Case cases[] = {
      {"set", runtime.path(), &runtime},
      {"set with a trailing separator", runtime.path() + "/", &runtime},
      {"unset", "-", &home},
      {"empty", "", &home},
      {"relative", "run/user", &home},
      {"missing", runtime.file("missing"), &home},
      {"not a folder", runtime.file("plain"), &home},
  };
  const std::string lockName = AppIdentity::kInstanceName;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The "-" marker becomes nullptr, so the variable is removed rather than set to an empty
    // value.
    const ScopedEnv xdg("XDG_RUNTIME_DIR", c.xdgRuntimeDir == "-" ? nullptr : c.xdgRuntimeDir.c_str());
    // This is the folder that must stay untouched; its listing before the checker and during its
    // life must match.
    const TestTempDir* other = c.lockedIn == &home ? &runtime : &home;
    const std::vector<std::string> otherBefore = other->entries();
    EXPECT_EQ(AppPaths::InstanceLockDir(), wxString::FromUTF8(c.lockedIn->path()));
    {
      wxSingleInstanceChecker checker;
      ASSERT_TRUE(checker.Create(AppIdentity::kInstanceName, AppPaths::InstanceLockDir()));
      EXPECT_TRUE(FileExists(c.lockedIn->file(lockName)));
      EXPECT_EQ(other->entries(), otherBefore);
    }
    EXPECT_FALSE(FileExists(c.lockedIn->file(lockName))) << "the lock goes with the checker";
  }
}
