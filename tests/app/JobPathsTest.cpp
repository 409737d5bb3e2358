/*
 * The JobPaths helpers split job file paths, derive an output path from a chosen input, swap
 * extensions, and find two paths that name one file. Most checks are tables of cases traced by
 * SCOPED_TRACE. The file-identity test temporarily changes the working directory so that relative
 * paths resolve inside a temporary folder, and restores it at the end.
 */
#include "app/core/JobPaths.h"

#include "tests/app/PrintWxString.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class JobPathsTest : public ::testing::Test {};

}  // namespace

TEST_F(JobPathsTest, PartsOfAPathAreCutAtTheLastSlash) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* base;
  };
  // Only '/' separates parts, so a Windows path is one whole name whose base is cut at its last
  // dot. A file at the root has "/" as its folder, a name starting with a dot is its own base, and
  // an empty path gives three empty parts.
  const Case cases[] = {
      {"/d/in/movie.avi", "/d/in", "movie.avi", "movie"},
      {"/clip.fwf", "/", "clip.fwf", "clip"},
      {"clip.fwf", "", "clip.fwf", "clip"},
      {"/d/in/movie", "/d/in", "movie", "movie"},
      {"/a.b/clip", "/a.b", "clip", "clip"},
      {"/d/in/my.clip.mp4", "/d/in", "my.clip.mp4", "my.clip"},
      {"/d/.hidden", "/d", ".hidden", ".hidden"},
      {"D:\\in\\movie.avi", "", "D:\\in\\movie.avi", "D:\\in\\movie"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JobPaths::folderPart(c.path), c.folder);
    EXPECT_EQ(JobPaths::namePart(c.path), c.name);
    EXPECT_EQ(JobPaths::baseName(c.path), c.base);
  }
}

TEST_F(JobPathsTest, ChoosingAnInputGivesTheOutputItsBaseNameInTheOutputsOrElseTheInputsFolder) {
  struct Case {
    const char* input;
    const char* output;
    const char* extension;
    const char* derived;
  };
  // The output gets the input's base name, the output's folder (or the input's when the output is
  // empty) and the given extension. For example, "/d/in/movie.avi" with "/e/out/old.fwf" gives
  // "/e/out/movie.fwf". Dots in folder names are ignored.
  const Case cases[] = {
      {"/d/in/movie.avi", "/e/out/old.fwf", "fwf", "/e/out/movie.fwf"},
      {"/d/in/movie.avi", "", "fwf", "/d/in/movie.fwf"},
      {"/d/in/movie", "", "fwf", "/d/in/movie.fwf"},
      {"/d/in/movie.avi", "/e/out/old.jpg", "jpg", "/e/out/movie.jpg"},
      {"/d.v/in/movie", "/e.x/old", "fwf", "/e.x/movie.fwf"},
      {"/movie.avi", "", "fwf", "/movie.fwf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " + " + c.output);
    EXPECT_EQ(JobPaths::deriveOutputPath(c.input, c.output, c.extension), c.derived);
  }
}

TEST_F(JobPathsTest, ReplacingTheExtensionTouchesOnlyTheFileName) {
  struct Case {
    const char* path;
    const char* replaced;
  };
  const Case cases[] = {
      {"/o/clip.fwf", "/o/clip.jpg"}, {"", ""},
      {"/o/clip", "/o/clip.jpg"},     {"/o.d/clip", "/o.d/clip.jpg"},
      {"clip.fwf", "clip.jpg"},       {"/o/clip.tar.fwf", "/o/clip.tar.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JobPaths::replaceExtension(c.path, "jpg"), c.replaced);
  }
}

TEST_F(JobPathsTest, TheCheckedExtensionIsWhatFollowsTheLastDotOfTheWholeText) {
  // Unlike replaceExtension, this looks at the whole text. "/o.d/clip" gives "d/clip", text
  // without a dot comes back unchanged, and letter case is kept.
  EXPECT_EQ(JobPaths::extensionOf("/o/clip.fwf"), "fwf");
  EXPECT_EQ(JobPaths::extensionOf("/o/clip.FWF"), "FWF");
  EXPECT_EQ(JobPaths::extensionOf("/o/clip"), "/o/clip") << "no dot: the whole text";
  EXPECT_EQ(JobPaths::extensionOf("/o.d/clip"), "d/clip");
}

TEST_F(JobPathsTest, TwoPathsOfOneFileAreFoundHoweverTheyAreWritten) {
  namespace fs = std::filesystem;
  TestTempDir dir;
  fs::create_directories(dir.file("out/sub"));
  fs::create_directory_symlink(dir.file("out"), dir.file("link"));
  WriteFileText(dir.file("out/old.fwf"), "an earlier encoding");
  fs::create_hard_link(dir.file("out/old.fwf"), dir.file("out/hard.fwf"));
  const wxString cwd = wxGetCwd();
  // The working directory is set so that "out/clip.fwf", "a.fwf" and "b.fwf" resolve inside the
  // temporary folder.
  wxSetWorkingDirectory(dir.path());

  using Pair = std::optional<std::pair<size_t, size_t>>;
  const wxString clip = dir.file("out/clip.fwf");
  struct Case {
    const char* what;
    std::vector<wxString> paths;
    Pair shared;
  };
  // Most paths name files that do not exist, yet they still match once resolved. The hard link
  // counts only because "old.fwf" exists. "Clip.fwf" differs by case and so names another file. In
  // {a, b, b, a}, index 2 closes the pair (1, 2) before index 3 could close (0, 3).
  const Case cases[] = {
      {"the same text", {clip, dir.file("out/other.fwf"), clip}, Pair({0, 2})},
      {"relative and absolute", {"out/clip.fwf", clip}, Pair({0, 1})},
      {"with . and ..", {clip, dir.file("out/sub/.././clip.fwf")}, Pair({0, 1})},
      {"through a linked folder", {dir.file("link/clip.fwf"), clip}, Pair({0, 1})},
      {"a hard link to an existing file", {dir.file("out/old.fwf"), dir.file("out/hard.fwf")}, Pair({0, 1})},
      {"the first pair found", {"a.fwf", "b.fwf", "b.fwf", "a.fwf"}, Pair({1, 2})},
      {"all different", {clip, dir.file("out/sub/clip.fwf"), dir.file("out/Clip.fwf")}, std::nullopt},
      {"empty paths name no file", {"", clip, ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JobPaths::firstSharedFile(c.paths), c.shared);
  }
  // The expected path canonicalizes the temporary folder too, so the check holds when that folder
  // lies under a symbolic link. The file itself need not exist.
  EXPECT_EQ(JobPaths::resolvedPath("out/sub/../clip.fwf"), fs::canonical(dir.path()).string() + "/out/clip.fwf");
  wxSetWorkingDirectory(cwd);
}
